#pragma once
// One POP3 connection as the relay holds it: every call runs on a worker while the state thread
// pumps the event loop, so timers and the stop button keep working during network waits. A call
// that does not finish within its limit counts as failed. After each message is retrieved the
// next one is retrieved ahead, while the relay sends the first: the connection would otherwise
// sit idle then, and a near server's round trip costs as much as the relaying itself. Only
// retrieval is done ahead; nothing is deleted before the relay asks for it.

#include <memory>
#include <optional>
#include <string>

#include "platform/event_loop.h"
#include "platform/mail_transport.h"

namespace tovi {

class MailConnection {
 public:
  MailConnection(EventLoop& loop, std::shared_ptr<MailTransport> transport)
      : loop_(loop), transport_(std::move(transport)) {}
  ~MailConnection() { Close(); }
  MailConnection(const MailConnection&) = delete;
  MailConnection& operator=(const MailConnection&) = delete;

  // Connects and logs in (closing any earlier session first).
  Pop3Login::Status Open(const MailServer& server, const std::string& account,
                         const std::string& password, int& count);
  bool is_open() const { return session_ != nullptr; }

  long Size(int number);
  bool Fetch(int number, FetchedMail& mail);
  bool Delete(int number);
  // Ends the session; the marked messages are removed now.
  void Close();
  // The text of the last failure, of the open or of a call on the session.
  std::string LastError() const { return error_; }

 private:
  // Runs `call` on the session in the background; false when it failed or ran out of time.
  bool Run(const std::function<bool(Pop3Session&)>& call);

  // A retrieval started before its Fetch. The worker fills `result` before `call` finishes;
  // the state thread reads it only after.
  struct Retrieval {
    bool ok = false;
    FetchedMail mail;
    std::string error;
  };
  struct Ahead {
    int number = 0;
    EventLoop::BackgroundCall call;
    std::shared_ptr<Retrieval> result;
  };
  void FetchAhead(int number);
  // Waits for a retrieval ahead, so that calls on the session never overlap; false (and the
  // retrieval abandoned) when it ran out of time.
  bool AwaitAhead();

  EventLoop& loop_;
  std::shared_ptr<MailTransport> transport_;
  std::shared_ptr<Pop3Session> session_;
  std::chrono::seconds time_limit_{30};
  int count_ = 0;  // messages in the mailbox at the login
  std::optional<Ahead> ahead_;
  std::string error_;
};

// A network call is allowed this long beyond the transport's own stall limit (a large message
// over a slow line) before it counts as failed.
inline constexpr Milliseconds kBackgroundSlack{10 * 60 * 1000};

}  // namespace tovi
