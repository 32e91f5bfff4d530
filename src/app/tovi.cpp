/*
 * Drives the life of the mail relay: it prepares the program folder, takes the single-instance
 * lock, loads and saves the settings, and starts and stops receiving. Create comes first, then
 * FirstShow loads the settings under the lock, and StartRelay and StopRelay may follow before
 * Shutdown saves. While the relay runs, two timers pass control to the receive cycle and the
 * minute tick. The flags in state_ are shared by all of this, and running, receiving, idle and
 * stop_requested decide what a start or a stop does. The parts in parts_ may be absent, so each is
 * tested before it is used.
 */
#include "app/tovi.h"

#include <algorithm>
#include <system_error>

#include "platform/files.h"
#include "settings/delivered_files.h"
#include "settings/update_instructions.h"
#include "text/code_page.h"
#include "text/lenient_number.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi {
namespace {

// Used once, as the receive timer's first interval when the relay starts by itself; OnReceiveTimer
// then puts the configured interval in its place.
constexpr Milliseconds kAutoStartDelay{500};
constexpr int kMaxPieces = 50;
// Stands in for the piece limit when the setting does not give a number. StartRelay and
// RefuseManyPieces must use the same fallback, or they would judge different limits.
constexpr int kFallbackPieces = 10;

}  // namespace

// The timer callbacks capture this, so the object must stay at one address for as long as the
// timers can fire.
Tovi::Tovi(ProgramFolder folder, EventLoop& loop, Ui& ui, SecretStore& secrets)
    : folder_(std::move(folder)),
      loop_(loop),
      ui_(ui),
      secrets_(secrets),
      monitor_(ui, loop),
      settings_(ui, secrets, monitor_),
      receive_timer_(loop, [this] { OnReceiveTimer(); }),
      minute_timer_(loop, [this] { OnMinuteTimer(); }),
      fast_poll_end_timer_(loop, [this] {
        // The hook is looked up when the timer fires, so it can be assigned after construction or
        // left empty.
        if (on_fast_poll_end) on_fast_poll_end();
      }) {
  // Only the interval is set here; the timer stays unused until StartRelay enables it. FirstShow
  // compares the interval with this same constant.
  minute_timer_.SetInterval(kMinuteTick);
}

Tovi::~Tovi() = default;

RelayContext Tovi::relay_context() {
  return RelayContext{settings_, monitor_, state_, running_time_, current_, loop_, ui_};
}

RelayTimers Tovi::relay_timers() {
  // The callbacks capture this and must not be called after this object is gone. The start time is
  // read at each call, so a later StartRelay is seen without handing the timers out again.
  return RelayTimers{.receive_timer = receive_timer_,
                     .fast_poll_end_timer = fast_poll_end_timer_,
                     .end_receive = [this] { EndReceive(); },
                     .apply_receive_interval = [this] { ApplyReceiveInterval(); },
                     .tick_running_time = [this] { TickRunningTime(); },
                     .relay_start_time = [this] { return start_time_; }};
}

// Returns the text of the error that must stop the program, or nothing when the folders are ready.
// It loads no settings, because the lock is taken only later, in FirstShow.
std::optional<std::string> Tovi::Create() {
  state_.no_send_delay = false;
  state_.first_run = false;
  std::error_code error;
  // With an error code the test does not throw: a key file that cannot be examined counts as
  // absent, and the mode stays off.
  development_mode_ = std::filesystem::exists(folder_.development_key(), error);
  // The settings are read and written under one name: a folder there would cost them all.
  if (std::filesystem::exists(folder_.settings_file(), error) &&
      !std::filesystem::is_regular_file(folder_.settings_file(), error)) {
    return Sjis("設定ファイル") + folder_.settings_file().string() +
           Sjis("がファイルではありません");
  }
  if (!EnsureFolder(folder_.script_dir())) return Sjis("Scriptフォルダを作ることができません");
  // A missing Web folder is the sign of a first run. It is created at once, so the next start no
  // longer counts as the first.
  if (!std::filesystem::is_directory(folder_.web_dir(), error)) {
    state_.first_run = true;
    if (!EnsureFolder(folder_.web_dir())) return Sjis("Webフォルダを作ることができません");
  }
  // The list and editor files are written only at shutdown; a folder that cannot hold them
  // must stop the program now, not lose the user's lists at its end.
  if (!EnsureFolder(folder_.form_dir())) return Sjis("Formフォルダを作ることができません");
  // Every other flag goes back to its default; first_run is carried over because FirstShow still
  // needs it to register the scripts.
  state_ = RelayState{.first_run = state_.first_run};
  running_time_ = RunningTime{};
  monitor_.AddText(Sjis("★★　動作モニター開始しました　★★"));
  return std::nullopt;
}

// The lock comes before anything that reads or writes settings. Both refusals set
// second_instance_, which makes Shutdown skip the save, so settings that were never loaded cannot
// replace the files on disk.
FirstShowResult Tovi::FirstShow() {
  instance_lock_ = InstanceLock::TryAcquire(folder_.lock_file(), &lock_error_);
  if (!instance_lock_ && !lock_error_.empty()) {
    // Nothing may run (nor save) without the lock: a second program could run beside it.
    second_instance_ = true;
    ui_.ShowMessage(Sjis("プログラムフォルダのロックファイルを使えません: ") +
                    Utf8ToSjis(lock_error_));
    return FirstShowResult::kNoLock;
  }
  // No lock and no error text means that another running program holds it.
  if (!instance_lock_) {
    second_instance_ = true;
    ui_.ShowMessage(Sjis("すでにToviが起動されています"));
    return FirstShowResult::kSecondInstance;
  }
  LoadAllSettings();
  // The development address is a setting here, so it is named once the settings are loaded.
  if (development_mode_) {
    monitor_.AddText(Sjis("ファイルdevelopment.keyを検出しました。FTPサーバーを") +
                     settings_.GetText("DevelopmentServer") + Sjis("に設定します"));
  }
  if (minute_timer_.interval() != kMinuteTick) {
    monitor_.AddText(Sjis("KPX用のタイマー値が異常です"), false, NaviColour::kErr);
  }
  // An empty setting skips the check. Otherwise the text is searched for anywhere in the server
  // address, so a leading part such as "192.168." is enough to match.
  const std::string local_server = settings_.GetText("LocalNetworkServer");
  if (!local_server.empty() &&
      SjisFind(DistributionServerAddress(), local_server) != std::string::npos) {
    monitor_.AddText(Sjis("FTPホスト設定がローカルネットワークを示しています"), false,
                     NaviColour::kErr);
  }
  if ((state_.first_run || settings_.registration_list_needs_rebuild()) && parts_.registrar) {
    parts_.registrar->RegisterScriptFolder();
    if (state_.first_run) ui_.ShowMessage(Sjis("KPX(フィルター用言語)をセットアップしました"));
  }
  // This comes before the automatic start is armed, so a cancelled updater step leaves the receive
  // timer off.
  if (!ProcessUpdateFile()) return FirstShowResult::kUpdaterGuard;
  if (settings_.GetBool("起動と同時に動作を開始する")) {
    // The receive timer is borrowed for the delayed start; the flag tells OnReceiveTimer that its
    // next tick must start the relay first.
    auto_start_pending_ = true;
    receive_timer_.SetInterval(kAutoStartDelay);
    receive_timer_.SetEnabled(true);
  }
  return FirstShowResult::kReady;
}

void Tovi::LoadAllSettings() {
  // Delivered files are installed before the load so that it can find them. A failure here is only
  // reported, and the load goes on.
  if (!InstallDeliveredFiles(folder_, ui_, secrets_, loop_)) {
    monitor_.AddText(Sjis("プログラムフォルダに初期設定のファイルを書き込めませんでした"), false,
                     NaviColour::kErr);
  }
  if (!settings_.LoadSettings(folder_)) {
    monitor_.AddText(Sjis("Formフォルダを作ることができません"), true, NaviColour::kErr);
  }
  settings_loaded_ = true;
}

// With exclusive set, a lock that cannot be had returns false before anything is loaded, and
// Shutdown then writes nothing. Without it the settings are loaded with no lock taken.
bool Tovi::OpenSettingsForTool(bool exclusive) {
  if (exclusive) {
    instance_lock_ = InstanceLock::TryAcquire(folder_.lock_file(), &lock_error_);
    if (!instance_lock_) return false;
  }
  LoadAllSettings();
  return true;
}

// The timers are stopped first so that no tick changes the settings during the save. True also
// means there was nothing to save; false comes only from a failed save.
bool Tovi::Shutdown() {
  receive_timer_.SetEnabled(false);
  minute_timer_.SetEnabled(false);
  fast_poll_end_timer_.SetEnabled(false);
  if (second_instance_ || !settings_loaded_) return true;
  return settings_.SaveSettings(folder_);
}

// --- the updater's instructions ------------------------------------------------------------

bool Tovi::ProcessUpdateFile() {
  // No update file is the normal case and counts as success.
  auto content = ReadWholeFile(folder_.update_file());
  if (!content) return true;
  UpdateInstructions instructions = ParseUpdateInstructions(SplitLines(*content));
  if (instructions.has_update) RegisterUpdatedScripts(instructions.script_names);
  if (instructions.new_repeated_marked) AddRepeatedStrings(instructions.new_repeated);
  // Returning here skips the rewrite below, so the instructions stay in the file and are read
  // again at the next start.
  if (instructions.updater_dir && !HandleUpdaterDir(*instructions.updater_dir)) return false;
  if (instructions.changed &&
      !WriteWholeFile(folder_.update_file(), JoinLines(instructions.remaining_lines))) {
    monitor_.AddText(Sjis("tovi.iniを書き換えることができません"), false, NaviColour::kErr);
  }
  return true;
}

void Tovi::RegisterUpdatedScripts(const std::vector<std::string>& names) {
  std::vector<std::filesystem::path> files;
  std::string listing;
  for (const std::string& name : names) {
    // A name with a folder part could lead out of the Script folder. Only that name is dropped,
    // and the others are still offered.
    if (!IsPlainFileName(name)) {
      monitor_.AddText(Sjis("[UPDATE]のファイル名「") + name +
                           Sjis("」はScriptフォルダの外を指すので登録しません"),
                       false, NaviColour::kErr);
      continue;
    }
    files.push_back(folder_.script_dir() / name);
    listing += name + "\r";
  }
  // When every name was refused, or none was given, no question is asked.
  if (files.empty()) return;
  // Without a window the updater's scripts are registered: it placed them there on purpose,
  // and its instruction is taken out of the file either way.
  Choice answer = ui_.Ask({.title = Sjis("KPXの自動登録"),
                           .text = Sjis("新しいKPXを登録していいですか？") + "\r" + listing,
                           .choices = {Choice::kOk, Choice::kCancel},
                           .headless_answer = Choice::kOk});
  if (answer == Choice::kOk && parts_.registrar) parts_.registrar->RegisterBatch(files);
}

void Tovi::AddRepeatedStrings(const std::vector<std::string>& entries) {
  auto list = settings_.GetLines("繰り返し文字列の削除リスト");
  for (const std::string& entry : entries) {
    // The search covers entries added in this same loop, so repeats among the new ones are dropped
    // too: a list of a, b with the entries b, c, c becomes a, b, c.
    if (std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(entry);
  }
  settings_.SetLines("繰り返し文字列の削除リスト", list);
  ui_.ShowMessage(Sjis("「繰り返し文字列」の削除リストが更新されました"));
}

// False means only that a development folder was recognised and the start must not go on. A
// declined question returns true, as does a deletion that fails.
bool Tovi::HandleUpdaterDir(const std::string& dir) {
  // Without a window nothing is deleted: removing a folder is for the person to confirm.
  Choice answer = ui_.Ask({.title = "",
                           .text = Sjis("アップデータのフォルダを削除しますか？\r") + dir,
                           .choices = {Choice::kOk, Choice::kCancel},
                           .headless_answer = Choice::kCancel});
  if (answer != Choice::kOk) return true;
  std::error_code error;
  std::filesystem::path folder(dir);
  // The whole folder is checked before the first file is removed, so a match leaves it untouched.
  // The stem is compared without case: "Unit1.pas" matches, "Unit10.pas" does not.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (SjisEqualsNoCase(entry.path().stem().string(), "unit1")) {
      ui_.ShowMessage(Sjis("開発用フォルダを削除しようとしています\r処理をキャンセルしました"));
      return false;
    }
  }
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    // Subfolders are left alone. The final remove takes only an empty folder, so one with a
    // subfolder stays, and the error is ignored.
    if (entry.is_regular_file(error)) std::filesystem::remove(entry.path(), error);
  }
  std::filesystem::remove(folder, error);
  return true;
}

// --- start and stop ------------------------------------------------------------------------

bool Tovi::ValidateSettings() {
  // This conflict returns at once, so missing settings are not listed until it is solved. Below,
  // by contrast, all missing settings are reported in one pass.
  if (settings_.GetBool("送信Noを送信者のメールアドレスに割り込ませる") &&
      settings_.GetText("ドメイン名").empty()) {
    monitor_.AddText(
        Sjis("分割番号をメールアドレスに割り込ませる指定がされていますが、\rドメイン名が"
             "記入されていません。設定し直してください。\r"),
        true, NaviColour::kSys);
    return false;
  }
  bool complete = true;
  for (const RequiredSetting& required : MissingRequiredSettings()) {
    // The key is what `config set` and the settings file call it.
    monitor_.AddText(
        Sjis(required.label) + Sjis("が記入されていません（") + Sjis(required.key) + Sjis("）"),
        false, NaviColour::kErr);
    complete = false;
  }
  return complete;
}

// Only emptiness is tested, so a port that is not a number passes here. The table's order is the
// order of the messages in the monitor.
std::vector<Tovi::RequiredSetting> Tovi::MissingRequiredSettings() const {
  static constexpr RequiredSetting kRequired[] = {
      {"POPアカウント", "受信用のメールアカウント"},
      {"POP-PORT", "受信用メールサーバーのポート"},
      {"POPサーバー", "受信用メールサーバー名"},
      {"POPパスワード", "受信用メールパスワード"},
      {"SMTPアカウント", "送信用のメールアカウント"},
      {"SMTP-PORT", "送信用メールサーバーのポート"},
      {"SMTPサーバー", "送信用メールサーバー名"},
      {"携帯電話のメールアドレス", "携帯電話のメールアドレス"},
      {"Toviメールアドレス", "Toviのメールアドレス"},
      {"メール発信時のメールアドレス", "PCのメールアドレス"},
      {"発信者の名前", "送信者の名前"},
  };
  std::vector<RequiredSetting> missing;
  for (const RequiredSetting& required : kRequired) {
    if (settings_.GetText(required.key).empty()) missing.push_back(required);
  }
  return missing;
}

bool Tovi::RefuseManyPieces() {
  // True means refused: 50 pieces pass, 51 do not.
  if (ParseIntOr(settings_.GetText("最大分割数"), kFallbackPieces) <= kMaxPieces) return false;
  monitor_.AddText(Sjis("分割数は50以下に設定してください"), true, NaviColour::kErr);
  return true;
}

StartOutcome Tovi::StartRelay() {
  // Flags left from an earlier stop are cleared first; otherwise the test after the first tick
  // would take the old request for a new one and leave the timers off.
  state_.stop_requested = false;
  state_.cancel_requested = false;
  monitor_.AddText(Sjis("初期化中"));
  if (!ValidateSettings()) {
    monitor_.AddText(Sjis("Toviの動作に必要な設定が記入されていません。\n\r動作モニターを参考にして"
                          "必要な設定をしてください"),
                     true, NaviColour::kErr);
    return StartOutcome::kSettingsInvalid;
  }
  if (RefuseManyPieces()) return StartOutcome::kSettingsInvalid;
  if (state_.receiving) {
    ui_.ShowMessage(Sjis("すでに動作中です"));
    return StartOutcome::kNotStarted;
  }
  if (!parts_.receive_cycle) {
    monitor_.AddText(Sjis("受信処理が組み込まれていないため開始できません"), true,
                     NaviColour::kErr);
    return StartOutcome::kNotStarted;
  }
  if (parts_.start_check) {
    StartScriptCheck::Outcome outcome = parts_.start_check->RunAtStart();
    // A script that sends mail to a fixed address without any condition cancels the start, before
    // any connection to the mail server is made.
    if (!outcome.unconditional_address.empty()) {
      std::string names;
      for (const auto& name : outcome.script_names) names += name + "\r\n";
      monitor_.AddText(Sjis("【警告】") + names + Sjis("が無条件にメールアドレスを") +
                           outcome.unconditional_address + Sjis("へ変更しています"),
                       true, NaviColour::kErr);
      monitor_.AddText(Sjis("Toviの動作開始はキャンセルされました"), false, NaviColour::kErr);
      return StartOutcome::kNotStarted;
    }
  }
  // A negative count means the connection failed; zero is a valid count and starts the relay.
  int count = parts_.receive_cycle->Connect();
  if (count < 0) {
    state_.receiving = false;
    // The timer is switched on even though the start failed, so OnReceiveTimer keeps calling
    // ReceiveTick.
    receive_timer_.SetEnabled(true);
    state_.idle = true;
    return StartOutcome::kConnectFailed;
  }
  const int pieces = ParseIntOr(settings_.GetText("最大分割数"), kFallbackPieces);
  // The worst case is every message split into the full number of pieces: 10 messages at 10 pieces
  // make 100 and ask, 9 make 90 and do not. The product is taken in long long because two int
  // values could overflow.
  if (static_cast<long long>(count) * pieces >= 100 &&
      !parts_.receive_cycle->ConfirmManyMessages(count)) {
    state_.receiving = false;
    state_.idle = true;
    return StartOutcome::kNotStarted;
  }
  parts_.receive_cycle->HandToFirstTick();
  ApplyReceiveInterval();
  state_.command_stopped = false;
  // This must be set before the first tick. A stop pressed during that tick reaches StopRelay,
  // which would otherwise take the relay for stopped and ask to close the program.
  state_.running = true;
  ResetReadPosition();
  parts_.receive_cycle->ReceiveTick();
  // Stop pressed during the first tick (a send delay pumps) has the last word.
  if (state_.stop_requested) return StartOutcome::kStarted;
  // Enabled only after the first tick, which was called directly so that mail does not wait for a
  // full interval.
  receive_timer_.SetEnabled(true);
  minute_timer_.SetEnabled(true);
  start_time_ = loop_.WallNow();
  return StartOutcome::kStarted;
}

// What a press does depends on the state: the first one while running stops the relay, another one
// during an unfinished tick cancels the rest of the mail, and one on a stopped, idle relay asks to
// close the program.
void Tovi::StopRelay() {
  // Pressed again while the tick still finishes its mail: the rest of that mail is cancelled,
  // and the delivery record keeps it to resume at the next start.
  if (state_.stop_requested && !state_.idle) {
    // Further presses find the flag already set, so the message appears once.
    if (!state_.cancel_requested) {
      state_.cancel_requested = true;
      monitor_.AddText(
          Sjis("送信中のメールを中止しました。送っていない部分は次回の開始で転送します"), false,
          NaviColour::kSys);
    }
    return;
  }
  minute_timer_.SetEnabled(false);
  state_.receiving = false;
  if (!state_.running) {
    if (on_close_requested) on_close_requested();
    return;
  }
  receive_timer_.SetEnabled(false);
  state_.running = false;
  // Set while the tick may still be working; together with idle being false it makes the next
  // press a cancellation.
  state_.stop_requested = true;
  fast_poll_end_timer_.SetEnabled(false);
  if (parts_.receive_cycle) parts_.receive_cycle->RelayStopped();
  if (!state_.idle) {
    monitor_.AddText(Sjis("停止します。処理中のメールを送り終えてから止まります（もう一度押すと"
                          "すぐに中止します）"),
                     false, NaviColour::kSys);
  }
}

// Stops without ever calling on_close_requested, which a plain StopRelay does when nothing is
// running. StopRelay is called here only for an unfinished tick or a running relay, and neither
// case reaches that hook.
void Tovi::StopForShutdown() {
  // Asked again while the tick still finishes its mail: the rest of that mail is cancelled.
  if (state_.stop_requested) {
    if (!state_.idle) StopRelay();
    return;
  }
  if (state_.running) {
    StopRelay();
    return;
  }
  receive_timer_.SetEnabled(false);
  minute_timer_.SetEnabled(false);
  state_.stop_requested = true;
}

void Tovi::ApplyReceiveInterval() {
  double minutes = ParseDecimalOr(settings_.GetText("動作間隔"), 0);
  // The setting is in minutes and may have a fraction: "0.5" gives 30000 ms. Anything below a
  // millisecond is cut off.
  receive_timer_.SetInterval(Milliseconds(static_cast<long long>(minutes * 60000)));
}

// Handed out through relay_timers. Setting idle matters to StopRelay, which reads it to tell
// whether a mail is still being worked on.
void Tovi::EndReceive() {
  state_.receiving = false;
  receive_timer_.SetEnabled(true);
  state_.idle = true;
}

// True only when the reset was carried out, so the caller can tell it from a refusal.
bool Tovi::ResetForUploadAsked() {
  // Without a window the factory reset is never done: it empties every account setting.
  Choice answer = ui_.Ask({.title = "",
                           .text = Sjis("アップロード用にすべての設定をデフォルトに戻します。\r"
                                        "実行していいですか？"),
                           .choices = {Choice::kOk, Choice::kCancel},
                           .headless_answer = Choice::kCancel});
  if (answer != Choice::kOk) return false;
  settings_.ResetForUpload();
  return true;
}

void Tovi::TickRunningTime() {
  if (running_time_.Tick()) return;
  ui_.ShowMessage(
      Sjis("すでに５００万年を経過している計算になります。\nコンピュータの時計が狂っているか、"
           "Toviのバグの可能性があります\nプログラムを終了することをおすすめします"));
}

// Returns the value now in force, which is the old one if the change was refused, so a caller can
// show the real state. The guard is the receive timer and not the running flag, so a pending
// automatic start or a failed connection also blocks the change.
bool Tovi::SetDeleteProcessedMail(bool on) {
  if (receive_timer_.enabled()) {
    monitor_.AddText(Sjis("Tovi動作中は変更できません"), true, NaviColour::kErr);
  } else {
    settings_.SetBool("メールの削除", on);
  }
  ResetReadPosition();
  return settings_.GetBool("メールの削除");
}

std::string Tovi::CommandCharacterHint() const {
  return "(" + settings_.GetText("Tovi起動文字") + Sjis("@を除いたもの)");
}

// The mode is fixed in Create, but the address comes from the settings, so it is meaningful only
// after they are loaded.
std::string Tovi::DistributionServerAddress() const {
  return development_mode_ ? settings_.GetText("DevelopmentServer")
                           : settings_.GetText("DistributionServer");
}

void Tovi::OnReceiveTimer() {
  if (auto_start_pending_) {
    // Cleared before the start, because StartRelay can let other events run and a second tick must
    // not start the relay again.
    auto_start_pending_ = false;
    if (on_auto_start) on_auto_start();
    // The half-second interval is replaced here because StartRelay returns early on several
    // refusals without setting it.
    ApplyReceiveInterval();
    StartRelay();
  }
  if (parts_.receive_cycle) parts_.receive_cycle->ReceiveTick();
}

void Tovi::OnMinuteTimer() {
  if (parts_.minute_tick) parts_.minute_tick->OnMinuteTick();
}

}  // namespace tovi
