/*
 * Brings script files into the script folder and keeps the registration list in step with them.
 * Every registration goes through RegisterOne: it checks the file, copies or converts it, removes
 * the old row, runs the stored script to learn its declarations and appends a new row.
 * SetupScripts does this for the whole folder after clearing the list. The properties calls look
 * rows up by name and work on the registered file, and failures go through ReportFailure to both
 * the monitor and a box.
 */
#include "commands/script_registration.h"

#include <algorithm>
#include <system_error>

#include "platform/files.h"
#include "script/messages.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"
#include "text/user_text.h"

namespace tovi {
namespace fs = std::filesystem;

namespace {

bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code error;
  // Compares the files themselves, not the spelling of their paths. An error, such as a target
  // that does not exist yet, counts as different files.
  return fs::equivalent(a, b, error);
}

bool IsNewer(const fs::path& a, const fs::path& b) {
  std::error_code error_a;
  std::error_code error_b;
  const auto time_a = fs::last_write_time(a, error_a);
  const auto time_b = fs::last_write_time(b, error_b);
  // When either date cannot be read the answer is false, and MayReplaceNewer then allows the copy
  // without asking.
  return !error_a && !error_b && time_a > time_b;
}

// Keeps the file's date on its copy, so that registering the same file again does not find the
// registered copy "newer".
void KeepDate(const fs::path& from, const fs::path& to) {
  std::error_code error;
  const auto time = fs::last_write_time(from, error);
  // A failure to set the date is ignored; the copy is complete and only carries its writing time.
  if (!error) fs::last_write_time(to, time, error);
}

}  // namespace

std::string PathForMessage(const fs::path& path) { return UserTextToSjis(path.string()).sjis; }

void ReportReplacedCharacters(MonitorLog& monitor, std::string_view file,
                              const std::vector<std::size_t>& lines) {
  for (std::size_t line : lines) {
    monitor.AddText(std::string(file) + ": " + std::to_string(line) +
                        Sjis("行目にShift_JISにない文字があったので〓にしました"),
                    false, NaviColour::kErr);
  }
}

// Settings, ui, monitor and runner are kept as references, so they must outlive this object.
ScriptRegistration::ScriptRegistration(fs::path script_dir, SettingsStore& settings, Ui& ui,
                                       MonitorLog& monitor, SelfDescriptionRunner& runner)
    : script_dir_(std::move(script_dir)),
      settings_(settings),
      ui_(ui),
      monitor_(monitor),
      runner_(runner),
      registry_(settings) {}

bool ScriptRegistration::RegisterFiles(const std::vector<fs::path>& files, bool automatic,
                                       bool quiet) {
  for (const fs::path& path : files) {
    // The first failure ends the batch, but files registered before it keep their rows. A copy the
    // user declined counts as success, so the batch goes on.
    if (!RegisterOne(path, automatic, quiet)) return false;
  }
  return true;
}

bool ScriptRegistration::MayReplaceNewer(const fs::path& path, const fs::path& target, bool quiet) {
  if (quiet || !IsNewer(target, path)) return true;
  const Question question{
      "",
      Sjis("今からコピーするKPXよりも登録済みのKPXが作成された日付が新しいようです\nコピーしますか"
           "？"),
      {Choice::kOk, Choice::kCancel},
      // Without a window the newer registered script is kept: nothing is overwritten unasked.
      Choice::kCancel};
  return ui_.Ask(question) == Choice::kOk;
}

bool ScriptRegistration::RegisterOne(const fs::path& path, bool automatic, bool quiet) {
  // A script waiting for the network lets clicks through. Its registration run would be refused
  // after the row was removed, so nothing is touched until that script has ended.
  if (runner_.running()) {
    ReportFailure(PathForMessage(path) + ": " + script::msg::AlreadyRunning());
    return false;
  }
  // The relay loads a script as name + ".KPX", so the copy carries that extension exactly
  // (file names here are case-sensitive); a file of another kind could never be loaded.
  if (!SjisEqualsNoCase(path.extension().string(), ".KPX")) {
    ReportFailure(Sjis("KPXファイルではないので登録できません: ") + PathForMessage(path));
    return false;
  }
  const std::optional<std::string> name = ScriptNameOf(path);
  // ScriptNameOf has already reported the reason.
  if (!name) return false;
  const std::string file_name = ScriptFileName(*name);
  const fs::path target = script_dir_ / file_name;
  // A file that already is the registered copy must not be copied onto itself, and there is no
  // other version to ask about.
  const bool in_place = SameFile(path, target);
  // Declining leaves the registered file and its row untouched.
  if (!in_place && fs::exists(target) && !MayReplaceNewer(path, target, quiet)) return true;
  if (!in_place && !CopyIn(path, target)) return false;
  // Only the folder setup converts files in place; registering a single file that already lies in
  // the folder leaves its bytes as they are.
  if (in_place && converting_folder_ && convert_utf8_ && !ConvertInPlace(target)) return false;
  // From here on the old row is gone: if reading or running the script fails below, it stays off
  // the list until it is registered again. The checks and the copy come before this so that their
  // failures keep the row.
  registry_.RemoveForFile(file_name);
  // Reads the stored copy, not the user's file, so the run sees the text as converted.
  const auto content = ReadWholeFile(target);
  if (!content) {
    ReportFailure(Sjis("スクリプトを読み込めません: ") + target.string());
    return false;
  }
  const DescriptionResult result =
      runner_.Describe(SplitLines(*content), DescriptionRun::kRegistration);
  if (!result.ok) {
    ReportFailure(file_name + ": " + result.error);
    return false;
  }
  // A script the user registers is enabled at once; the setting decides only for automatic
  // registration.
  const bool enabled = !automatic || settings_.GetBool("自動登録スクリプトは有効");
  // EntryFromDeclarations turns such a kind into "通常" silently, so the monitor line is written
  // here, where the name is known.
  if (result.declared.schedule_kind < 0 || result.declared.schedule_kind > 2) {
    monitor_.AddText(*name + Sjis("の起動条件は登録できない種類なので通常として登録しました"),
                     false, NaviColour::kErr);
  }
  registry_.Append(EntryFromDeclarations(*name, enabled, result.declared));
  return true;
}

std::optional<std::string> ScriptRegistration::ScriptNameOf(const fs::path& path) {
  const std::string stem = path.stem().string();
  // With conversion off the name is taken byte for byte.
  if (!convert_utf8_) return stem;
  const UserText name = UserTextToSjis(stem);
  // A replaced character would store the script under a name other than the one it was given, so
  // the file is refused, while replaced characters in its content are only reported.
  if (!name.replaced_lines.empty()) {
    ReportFailure(Sjis("ファイル名にShift_JISにない文字があるので登録できません: ") +
                  PathForMessage(path));
    return std::nullopt;
  }
  return name.sjis;
}

bool ScriptRegistration::CopyIn(const fs::path& path, const fs::path& target) {
  const std::optional<std::string> bytes = ReadWholeFile(path);
  const UserText text = convert_utf8_ && bytes ? UserTextToSjis(*bytes) : UserText{};
  std::error_code error;
  fs::create_directories(script_dir_, error);
  // The test of `bytes` comes first, so an unreadable source never reaches the write and an
  // existing target keeps its content. An error from creating the folder is not checked above,
  // since the write then fails and is reported here.
  if (!bytes || !WriteWholeFile(target, convert_utf8_ ? text.sjis : *bytes)) {
    ReportFailure(Sjis("スクリプトをScriptフォルダにコピーできません: ") + PathForMessage(path));
    return false;
  }
  // Has to follow the write, which gives the target a new date.
  KeepDate(path, target);
  ReportReplacedCharacters(monitor_, target.filename().string(), text.replaced_lines);
  return true;
}

bool ScriptRegistration::ConvertInPlace(const fs::path& target) {
  const std::optional<std::string> bytes = ReadWholeFile(target);
  if (!bytes) return true;  // the registration run reports the unreadable file
  const UserText text = UserTextToSjis(*bytes);
  // Nothing was converted, so the file stays as it is and no second copy is made.
  if (!text.converted) return true;
  const std::string file_name = target.filename().string();
  fs::path original = target;
  original += ".utf8";
  // The original is saved first; if that fails, the script itself has not been touched. The
  // extension ".utf8" keeps the saved copy out of the next folder setup.
  if (!WriteWholeFile(original, *bytes) || !WriteWholeFile(target, text.sjis)) {
    ReportFailure(Sjis("UTF-8のスクリプトをShift_JISに変換できません: ") + file_name);
    return false;
  }
  monitor_.AddText(file_name + Sjis("はUTF-8だったのでShift_JISに変換しました（元のファイル: ") +
                       file_name + Sjis(".utf8）"),
                   false);
  ReportReplacedCharacters(monitor_, file_name, text.replaced_lines);
  return true;
}

bool ScriptRegistration::SetupScripts(bool announce) {
  registry_.Clear();
  std::vector<fs::path> files;
  std::error_code error;
  // The paths are collected before any is registered, because ConvertInPlace adds files to this
  // same folder. An unreadable or missing folder ends the loop with no error thrown, leaving the
  // list empty.
  for (fs::directory_iterator it(script_dir_, error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_regular_file() && it->path().extension() == ".KPX") files.push_back(it->path());
  }
  // Directory order is unspecified; sorting gives the list the same order at each setup.
  std::sort(files.begin(), files.end());
  converting_folder_ = true;
  // Automatic, so the setting decides the check marks. A script that fails ends the setup, and
  // those sorted after it get no row.
  const bool all = RegisterFiles(files, true, true);
  converting_folder_ = false;
  if (announce) ui_.ShowMessage(Sjis("KPX(フィルター用言語)をセットアップしました"));
  return all;
}

std::optional<std::string> ScriptRegistration::RegisteredSource(std::string_view name) {
  const fs::path file = script_dir_ / ScriptFileName(name);
  std::optional<std::string> content = ReadWholeFile(file);
  // Reported here, so OpenProperties can return without a message of its own.
  if (!content) ReportFailure(Sjis("スクリプトを読み込めません: ") + PathForMessage(file));
  return content;
}

std::optional<ScriptProperties> ScriptRegistration::OpenProperties(std::string_view name) {
  const std::optional<std::size_t> index = registry_.Find(name);
  if (!index) return std::nullopt;
  // A copy, so the dialog starts from the row as it stood before the run.
  const ScriptEntry row = registry_.Entries()[*index];
  const std::optional<std::string> content = RegisteredSource(name);
  if (!content) return std::nullopt;
  std::string error;
  std::optional<ScriptProperties> properties =
      ScriptProperties::Open(row, SplitLines(*content), runner_, error);
  if (!properties) ReportFailure(ScriptFileName(name) + ": " + error);
  return properties;
}

bool ScriptRegistration::ApplyProperties(const ScriptProperties& properties) {
  const ScriptEntry answer = properties.Ok();
  // Found again by name, because the row's position may have changed while the dialog was open.
  const std::optional<std::size_t> index = registry_.Find(answer.name);
  if (!index) return false;
  // Starts from the list's present row and overwrites four fields, so that a check mark changed in
  // the meantime is not set back.
  ScriptEntry row = registry_.Entries()[*index];
  row.start_condition = answer.start_condition;
  row.time = answer.time;
  row.days = answer.days;
  row.option = answer.option;
  registry_.Update(*index, row);
  return true;
}

void ScriptRegistration::ReportFailure(const std::string& message) {
  // `quiet` has no effect here: it only spares the question about newer copies, and failures still
  // show a box.
  monitor_.AddText(message, false, NaviColour::kErr);
  ui_.ShowError(message);
}

}  // namespace tovi
