/*
 * Keeps one mailbox watch in step with the settings and the run state. Update compares a key built
 * from the settings with the key of the present watch and posts a start to the loop when they
 * differ; Start then opens the watch through the transport. What the watch reports is wrapped by
 * OnStateThread, so it runs as work posted to the loop, where OnState turns it into monitor lines
 * and the active_ flag.
 */
#include "mail/push_watch.h"

#include <utility>

#include "mail/mail_servers.h"
#include "text/sjis_literal.h"

namespace tovi {
namespace {

std::string Seconds(std::chrono::seconds span) { return std::to_string(span.count()); }

}  // namespace

PushWatch::PushWatch(RelayContext context, std::shared_ptr<MailTransport> transport,
                     std::function<void()> on_new_mail)
    : context_(context), transport_(std::move(transport)), on_new_mail_(std::move(on_new_mail)) {}

// Members are destroyed in reverse order, so alive_ would go before the watch, whose state
// callback still reads it.
PushWatch::~PushWatch() { watch_.reset(); }

std::function<void()> PushWatch::OnStateThread(std::function<void()> work) {
  return
      [loop = &context_.loop, alive = std::weak_ptr<const bool>(alive_), work = std::move(work)] {
        // The test runs inside the posted work because that work can wait in the loop until after
        // this object is destroyed; it is then dropped.
        loop->Post([alive, work] {
          if (alive.lock()) work();
        });
      };
}

std::string PushWatch::WantedKey() const {
  const SettingsStore& settings = context_.settings;
  if (!context_.state.running || context_.state.stop_requested || !ReceivesByImap(settings) ||
      !settings.GetBool("IMAP-Idle")) {
    return "";
  }
  std::string key;
  for (std::string_view name : {"POPサーバー", "POP-PORT", "POP-Security", "CAFile", "IMAP-Folder",
                                "POPアカウント", "POPパスワード", "OAuthTokenCommand"}) {
    // The line break keeps neighbouring values apart: "ab" with "c" and "a" with "bc" would
    // otherwise give the same key.
    key += settings.GetText(name) + '\n';
  }
  return key;
}

void PushWatch::Update() {
  const std::string wanted = WantedKey();
  if (wanted.empty()) {
    Stop();
    return;
  }
  // unsupported_said_ counts like a running watch here, so a server that cannot push is not tried
  // again after each tick while the settings stay the same.
  if (wanted == key_ && (watch_ || start_posted_ || unsupported_said_)) return;
  watch_.reset();
  active_ = false;
  unsupported_said_ = false;
  key_ = wanted;
  // At the next turn of the loop: a run that ends after its first tick logs in only once.
  start_posted_ = true;
  OnStateThread([this] {
    start_posted_ = false;
    if (WantedKey() == key_ && !watch_) Start();
  })();
}

void PushWatch::Start() {
  const std::optional<MailServer> server =
      ReceiveServer(context_.settings, ReceiveStallLimit(context_.settings));
  if (!server) return;  // the tick has said why already
  WatchEvents events;
  events.new_mail = OnStateThread([this] { on_new_mail_(); });
  events.state = [this](WatchEvents::State state, const std::string& detail,
                        std::chrono::seconds retry_in) {
    // The detail is captured by value, since the work runs after this callback has returned.
    OnStateThread([this, state, detail, retry_in] { OnState(state, detail, retry_in); })();
  };
  watch_ = transport_->WatchMailbox(*server, ReceiveLogin(context_.settings), std::move(events));
}

void PushWatch::Stop() {
  // Update calls Stop after each tick while push is not wanted, so the row is written only when a
  // watch really ends.
  if (watch_) context_.monitor.AddRow("IDLE", Sjis("プッシュ受信終了"));
  watch_.reset();
  key_.clear();
  start_posted_ = false;
  active_ = false;
}

void PushWatch::OnState(WatchEvents::State state, const std::string& detail,
                        std::chrono::seconds retry_in) {
  MonitorLog& monitor = context_.monitor;
  // A report posted before the watch was dropped can still arrive; with no watch left it must not
  // set active_ or log.
  if (!watch_) return;
  const bool was_active = std::exchange(active_, state == WatchEvents::State::kActive);
  switch (state) {
    case WatchEvents::State::kActive:
      if (was_active) return;
      monitor.AddText(Sjis("プッシュ受信中: 新着メールは受信サーバーの知らせ(IMAP IDLE)ですぐに"
                           "受信します"),
                      false, NaviColour::kServerAction);
      monitor.AddRow("IDLE", Sjis("プッシュ受信開始"));
      return;
    case WatchEvents::State::kRetrying:
      monitor.AddText(Sjis("プッシュ受信の接続が切れました(") + detail + Sjis(")。") +
                      Seconds(retry_in) +
                      Sjis("秒後につなぎ直します。それまでは受信間隔ごとに受信します"));
      monitor.AddRow("IDLE", Sjis("再接続待ち"));
      return;
    case WatchEvents::State::kTokenFailed:
      monitor.AddText(Sjis("OAuthTokenCommandでアクセストークンを取得できなかったため、プッシュ"
                           "受信のログインをしませんでした: ") +
                          detail + " (" + Seconds(retry_in) + Sjis("秒後にもう一度試します)"),
                      false, NaviColour::kErr);
      return;
    case WatchEvents::State::kUnsupported:
      unsupported_said_ = true;
      watch_.reset();
      monitor.AddText(Sjis("プッシュ受信はできません(") + detail +
                      Sjis(")。受信間隔ごとに受信します"));
      return;
  }
}

}  // namespace tovi
