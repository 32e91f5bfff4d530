#include "commands/script_registration.h"

#include <algorithm>
#include <system_error>

#include "platform/files.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi {
namespace fs = std::filesystem;

namespace {

bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return fs::equivalent(a, b, error);
}

bool IsNewer(const fs::path& a, const fs::path& b) {
  std::error_code error_a;
  std::error_code error_b;
  const auto time_a = fs::last_write_time(a, error_a);
  const auto time_b = fs::last_write_time(b, error_b);
  return !error_a && !error_b && time_a > time_b;
}

}  // namespace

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
  // The relay loads a script as name + ".KPX", so the copy carries that extension exactly
  // (file names here are case-sensitive); a file of another kind could never be loaded.
  if (!SjisEqualsNoCase(path.extension().string(), ".KPX")) {
    ReportFailure(Sjis("KPXファイルではないので登録できません: ") + path.string());
    return false;
  }
  const std::string name = path.stem().string();
  const std::string file_name = ScriptFileName(name);
  const fs::path target = script_dir_ / file_name;
  const bool in_place = SameFile(path, target);
  if (!in_place && fs::exists(target) && !MayReplaceNewer(path, target, quiet)) return true;
  if (!in_place) {
    std::error_code error;
    fs::create_directories(script_dir_, error);
    fs::copy_file(path, target, fs::copy_options::overwrite_existing, error);
    // The copy keeps the file's date, so that registering the same file again does not find
    // the registered copy "newer".
    if (!error) fs::last_write_time(target, fs::last_write_time(path, error), error);
    if (error) {
      ReportFailure(Sjis("スクリプトをScriptフォルダにコピーできません: ") + path.string());
      return false;
    }
  }
  registry_.RemoveForFile(file_name);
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
  const bool enabled = !automatic || settings_.GetBool("自動登録スクリプトは有効");
  if (result.declared.schedule_kind < 0 || result.declared.schedule_kind > 2) {
    monitor_.AddText(name + Sjis("の起動条件は登録できない種類なので通常として登録しました"), false,
                     NaviColour::kErr);
  }
  registry_.Append(EntryFromDeclarations(name, enabled, result.declared));
  return true;
}

bool ScriptRegistration::SetupScripts(bool announce) {
  registry_.Clear();
  std::vector<fs::path> files;
  std::error_code error;
  for (fs::directory_iterator it(script_dir_, error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_regular_file() && it->path().extension() == ".KPX") files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  const bool all = RegisterFiles(files, true, true);
  if (announce) ui_.ShowMessage(Sjis("KPX(フィルター用言語)をセットアップしました"));
  return all;
}

void ScriptRegistration::ReportFailure(const std::string& message) {
  monitor_.AddText(message, false, NaviColour::kErr);
  ui_.ShowError(message);
}

}  // namespace tovi
