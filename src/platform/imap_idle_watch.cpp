/*
 * Holds an IMAP IDLE open on one folder from a worker thread and reports new mail and changes of
 * state through the caller's events. Run calls Session for each login; Session checks that the
 * server can idle, opens the folder and repeats IdleOnce on the same connection. The Ended value
 * passed back up decides between a new IDLE, a pause with a new login, and the end of the thread.
 * The owner's side reaches the thread through a stop flag under the mutex and an eventfd that
 * wakes its waits.
 */
#include "platform/imap_idle_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "platform/curl_mail_handle.h"
#include "platform/imap_dialogue.h"
#include "platform/imap_session.h"
#include "platform/mutex.h"
#include "platform/serial_worker.h"

namespace tovi {
namespace {

using Clock = MailStream::Clock;
using State = WatchEvents::State;

// What the watch and its thread share; the thread holds it for as long as it runs, so a watch
// destroyed in the middle of a login leaves nothing dangling.
class WatchCore {
 public:
  WatchCore(MailServer server, Credentials login, WatchEvents events, WatchTiming timing)
      : server_(std::move(server)),
        login_(std::move(login)),
        events_(std::move(events)),
        timing_(timing),
        wake_fd_(::eventfd(0, EFD_CLOEXEC)),
        pause_(timing.first_pause) {}
  ~WatchCore() {
    if (wake_fd_ >= 0) ::close(wake_fd_);
  }
  WatchCore(const WatchCore&) = delete;
  WatchCore& operator=(const WatchCore&) = delete;

  // From the owner: no event is called once this returns, and every wait ends.
  void Stop() EXCLUDES(mutex_) {
    {
      // Emit holds this mutex while a handler runs, so Stop waits here for one that is under way.
      // A handler must therefore not block on the thread that is ending the watch.
      MutexLock lock(mutex_);
      stopped_ = true;
    }
    // Written after the flag is set: a thread woken by the descriptor asks stopped() and would
    // otherwise take the wake for a lost connection.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_fd_, &one, sizeof one);
  }

  // The watch's thread: sessions one after another until stopped.
  void Run();

 private:
  // kReissue stays within Session, which answers it with another IDLE on the same connection.
  // kStopped and kUnsupported end the thread; kLost and kTokenFailed lead to a pause and a new
  // login.
  enum class Ended { kStopped, kLost, kUnsupported, kTokenFailed, kReissue };

  bool stopped() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    return stopped_;
  }
  template <typename Event>
  void Emit(const Event& event) EXCLUDES(mutex_) {
    // The check and the call share one lock, so Stop cannot slip in between them.
    MutexLock lock(mutex_);
    if (!stopped_) event();
  }
  void NoteExists(const ImapResponse& response);
  // One login and its IDLEs, until the connection ends.
  Ended Session(std::string& why);
  // One IDLE, until it is to be issued anew or the connection ends.
  Ended IdleOnce(ImapDialogue& dialogue, std::string& why);
  // A wait broken off by Stop looks like a failed read, so the flag is asked first and a stop is
  // not reported as a lost connection.
  Ended Lost(const char* what, std::string& why) {
    if (stopped()) return Ended::kStopped;
    why = what;
    return Ended::kLost;
  }
  // False when the watch was stopped during the pause.
  bool Pause(std::chrono::seconds pause) {
    // poll returns 0 when the time has run out and 1 when the eventfd is readable. This class does
    // not read the eventfd back, so a stop that came before the pause still ends it at once.
    pollfd watched{wake_fd_, POLLIN, 0};
    return ::poll(&watched, 1, static_cast<int>(pause.count() * 1000)) == 0;
  }

  // These stay as constructed, so the thread reads them without the mutex.
  const MailServer server_;
  const Credentials login_;
  const WatchEvents events_;
  const WatchTiming timing_;
  const int wake_fd_;
  Mutex mutex_;
  bool stopped_ GUARDED_BY(mutex_) = false;
  // The thread's own.
  std::chrono::seconds pause_;
  // -1 stands for no count yet, which keeps the mail already in the folder from being announced as
  // new.
  long long exists_ = -1;  // messages in the folder as the server last said
  bool logged_in_before_ = false;
};

// Removals must be counted for arrivals to show: with 5 messages, an EXPUNGE leaves 4, and a
// following "* 5 EXISTS" is then a rise. Without the decrement it would compare 5 with 5 and go
// unnoticed.
void WatchCore::NoteExists(const ImapResponse& response) {
  if (auto count = ImapUntaggedNumber(response.text, "EXISTS")) {
    if (exists_ >= 0 && *count > exists_ && events_.new_mail) Emit(events_.new_mail);
    exists_ = *count;
  } else if (ImapUntaggedNumber(response.text, "EXPUNGE") && exists_ > 0) {
    --exists_;
  }
}

WatchCore::Ended WatchCore::Session(std::string& why) {
  MailHandle handle;
  if (!handle.Configure(server_, why)) return Ended::kLost;
  if (!handle.SignIn(login_, why)) return Ended::kTokenFailed;
  MailboxLogin login;
  if (!ConnectImap(handle, server_, login)) {
    why = login.error;
    return stopped() ? Ended::kStopped : Ended::kLost;
  }
  ImapDialogue dialogue(handle.get(), server_.time_limit, server_.call_limit);
  // From here on a stop can break off the stream's waits. The login above was not given the
  // descriptor.
  dialogue.stream().set_wake_fd(wake_fd_);
  bool can_idle = false;
  dialogue.Command("CAPABILITY", [&can_idle](ImapResponse& response) {
    // The added space lets IDLE match as the last word too, and the space on either side keeps it
    // from matching part of a longer name.
    can_idle |= response.text.starts_with("* CAPABILITY ") &&
                (response.text + " ").find(" IDLE ") != std::string::npos;
  });
  const std::optional<std::string> mailbox = ImapMailboxArgument(server_.imap.folder);
  if (!can_idle || !mailbox) {
    why = can_idle ? "IMAP-Folder holds a control character" : "the server does not offer IDLE";
    return stopped() ? Ended::kStopped : Ended::kUnsupported;
  }
  // The count of an earlier connection says nothing about this one; EXAMINE delivers a fresh
  // EXISTS to start from.
  exists_ = -1;
  // Read-only: watching changes nothing in the folder.
  if (dialogue.Command("EXAMINE " + *mailbox, [this](ImapResponse& response) {
        NoteExists(response);
      }) != ImapDialogue::Status::kOk) {
    why = dialogue.last_answer();
    return stopped() ? Ended::kStopped : Ended::kLost;
  }
  // Mail may have come while there was no connection.
  if (std::exchange(logged_in_before_, true) && events_.new_mail) Emit(events_.new_mail);
  for (;;) {
    const Ended ended = IdleOnce(dialogue, why);
    if (ended != Ended::kReissue) {
      handle.Abandon();
      return ended;
    }
  }
}

WatchCore::Ended WatchCore::IdleOnce(ImapDialogue& dialogue, std::string& why) {
  // The IDLE is sent by hand because Command treats the server's "+" line as a failure.
  const std::string tag = dialogue.TakeTag();
  if (!dialogue.SendLine(tag + " IDLE")) return Lost("the connection failed", why);
  ImapResponse response;
  auto tagged = [&] { return response.text.starts_with(tag + " "); };
  for (;;) {
    if (!dialogue.ReadResponse(response, Clock::now() + server_.time_limit)) {
      return Lost("the server did not answer the IDLE", why);
    }
    if (response.text.starts_with("+")) break;
    if (tagged()) {
      why = "the server refused IDLE: " + response.text;
      return Ended::kUnsupported;
    }
    // Counts may still arrive before the server agrees to idle.
    NoteExists(response);
  }
  // The pause goes back to its start here and not at login, so a server that accepts logins but
  // drops the connection before idling still meets growing pauses.
  pause_ = timing_.first_pause;
  if (events_.state) Emit([&] { events_.state(State::kActive, "", {}); });
  const Clock::time_point reissue_at = Clock::now() + timing_.reissue;
  for (;;) {
    // False can mean a stop, the time for a new IDLE or a broken connection: the flag tells the
    // first, the clock separates the other two.
    if (!dialogue.stream().WaitForData(reissue_at)) {
      if (stopped()) return Ended::kStopped;
      if (Clock::now() < reissue_at) return Lost("the connection failed", why);
      break;
    }
    if (!dialogue.ReadResponse(response, Clock::now() + server_.time_limit)) {
      return Lost("the connection was cut", why);
    }
    if (tagged()) return Ended::kReissue;  // the server ended the IDLE itself
    if (response.text.starts_with("* BYE")) return Lost("the server closed the connection", why);
    NoteExists(response);
  }
  // DONE carries no tag; the server answers it with the tag of the IDLE. Responses sent before
  // that answer are still counted below.
  if (!dialogue.SendLine("DONE")) return Lost("the connection failed", why);
  for (;;) {
    if (!dialogue.ReadResponse(response, Clock::now() + server_.time_limit)) {
      return Lost("the server did not end the IDLE", why);
    }
    if (tagged()) return Ended::kReissue;
    NoteExists(response);
  }
}

void WatchCore::Run() {
  for (;;) {
    std::string why;
    const Ended ended = Session(why);
    if (ended == Ended::kStopped || stopped()) return;
    if (ended == Ended::kUnsupported) {
      if (events_.state) Emit([&] { events_.state(State::kUnsupported, why, {}); });
      return;
    }
    const State state = ended == Ended::kTokenFailed ? State::kTokenFailed : State::kRetrying;
    // Sent before the pause begins, so the handler learns how long the coming wait is.
    if (events_.state) Emit([&] { events_.state(state, why, pause_); });
    if (!Pause(pause_)) return;
    // With a first pause of 5 seconds and a longest of 60, the waits run 5, 10, 20, 40, 60, 60.
    pause_ = std::min(pause_ * 2, timing_.longest_pause);
  }
}

class ImapIdleWatch : public MailboxWatch {
 public:
  explicit ImapIdleWatch(std::shared_ptr<WatchCore> core) : core_(std::move(core)) {
    auto worker = std::make_shared<SerialWorker>();
    // The job holds its own shared_ptr to the core, and the destructor signals the thread without
    // waiting for it. The core thus outlives the watch until Run has returned.
    worker->Run([core = core_] { core->Run(); }, [] {});
    worker->Close();
  }
  ~ImapIdleWatch() override { core_->Stop(); }

 private:
  std::shared_ptr<WatchCore> core_;
};

}  // namespace

std::unique_ptr<MailboxWatch> StartImapIdleWatch(const MailServer& server, const Credentials& login,
                                                 WatchEvents events, WatchTiming timing) {
  return std::make_unique<ImapIdleWatch>(
      std::make_shared<WatchCore>(server, login, std::move(events), timing));
}

}  // namespace tovi
