#include "commands/minute_tick.h"

#include "script/script_error.h"
#include "text/sjis_literal.h"
#include "web/favorites.h"
#include "web/page_difference.h"

namespace tovi {
namespace {

// Puts ReceiveAllowed back however the tick ends, so that receiving goes on.
class ReceiveBlock {
 public:
  explicit ReceiveBlock(RelayState& state) : state_(state) { state_.receive_allowed = false; }
  ~ReceiveBlock() { state_.receive_allowed = true; }
  ReceiveBlock(const ReceiveBlock&) = delete;
  ReceiveBlock& operator=(const ReceiveBlock&) = delete;

 private:
  RelayState& state_;
};

}  // namespace

void MinuteTick::OnMinuteTick() {
  // A workshop run letting messages through holds the interpreter; the schedules wait for the
  // next tick (the clock times in between are still found then).
  if (!frame_.state.idle || selection_.running()) return;
  ReceiveBlock block(frame_.state);
  frame_.fast_poll_end_timer.SetEnabled(false);
  const auto start = frame_.relay_start_time();
  if (start != seen_start_) {
    seen_start_ = start;
    clock_.RelayStarted(start);
  }
  frame_.tick_running_time();
  context_.shown_running_time.clear();  // the label shows the advanced time again
  clock_.Tick(frame_.loop.WallNow(), frame_.running_time);
  MailMessage& mail = frame_.current.mail;
  mail.sender_name = "Tovi";
  mail.sender_address = frame_.settings.GetText("Toviメールアドレス");
  mail.forced_address.clear();
  RunDueFavorites();
  RunDueScripts();
}

void MinuteTick::RunDueFavorites() {
  if (!pages_) return;  // no web reader: no page to send
  int number = 0;
  for (const web::Favorite& favorite : web::FavoritesList(frame_.settings).All()) {
    ++number;
    if (favorite.name.empty()) break;
    if (!clock_.IsDue(favorite.start_condition, favorite.time, favorite.days)) continue;
    pipeline_.applied_scripts().clear();
    const std::string text = pages_->LoadPage(PageRequest{favorite.address}).text;
    pipeline_.applied_scripts() = {Sjis("お気に入り#") + std::to_string(number) + "-" +
                                   favorite.name};
    if (text == web::NoChangeText() &&
        frame_.settings.GetBool("自動処理時にウェブ更新なければ送信しない")) {
      frame_.monitor.AddText(text);
      continue;
    }
    pipeline_.Run(text);
  }
}

void MinuteTick::RunDueScripts() {
  for (const ScriptEntry& entry : registry_.Entries()) {
    context_.script_option = entry.option;
    if (entry.name.empty()) break;
    if (!entry.enabled || !clock_.IsDue(entry.start_condition, entry.time, entry.days)) continue;
    try {
      RunScheduledScript(entry);
    } catch (const std::bad_alloc&) {
      // One greedy item costs only itself; the other due items of this tick still run.
      frame_.monitor.AddText(Sjis("定期実行のスクリプト") + entry.name +
                                 Sjis("はメモリが足りないため実行できませんでした"),
                             false, NaviColour::kErr);
    }
  }
}

void MinuteTick::RunScheduledScript(const ScriptEntry& entry) {
  pipeline_.applied_scripts().clear();
  selection_.ClearDocument();
  const auto lines = selection_.LoadRegistered(entry.name);
  if (!lines) return;
  CurrentItem& current = frame_.current;
  current.mail.forced_address.clear();
  current.web_title.clear();
  current.web_url.clear();
  try {
    selection_.RunScript(*lines);
  } catch (const script::ScriptError& error) {
    // A failed scheduled run sends nothing; the other due items of this tick still run.
    frame_.monitor.AddText(
        Sjis("定期実行のスクリプト") + entry.name + Sjis("でエラーが発生しました: ") + error.what(),
        false, NaviColour::kErr);
    return;
  }
  current.mail.sender_address = frame_.settings.GetText("Toviメールアドレス");
  current.mail.sender_name = "Tovi";
  current.mail.subject = Sjis("KPX自動巡回");
  pipeline_.applied_scripts() = {entry.name};
  pipeline_.Run(selection_.DocumentText());
}

}  // namespace tovi
