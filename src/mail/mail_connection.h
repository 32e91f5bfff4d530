#pragma once
// One POP3 connection as the relay holds it: every call runs on a worker while the state thread
// pumps the event loop, so timers and the stop button keep working during network waits. A call
// that does not finish within its limit counts as failed.
//
// A near server's round trip costs as much as the relaying itself, so the connection does not
// sit idle while the relay sends: the next messages are retrieved ahead, and a deletion is
// handed to the session without waiting for the server's answer. The calls still reach the
// server one at a time, in the order they were asked for; only retrieval is done ahead, nothing
// is deleted before the relay asks for it, and a deletion the server refuses is reported as
// soon as a later call (at the latest the close) finds it.
//
// Each wake of the session's thread costs the relay more than a command, so retrievals ahead
// are handed over two at a time, once the relay has taken the ones before: the thread wakes
// once for two messages. A deletion goes to the session with the call after it (the next
// retrieval ahead, at the latest the close), in the same hand-off: the server hears the
// commands in the same order as when each went on its own, and a deletion takes effect at the
// close either way.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/event_loop.h"
#include "platform/mail_transport.h"

namespace tovi {

class MailConnection {
 public:
  MailConnection(EventLoop& loop, std::shared_ptr<MailTransport> transport);
  ~MailConnection() { Close(); }
  MailConnection(const MailConnection&) = delete;
  MailConnection& operator=(const MailConnection&) = delete;

  // Connects and logs in (closing any earlier session first).
  MailboxLogin::Status Open(const MailServer& server, const Credentials& login, int& count);
  bool is_open() const { return session_ != nullptr; }
  // Messages in the mailbox at the login.
  int count() const { return count_; }
  // The unique id of each message of the login, message 1 first; nullopt when the server
  // offers none.
  const std::optional<std::vector<std::string>>& uidls() const { return uidls_; }
  // What the last failed open met.
  MailFailure open_failure() const { return open_failure_; }

  long Size(int number);
  bool Fetch(int number, FetchedMail& mail);
  // Hands the deletion to the session; false only when there is no session. The server's
  // refusal, if any, goes to the deletion report.
  bool Delete(int number);
  // Hands the marking of a relayed message as read to the session (where the session marks
  // mail at all); a refusal changes nothing for the relay and goes unreported.
  void MarkSeen(int number);
  // Ends the session; the marked messages are removed now.
  void Close();
  // The text of the last failure, of the open or of a call on the session.
  std::string LastError() const { return error_; }

  // Receives, on the state thread, each deletion the server refused: the message number and
  // the server's reason.
  void set_deletion_report(std::function<void(int, const std::string&)> report) {
    deletion_report_ = std::move(report);
  }

 private:
  struct Outcome {
    bool ok = false;
    FetchedMail mail;  // a retrieval's message
    long size = -1;    // a size query's answer
    std::string error;
  };
  using SessionCall = std::function<bool(MailboxSession&, Outcome&)>;
  // A call handed to the session; its flag turns true (on the state thread) once it ran.
  struct Queued {
    EventLoop::BackgroundCall done;
    std::shared_ptr<Outcome> outcome;
  };
  // Hands `call` to the session behind every call handed over before it, the held deletions
  // first.
  Queued Enqueue(SessionCall call);
  // Waits for a queued call; false (with the error set) when it failed or ran out of time.
  bool Await(const Queued& queued);
  // Hands the retrievals of the messages from `first` on to the session, as many as go
  // together; one whose retrieval before it failed fails the same way, unsent.
  void FetchAhead(int first);
  // Reports the deletions that have been answered since the last look.
  void SettleDeletions();

  EventLoop& loop_;
  std::shared_ptr<MailTransport> transport_;
  std::shared_ptr<MailboxSession> session_;
  std::unique_ptr<EventLoop::Lane> lane_;  // the session's calls, in order
  std::chrono::seconds time_limit_{30};
  int count_ = 0;  // messages in the mailbox at the login
  std::optional<std::vector<std::string>> uidls_;
  MailFailure open_failure_ = MailFailure::kNone;
  struct Ahead {
    int number = 0;
    Queued queued;
  };
  std::deque<Ahead> ahead_;  // in the order handed over
  struct Deletion {
    int number = 0;
    Queued queued;  // the flag is the one of the call the deletion went with
  };
  std::vector<Deletion> held_deletions_;  // asked for, to go with the next call
  std::deque<Deletion> deletions_;        // handed over, not yet looked at
  std::function<void(int, const std::string&)> deletion_report_;
  std::string error_;
};

// A network call is allowed this long beyond the transport's own stall limit (a large message
// over a slow line) before it counts as failed.
inline constexpr Milliseconds kBackgroundSlack{10 * 60 * 1000};

}  // namespace tovi
