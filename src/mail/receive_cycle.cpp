/*
 * Runs the receive ticks: a tick connects to the mailbox, goes through its messages by number,
 * hands their text to the delivery pipeline and settles what becomes of the mail on the server.
 * ReceiveTick repeats RunTick for mail pushed meanwhile; RunTick calls Connect, then
 * ProcessMessageGuarded for one number after another, then LoopExit. state.receiving keeps a
 * second tick from starting inside a running one, so no tick may end with it set. When the server
 * gives UIDLs, the delivery record tells new, relayed, refused and deferred mails apart; otherwise
 * next_message_no alone holds the position.
 */
#include "mail/receive_cycle.h"

#include <utility>

#include "mail/command_authentication.h"
#include "mail/delivery_policy.h"
#include "mail/mail_sender.h"
#include "mail/mail_servers.h"
#include "mail/message_parser.h"
#include "mail/network_error_text.h"
#include "text/detail_info.h"
#include "text/lenient_number.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi {
namespace {

// Limits the sender and the subject in the refusal notice; the error text there gets twice as
// much, 160 bytes.
constexpr std::size_t kNoticeFieldBytes = 80;
// How long after the start check its session may still be taken over by the first tick.
constexpr Milliseconds kHandOverWindow{2000};

std::string Number(int n) { return std::to_string(n); }

// Only "\r\n" pairs are ignored: "\r\n\r\n" and an empty text are blank, while " \r\n" is not.
bool IsBlankAfterLineBreaks(std::string_view text) {
  return SjisReplaceAll(text, "\r\n", "").empty();
}

// Compares whole characters, so a double-byte character is not matched by its first byte alone.
// Only the first character of the setting counts, and an empty setting matches nothing, which
// means no mail is then taken for a command.
bool StartsWithCharacter(std::string_view text, std::string_view character) {
  if (character.empty() || text.empty()) return false;
  return text.substr(0, SjisCharLength(text, 0)) ==
         character.substr(0, SjisCharLength(character, 0));
}

// The same mailbox: the local part exactly, the domain in any letter case (only domains are
// case-insensitive; a mailbox that differs in the case of its local part may be someone else's).
bool SameMailbox(std::string_view a, std::string_view b) {
  a = TrimBlanks(BareAddress(a));
  b = TrimBlanks(BareAddress(b));
  const std::size_t at_a = a.rfind('@');
  const std::size_t at_b = b.rfind('@');
  if (a.empty() || at_a == std::string_view::npos || at_b == std::string_view::npos) {
    // When either side lacks an "@", both must be identical, letter case included. Two empty
    // addresses do not match, so an unset phone address admits nobody.
    return !a.empty() && a == b;
  }
  return a.substr(0, at_a) == b.substr(0, at_b) && SjisEqualsNoCase(a.substr(at_a), b.substr(at_b));
}

// The monitor's reason for not carrying out a command whose mail the server did not vouch for.
std::string NotAuthenticatedText(const SettingsStore& settings) {
  return Sjis("からのコマンドは受信サーバー(") + settings.GetText("CommandAuthServId") +
         Sjis(")のAuthentication-Resultsで送信元が確かめられないため、");
}

}  // namespace

bool IsAllowedCommandSender(const SettingsStore& settings, std::string_view address) {
  if (SameMailbox(settings.GetText("携帯電話のメールアドレス"), address)) return true;
  for (const std::string& allowed : settings.GetLines("AllowedCommandSenders")) {
    if (SameMailbox(allowed, address)) return true;
  }
  return false;
}

void Relay::HandToFirstTick() { handed_ = HandedSession{connection_.count(), frame_.loop.Now()}; }

// Returns the number of messages, 0 for an empty mailbox, or -1 after logging the failure and
// noting it in report_. RunTick tells these three apart.
int Relay::Connect() {
  SettingsStore& settings = frame_.settings;
  MonitorLog& monitor = frame_.monitor;
  // The exchange empties handed_ whatever follows, so a handed-over session serves one call at
  // most.
  if (std::optional<HandedSession> handed = std::exchange(handed_, std::nullopt)) {
    // Taken over only straight after the start check: a session left idle longer may have
    // been ended by the server.
    if (connection_.is_open() && frame_.loop.Now() - handed->at < kHandOverWindow) {
      monitor.AddRow("POP", "Connect");
      return handed->count;
    }
    // Reached when the session is closed or at least 2000 ms old; it is ended before the new
    // login.
    connection_.Close();
  }
  auto server = ReceiveServer(settings, ReceiveStallLimit(settings));
  int count = 0;
  // Preset to a failure so that settings which yield no server fall into the connect-failed branch
  // below, where `server` tells the two cases apart.
  MailboxLogin::Status status = MailboxLogin::Status::kConnectFailed;
  if (server) status = connection_.Open(*server, ReceiveLogin(settings), count);
  if (status == MailboxLogin::Status::kTokenFailed) {
    monitor.AddRow("POP", Sjis("アクセストークンを取得できません"));
    monitor.AddText(Sjis("OAuthTokenCommandでアクセストークンを取得できなかったため、受信サーバーに"
                         "ログインしませんでした: ") +
                        connection_.LastError(),
                    false, NaviColour::kErr);
    report_.receive = MailFailure::kTemporary;
    return -1;
  }
  if (status == MailboxLogin::Status::kConnectFailed) {
    monitor.AddRow("POP", Sjis("POPサーバーに接続できません"));
    monitor.AddText(server ? NetworkErrorText(Sjis("POPサーバーに接続できません"),
                                              connection_.LastError(), kReceiveServerKeys)
                           : UnknownSecurityText("POP-Security"),
                    false, NaviColour::kErr);
    report_.settings_invalid = !server;
    report_.receive = server && connection_.open_failure() == MailFailure::kSecurity
                          ? MailFailure::kSecurity
                          : MailFailure::kTemporary;
    return -1;
  }
  monitor.AddRow("POP", "Connect");
  if (status == MailboxLogin::Status::kLoginFailed) {
    monitor.AddText(NetworkErrorText(Sjis("POPサーバーがログインを拒否しました"),
                                     connection_.LastError(), kReceiveServerKeys, true),
                    false, NaviColour::kErr);
    report_.receive = MailFailure::kTemporary;
    return -1;
  }
  MatchRecordToMailbox();
  return count;
}

void Relay::MatchRecordToMailbox() {
  if (!record_) return;
  if (connection_.uidls()) {
    CheckRecordWritten(record_->KeepOnly(*connection_.uidls()));
    return;
  }
  // The flag makes this a single notice instead of one for each connection.
  if (uidl_absence_said_) return;
  uidl_absence_said_ = true;
  frame_.monitor.AddText(Sjis("受信サーバーがUIDLに対応していないため、転送の記録は使いません。"
                              "メールを残す設定では読んだ位置だけで続きを判断します"),
                         false, NaviColour::kSys);
}

// Takes the result of a write to the record. A failed write is logged the first time only and does
// not stop the relaying.
void Relay::CheckRecordWritten(bool written) {
  if (written || record_failure_said_) return;
  record_failure_said_ = true;
  frame_.monitor.AddText(Sjis("転送の記録を書き込めません: ") + record_->error(), false,
                         NaviColour::kErr);
}

// The keys are collected first, because releasing an entry while walking the entries could disturb
// the iteration.
void Relay::RetryRefused() {
  if (!record_) return;
  std::vector<std::string> refused;
  for (const auto& [key, entry] : record_->entries()) {
    if (entry.state == DeliveryState::kRefused) refused.push_back(key);
  }
  for (const std::string& key : refused) CheckRecordWritten(record_->ReleaseRefused(key));
}

void Relay::Disconnect() {
  connection_.Close();
  frame_.monitor.AddRow("POP", "Disconnect");
}

// True only when the first question is answered with OK. The other two outcomes, deleting the mail
// or leaving it, both close the connection before returning false.
bool Relay::ConfirmManyMessages(int count) {
  SettingsStore& settings = frame_.settings;
  // A setting that is not a number counts as 10 pieces, so 12 mails give a warning of up to 120.
  const long long pieces = ParseIntOr(settings.GetText("最大分割数"), 10);
  const std::string text =
      Sjis("メール数【") + Number(count) + Sjis("】通") + "\r" +
      Sjis("メールサーバー上のメールが多すぎます") + "\r" + Sjis("このまま処理を続けると、最大で") +
      std::to_string(count * pieces) + Sjis("通のメールが") +
      Sjis("携帯電話に送信される可能性があります") + "\r\r" + Sjis("このまま処理を続けますか？") +
      "\r\r\r" + Sjis("　→　OKを押すと処理を続けます") + "\r" +
      Sjis("　→　キャンセルを押すと処理を中断し、メールを削除することができます") + "\r\r" +
      Sjis("（このメッセージはメール分割数×メール数が１００を超えた場合に表示されます）");
  // Without a window nothing may flood the phone unasked: the start is abandoned.
  Choice go_on = frame_.ui.Ask({.title = Sjis("警告"),
                                .text = text,
                                .choices = {Choice::kOk, Choice::kCancel},
                                .headless_answer = Choice::kCancel});
  if (go_on == Choice::kOk) return true;

  // Without a window nothing is deleted unasked either: the mail stays on the server.
  Choice erase = frame_.ui.Ask(
      {.title = Sjis("多すぎるメールボックスへ対処方法について"),
       .text = Sjis("受信処理は中止されました。\n\nメールボックス内のメールを削除しますか？"),
       .choices = {Choice::kOk, Choice::kCancel},
       .headless_answer = Choice::kCancel});
  if (erase == Choice::kOk) {
    MonitorLog& monitor = frame_.monitor;
    const std::size_t row = monitor.AddRow(Sjis("削除"), "");
    // Counting upwards relies on the numbers staying put during the session, as they do in POP3,
    // where deletions take effect when the session ends.
    for (int i = 1; i <= count; ++i) {
      monitor.SetRowContent(row, Sjis("メールNo.") + Number(i) + Sjis("を削除中"));
      connection_.Delete(i);
    }
    monitor.AddText(Sjis("サーバー上の") + Number(count) + Sjis("通のメールを削除しました"), false,
                    NaviColour::kServerAction);
  } else {
    many_messages_refused_ = true;
  }
  Disconnect();
  return false;
}

void Relay::RearmReceiveTimer() {
  // A stopped relay stays stopped: a tick that was running when stop was pressed must not
  // switch the timer back on.
  frame_.receive_timer.SetEnabled(!frame_.state.stop_requested);
}

void Relay::ReportRefusedDeletion(int number, const std::string& reason) {
  frame_.monitor.AddText(Sjis("サーバー上の#") + Number(number) +
                             Sjis("のメッセージを削除できませんでした: ") + reason,
                         false, NaviColour::kErr);
}

void Relay::ReceiveTick() {
  RunTick();
  // Mail pushed while the tick ran may have come after the tick listed the folder.
  while (push_pending_ && !frame_.state.receiving && frame_.state.running &&
         !frame_.state.stop_requested) {
    // Cleared before the tick, so that a notice arriving during it sets the flag again and brings
    // one more round.
    push_pending_ = false;
    RunTick();
  }
  push_.Update();
}

// A remembered notice is dropped too, so that it does not cause an extra tick in the next run.
void Relay::RelayStopped() {
  push_.Stop();
  push_pending_ = false;
}

void Relay::OnPushedMail() {
  RelayState& state = frame_.state;
  if (!state.running || state.stop_requested) return;
  frame_.monitor.AddRow("IDLE", Sjis("新着メールの知らせ"));
  // During a tick the notice is only remembered; the loop in ReceiveTick runs another tick for it
  // when the present one is over.
  if (state.receiving || !state.receive_allowed) {
    push_pending_ = true;
    return;
  }
  ReceiveTick();
}

void Relay::RunTick() {
  RelayState& state = frame_.state;
  MonitorLog& monitor = frame_.monitor;
  if (!state.receive_allowed) return;
  state.idle = false;
  monitor.Trim(MonitorTrimLimit(frame_.settings.GetText("ログ削除条件")));
  const std::string start_character = frame_.settings.GetText("Tovi起動文字");
  // A call made while a tick runs leaves here, before the report, the timer and the settings mark
  // of that tick are overwritten.
  if (state.receiving) return;

  state.receiving = true;
  // Off for the length of the tick. The paths that end it go through RearmReceiveTimer, except
  // when LoopExit finds the send-once setting.
  frame_.receive_timer.SetEnabled(false);
  monitor.AddText(Sjis("受信タイマー開始"), false, NaviColour::kServerAction);
  monitor.AddRow("Timer", "--- Start ---");
  report_ = {};
  // Taken once, so that all mails of the tick are compared and marked with the same settings even
  // if these change meanwhile.
  tick_settings_mark_ = SendSettingsMark(frame_.settings);
  connected_ahead_ = false;

  const int count = Connect();
  // An empty mailbox ends the tick even during a command stop, as there is no resume mail to look
  // for.
  if (count == 0) {
    frame_.end_receive();
    RearmReceiveTimer();
    Disconnect();
    monitor.AddText(Sjis("受信タイマー終了"), false, NaviColour::kServerAction);
    monitor.AddRow("Timer", "--- end ---");
    return;
  }
  // While stopped by a mailed command, the tick relays nothing and only searches for the mail that
  // resumes the relay.
  if (count > 0 && state.command_stopped) {
    ResumeScan(count, start_character);
    return;
  }
  if (count < 0 && state.command_stopped) {
    if (connection_.is_open()) connection_.Close();
    state.receiving = false;
    RearmReceiveTimer();
    state.idle = true;
    monitor.AddText(Sjis("停止中"));
    return;
  }

  // With the record every message is looked at: those relayed are passed over unread, and one
  // kept by a failure is found again wherever it now stands.
  int number = record_ && connection_.uidls() ? 1 : std::max(1, state.next_message_no);
  if (count > 0) {
    // A next_message_no of 8 means seven mails were passed. A count of 7 is then normal with
    // nothing new, but 6 shows that mails have gone and the numbers have shifted, so reading
    // starts over at 1.
    if (!delete_mode() && count < state.next_message_no - 1) {
      state.next_message_no = 1;
      number = 1;
      monitor.AddText(Sjis("メールボックスが変更されていることを検出しました。メールを読む順番を"
                           "リセットしました"),
                      false, NaviColour::kSys);
      monitor.AddRow(Sjis("検出"), Sjis("Tovi以外からのメールボックスへのアクセス"));
    }
    while (number <= count && !state.stop_requested) {
      Next next = ProcessMessageGuarded(number, start_character);
      // ProcessMessage has already disconnected, cleared state.receiving and rearmed the timer, so
      // LoopExit must not do it again.
      if (next == Next::kTickEnded) return;
      // Leaves `number` at this mail; outside delete mode LoopExit stores it, and the next tick
      // comes back to the same mail.
      if (next == Next::kKeep) break;
      ++number;
    }
  }
  // Also reached after a failed connection, with `number` where it began; the timer is rearmed and
  // the next tick tries again.
  LoopExit(number);
}

// Catches only a lack of memory, so one huge mail does not end the program; the tick then closes
// in the usual way through LoopExit.
Relay::Next Relay::ProcessMessageGuarded(int number, const std::string& start_character) {
  try {
    return ProcessMessage(number, start_character);
  } catch (const std::bad_alloc&) {
    frame_.monitor.AddText(Number(number) + Sjis("通目のメールはメモリが足りないため処理できません"
                                                 "でした。サーバーに残しました"),
                           false, NaviColour::kErr);
    return Next::kKeep;
  }
}

Relay::Next Relay::ProcessMessage(int number, const std::string& start_character) {
  const MonitorLog::Batch batch(frame_.monitor);
  RelayState& state = frame_.state;
  MonitorLog& monitor = frame_.monitor;
  CurrentItem& current = frame_.current;
  const std::string key = KeyOf(number);
  // The key is empty without a record or a usable UIDL; the mail is then treated as new, and
  // nothing about it is recorded.
  if (!key.empty()) {
    const Known known = LookUp(number, key);
    if (known == Known::kPassedOver) return Next::kContinue;
    // Relayed before; in delete mode its deletion did not complete then.
    if (known == Known::kRelayed) {
      if (delete_mode()) DeleteMessage(number);
      return Next::kContinue;
    }
  }
  // Counted after the lookup, so mails passed over or relayed earlier do not raise the number.
  ++state.mail_count_recv;
  monitor.AddRow(Sjis("処理"), Number(number) + Sjis("通目のメールの処理を開始"));
  monitor.AddText(Number(number) + Sjis("通目のメールを処理しています"));
  current.switches.ResetForMail();

  // The first mail of a tick to relay: the SMTP connection opens while it is retrieved.
  if (!std::exchange(connected_ahead_, true)) pipeline_.sender().ConnectAhead();
  std::string text = Retrieve(connection_, number, current, monitor);
  if (text == kRetrieveError) {
    // A failed fetch ends the whole tick instead of moving on. Outside delete mode the position is
    // set to this mail, so that it is fetched again.
    report_.receive = MailFailure::kTemporary;
    state.receiving = false;
    if (!delete_mode()) state.next_message_no = number;
    Disconnect();
    state.idle = true;
    RearmReceiveTimer();
    return Next::kTickEnded;
  }
  current.web_url.clear();
  current.web_title.clear();
  current.switches.detail_flag = true;
  // PrepareText sets this when it runs a command; without the reset, the answer for an earlier
  // mail would still stand.
  command_ran_ = false;
  text = PrepareText(std::move(text), start_character);

  pipeline_.applied_scripts().clear();
  DeliveryResult result;
  // kNotSend means there is nothing to send: Deliver is skipped and `result` keeps its defaults.
  if (text != kNotSend) result = pipeline_.Deliver(text, ResumeFor(key));
  monitor.AddRow(Sjis("処理"), Number(number) + Sjis("通目のメールの処理を終了"));
  // A command whose reply could not be sent is not kept: carried out again, it would act twice.
  if (!result.delivered && !command_ran_) return Settle(number, key, result);

  // Recorded before the deletion: if that fails or the run breaks off, LookUp finds the mail as
  // relayed next time and it is not sent twice.
  if (!key.empty()) CheckRecordWritten(record_->MarkRelayed(key));
  if (delete_mode()) {
    DeleteMessage(number);
  } else {
    connection_.MarkSeen(number);
  }
  if (state.command_stopped) {
    if (!delete_mode()) {
      // The mail with the stop command is deleted even though mails are otherwise kept, and those
      // behind it move down: with No. 5 gone, the old No. 6 becomes No. 5. Both positions are
      // therefore set to `number`, not to the one after it.
      state.resume_scan_from = number;
      state.receiving = false;
      connection_.Delete(number);
      state.next_message_no = number;
      Disconnect();
      state.idle = true;
      RearmReceiveTimer();
      return Next::kTickEnded;
    }
    // Delete mode takes relayed mails off the server, so the search for the resume mail begins at
    // the first one left.
    state.resume_scan_from = 1;
    monitor.AddText(Sjis("Toviは停止モードへ移行しました"));
  }
  return Next::kContinue;
}

void Relay::DeleteMessage(int number) {
  frame_.monitor.AddText(
      Sjis("サーバー上の#") + Number(number) + Sjis("のメッセージを削除しました"), false,
      NaviColour::kServerAction);
  frame_.monitor.AddRow(Sjis("削除"), Sjis("メッセージ#") + Number(number));
  if (!connection_.Delete(number)) ReportRefusedDeletion(number, connection_.LastError());
}

std::string Relay::KeyOf(int number) const {
  const auto& uidls = connection_.uidls();
  // Messages count from 1 and the list from 0, so message 3 has the UIDL at index 2. A number
  // outside the list gets an empty key.
  if (!record_ || !uidls || number < 1 || number > static_cast<int>(uidls->size())) return "";
  const std::string& uid = (*uidls)[number - 1];
  return DeliveryRecord::IsValidKey(uid) ? uid : "";
}

Relay::Known Relay::LookUp(int number, const std::string& key) {
  const DeliveryEntry* entry = record_->Find(key);
  if (!entry) return Known::kNew;
  switch (entry->state) {
    case DeliveryState::kRelayed:
      return Known::kRelayed;
    // A delivery that was begun and not finished counts as new; ResumeFor passes on how many of
    // its pieces were accepted.
    case DeliveryState::kSending:
      return Known::kNew;
    case DeliveryState::kRefused:
      // A refused mail is tried again only when the settings differ from those it was refused
      // under.
      if (entry->settings_mark != tick_settings_mark_) {
        CheckRecordWritten(record_->ReleaseRefused(key));
        return Known::kNew;
      }
      NoteSendFailure(MailFailure::kPermanent);
      // The insertion succeeds once for a key, so the reason is logged once and not in each tick.
      // Settle inserts the key as well, because it has already reported the refusal.
      if (named_refusals_.insert(key).second) {
        frame_.monitor.AddText(Number(number) +
                                   Sjis("通目のメールは送信を拒否されたため、サーバーに"
                                        "残して転送しません: ") +
                                   entry->reason,
                               false, NaviColour::kErr);
      }
      return Known::kPassedOver;
    case DeliveryState::kDeferred: {
      // The first look in a run tries at once; after that the pause grows with each failure.
      auto waited = ticks_waited_.find(key);
      // With a pause of 3 ticks, Settle sets the count to 0, the next two ticks raise it to 1 and
      // 2 and pass the mail over, and the third reaches 3 and tries it.
      if (waited == ticks_waited_.end() ||
          ++waited->second >= RetryPauseTicks(entry->failures, frame_.receive_timer.interval())) {
        return Known::kNew;
      }
      // A mail that is only waiting still counts as a failure in this tick's report.
      NoteSendFailure(MailFailure::kTemporary);
      return Known::kPassedOver;
    }
  }
  return Known::kNew;
}

DeliveryResume Relay::ResumeFor(const std::string& key) {
  if (key.empty()) return {};
  return {.accepted = record_->AcceptedPieces(key),
          .on_accepted = [this, key](int accepted, int pieces) {
            // Of three pieces, the first two are noted through RecordAccepted and the third
            // through RecordLastAccepted. Writing after each one lets an interrupted delivery go
            // on behind the last accepted piece.
            CheckRecordWritten(accepted >= pieces ? record_->RecordLastAccepted(key, pieces)
                                                  : record_->RecordAccepted(key, accepted, pieces));
          }};
}

void Relay::NoteSendFailure(MailFailure kind) {
  // A security failure stays once noted; between the other kinds the latest wins, so a temporary
  // failure replaces a permanent one.
  if (report_.send != MailFailure::kSecurity) report_.send = kind;
}

// Decides what an undelivered mail means for the rest of the tick: kKeep ends the loop at this
// mail, kContinue goes on to the next.
Relay::Next Relay::Settle(int number, const std::string& key, const DeliveryResult& result) {
  MonitorLog& monitor = frame_.monitor;
  // Nothing is written here, since the callback from ResumeFor has already recorded the accepted
  // pieces. Without a key there is no such count, and the whole mail is sent again.
  if (result.cancelled) {
    NoteSendFailure(MailFailure::kTemporary);
    monitor.AddText(Number(number) +
                        Sjis("通目のメールは送信を中止したためサーバーに残しました。") +
                        (key.empty() ? Sjis("次回の受信で改めて転送します")
                                     : Sjis("次回は送っていない部分から転送します")),
                    false, NaviColour::kErr);
    return Next::kKeep;
  }
  const SendError& error = result.error;
  NoteSendFailure(error.kind);
  if (error.kind == MailFailure::kPermanent) {
    if (!key.empty()) {
      CheckRecordWritten(record_->MarkRefused(key, tick_settings_mark_, error.text));
      named_refusals_.insert(key);
    }
    monitor.AddText(Number(number) + Sjis("通目のメールは送信を拒否されたためサーバーに残しました。"
                                          "設定を変えるか「tovi run --retry」で改めて転送します"),
                    false, NaviColour::kErr);
    // Without a key the refusal is not remembered, and in delete mode, where ticks start at mail
    // 1, the same notice would go out again and again. If the recipient itself was refused, a
    // notice to it would fare no better.
    if (!key.empty() && !error.recipient_refused) NotifyPhoneOfRefusal(error);
    // A mail refused for reasons of its own never holds up the mails behind it.
    return Next::kContinue;
  }
  if (!key.empty()) {
    CheckRecordWritten(record_->MarkDeferred(key, error.text));
    // Starts the pause that LookUp counts in ticks.
    ticks_waited_[key] = 0;
  }
  monitor.AddText(Number(number) + Sjis("通目のメールは送信できなかったためサーバーに残しました。"
                                        "次回の受信で改めて転送します"),
                  false, NaviColour::kErr);
  // A temporary failure is the server's: the mails behind it would meet it too.
  return Next::kKeep;
}

// Reads the sender and subject from the current mail, so it must run before the next one is
// retrieved. The result of sending is not examined, so a notice that fails is not repeated.
void Relay::NotifyPhoneOfRefusal(const SendError& error) {
  SettingsStore& settings = frame_.settings;
  const MailMessage& mail = frame_.current.mail;
  const std::vector<std::string> lines = {
      Sjis(
          "次のメールは送信を拒否されたため転送できませんでした。メールはサーバーに残してあります"),
      Sjis("差出人: ") + SjisSafeCut(mail.sender_address, kNoticeFieldBytes),
      Sjis("件名: ") + SjisSafeCut(mail.subject, kNoticeFieldBytes),
      SjisSafeCut(error.text, 2 * kNoticeFieldBytes),
  };
  pipeline_.sender().Send({.to = settings.GetText("携帯電話のメールアドレス"),
                           .from = "tovi <" + settings.GetText("Toviメールアドレス") + ">",
                           .subject = Sjis("転送できなかったメール"),
                           .body = JoinLines(lines)});
}

std::string Relay::PrepareText(std::string text, const std::string& start_character) {
  CurrentItem& current = frame_.current;
  MonitorLog& monitor = frame_.monitor;
  if (current.mail.html_body) {
    if (html_step_) {
      text = html_step_->HtmlToPhoneText(text);
      // The stored body is replaced as well, so that current.mail and the returned text agree.
      current.mail.body = text;
    } else {
      monitor.AddText(Sjis("HTMLだけのメールです。HTMLを変換する部分が組み込まれていないため、"
                           "そのまま転送します"),
                      false, NaviColour::kErr);
    }
    current.mail.html_body = false;
  }
  // This stands before the test for the start character, so when that character is "," a blank
  // mail goes through the command checks too.
  if (IsBlankAfterLineBreaks(text)) text = ",H";
  // A command must pass four tests: the start character, an allowed sender, the receiving server's
  // confirmation, and a command step to run it. A mail that fails one of them is returned as text
  // and relayed like any other.
  if (!StartsWithCharacter(text, start_character)) return text;

  if (!IsAllowedCommandSender(frame_.settings, current.mail.sender_address)) {
    monitor.AddText(
        current.mail.sender_address + Sjis("からのメールはコマンドの送信を許可されていないため、"
                                           "普通のメールとして転送します"),
        false, NaviColour::kErr);
    return text;
  }
  // The sender address is only what the mail says of itself, so the result of the receiving server
  // is asked for as well.
  if (!CommandMailAuthenticated(frame_.settings, current.mail)) {
    monitor.AddText(current.mail.sender_address + NotAuthenticatedText(frame_.settings) +
                        Sjis("普通のメールとして転送します"),
                    false, NaviColour::kErr);
    return text;
  }
  if (!command_step_) {
    monitor.AddText(Sjis("コマンドを処理する部分が組み込まれていないため、コマンドのメールを"
                         "そのまま転送します"),
                    false, NaviColour::kErr);
    return text;
  }
  command_ran_ = true;
  return command_step_->Interpret(text);
}

void Relay::ResumeScan(int count, const std::string& start_character) {
  RelayState& state = frame_.state;
  MonitorLog& monitor = frame_.monitor;
  // When the mailbox has shrunk, at least its last mail is looked at: a start of 9 with 4 mails
  // becomes 4.
  if (count < state.resume_scan_from) state.resume_scan_from = count;
  const std::string resume = SjisToUpper(start_character + "S");
  for (int n = std::max(1, state.resume_scan_from); n <= count; ++n) {
    std::string text = Retrieve(connection_, n, frame_.current, monitor);
    // The relay stays stopped after a failed fetch, and the next tick searches again from the same
    // place.
    if (text == kRetrieveError) break;
    // The trimmed text must be the command and nothing else, in either letter case: with "," as
    // the start character ",s" resumes, while ",S please" does not.
    if (SjisToUpper(TrimBlanks(text)) != resume) continue;
    if (!IsAllowedCommandSender(frame_.settings, frame_.current.mail.sender_address)) {
      monitor.AddText(frame_.current.mail.sender_address +
                          Sjis("からの再開コマンドは許可されていないため、無視しました"),
                      false, NaviColour::kErr);
      continue;
    }
    if (!CommandMailAuthenticated(frame_.settings, frame_.current.mail)) {
      monitor.AddText(frame_.current.mail.sender_address + NotAuthenticatedText(frame_.settings) +
                          Sjis("再開コマンドを無視しました"),
                      false, NaviColour::kErr);
      continue;
    }
    monitor.AddText(Sjis("Tovi動作再開コマンドを受信しました"));
    monitor.AddRow("SYS", Sjis("動作を再開しました"));
    state.command_stopped = false;
    frame_.end_receive();
    RearmReceiveTimer();
    // Deleted in either mode, since a later stop could otherwise find this old mail and resume at
    // once.
    connection_.Delete(n);
    Disconnect();
    return;
  }
  // No resume mail was found: command_stopped stays set, and the rearmed timer brings the next
  // search.
  Disconnect();
  frame_.end_receive();
  RearmReceiveTimer();
}

void Relay::LoopExit(int number) {
  RelayState& state = frame_.state;
  MonitorLog& monitor = frame_.monitor;
  // Outside delete mode `number` is the first mail not yet dealt with. In delete mode the relayed
  // mails are gone and the rest are numbered from 1 again.
  state.next_message_no = delete_mode() ? 1 : number;
  Disconnect();
  if (record_) CheckRecordWritten(record_->TidyUp());
  monitor.AddText(Sjis("受信タイマー終了"), false, NaviColour::kServerAction);
  if (frame_.settings.GetBool("メールは１回のみ送信")) {
    monitor.AddText(Sjis("デバッグ中です。タイマーは Disable になりました"), false,
                    NaviColour::kErr);
    frame_.receive_timer.SetEnabled(false);
    // With running cleared, ReceiveTick starts no further round and its call to push_.Update ends
    // the watch.
    state.running = false;
  } else {
    RearmReceiveTimer();
  }
  monitor.AddRow("Timer", "--- end ---");
  // Cleared at the end, because until then a push notice must be remembered and not start a tick
  // of its own.
  state.receiving = false;
  state.idle = true;
}

void Relay::StartFastPoll() {
  SettingsStore& settings = frame_.settings;
  // Decimals are kept down to the millisecond: "2.5" gives 2500. Text that is not a number counts
  // as 10 seconds here and as 1 minute below.
  const double seconds = ParseDecimalOr(settings.GetText("アクセレーション2"), 10);
  frame_.receive_timer.SetInterval(Milliseconds(static_cast<long long>(seconds * 1000)));
  const double minutes = ParseDecimalOr(settings.GetText("アクセレーション1"), 1);
  // Switched off and on around the new interval, so that a call during fast polling begins the
  // span anew.
  frame_.fast_poll_end_timer.SetEnabled(false);
  frame_.fast_poll_end_timer.SetInterval(Milliseconds(static_cast<long long>(minutes * 60000)));
  frame_.fast_poll_end_timer.SetEnabled(true);
  frame_.monitor.AddRow("KPXTimer", Sjis("連続受信モード開始"));
}

void Relay::OnFastPollEnd() {
  // Switched off so that it fires once for each StartFastPoll. The normal interval is applied
  // before the text below is built, which reads it back from the timer.
  frame_.fast_poll_end_timer.SetEnabled(false);
  frame_.apply_receive_interval();
  frame_.monitor.AddRow("KPXTimer", Sjis("連続受信モード終了"));
  frame_.monitor.AddText(Sjis("受信タイマーを") +
                         std::to_string(frame_.receive_timer.interval().count()) +
                         Sjis("ミリ秒に再設定しました"));
}

}  // namespace tovi
