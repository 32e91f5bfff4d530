/*
 * Fills a program folder that has no settings file: it makes the folders, writes the embedded
 * files that are missing, converted to Shift_JIS, and saves a factory settings file last, whose
 * presence makes later calls return at once.
 */
#include "settings/delivered_files.h"

#include <system_error>

#include "bundled_files.h"
#include "platform/files.h"
#include "settings/settings_store.h"
#include "text/code_page.h"

namespace tovi {
namespace {

bool WriteFactorySettings(const ProgramFolder& folder, Ui& ui, SecretStore& secrets,
                          const EventLoop& clock) {
  MonitorLog quiet(ui, clock);
  SettingsStore factory(ui, secrets, quiet);
  factory.ResetToFactorySettings();
  return factory.SaveSettings(folder);
}

bool WriteIfMissing(const std::filesystem::path& path, std::string_view utf8_content) {
  std::error_code error;
  if (std::filesystem::exists(path, error)) return true;
  return WriteWholeFile(path, Utf8ToSjis(utf8_content));
}

}  // namespace

bool InstallDeliveredFiles(const ProgramFolder& folder, Ui& ui, SecretStore& secrets,
                           const EventLoop& clock) {
  std::error_code error;
  if (std::filesystem::exists(folder.settings_file(), error)) return true;
  if (!EnsureFolder(folder.root()) || !EnsureFolder(folder.script_dir())) return false;
  bool ok = true;
  for (const auto& file : bundled::EmbeddedFiles()) {
    std::filesystem::path name(std::string(file.name));
    bool is_script = name.extension() == ".KPX";
    // The write stands left of &&, so one failed file does not keep the others from being tried.
    ok = WriteIfMissing((is_script ? folder.script_dir() : folder.root()) / name, file.content) &&
         ok;
  }
  // Saved even when an earlier file failed; the result still reports that failure.
  return WriteFactorySettings(folder, ui, secrets, clock) && ok;
}

}  // namespace tovi
