#pragma once
// Push between receive ticks: while the relay runs over IMAP with IMAP-Idle on, a watch holds an
// IDLE on the folder and the relay starts a tick as soon as the server reports new mail; the
// receive interval stays as the fallback poll. The watch works on a thread of its own; what it
// reports reaches the relay on the state thread, and the monitor says when push is on and off.

#include <functional>
#include <memory>
#include <string>

#include "platform/mail_transport.h"
#include "settings/relay_context.h"

namespace tovi {

class PushWatch {
 public:
  PushWatch(RelayContext context, std::shared_ptr<MailTransport> transport,
            std::function<void()> on_new_mail);
  ~PushWatch();
  PushWatch(const PushWatch&) = delete;
  PushWatch& operator=(const PushWatch&) = delete;

  // After each tick: the watch starts (at the next turn of the event loop) when it should run
  // and does not, starts anew when the settings it was started with changed, and ends when it
  // should not run.
  void Update();
  void Stop();
  // The server has confirmed the IDLE and nothing has failed since.
  bool active() const { return active_; }

 private:
  // The settings a watch is started with, as one text; empty when no watch should run.
  std::string WantedKey() const;
  void Start();
  void OnState(WatchEvents::State state, const std::string& detail, std::chrono::seconds retry_in);
  // `work` on the state thread, unless this watch has gone by then.
  std::function<void()> OnStateThread(std::function<void()> work);

  RelayContext context_;
  std::shared_ptr<MailTransport> transport_;
  std::function<void()> on_new_mail_;
  std::unique_ptr<MailboxWatch> watch_;
  std::string key_;  // the settings of the watch running or about to start
  bool start_posted_ = false;
  bool active_ = false;
  bool unsupported_said_ = false;
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace tovi
