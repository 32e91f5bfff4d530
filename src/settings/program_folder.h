#pragma once
// The program folder: the settings file, the working folders and the files the program keeps.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tovi {

class ProgramFolder {
 public:
  explicit ProgramFolder(std::filesystem::path root) : root_(std::move(root)) {}

  // --home, else $TOVI_HOME, else the executable's folder when it holds a "tovi.ini", else
  // $XDG_CONFIG_HOME/tovi (~/.config/tovi).
  static ProgramFolder Resolve(const std::optional<std::filesystem::path>& home_option,
                               const std::filesystem::path& executable);

  const std::filesystem::path& root() const { return root_; }
  // On this platform the settings file and the updater's instruction file are one file.
  std::filesystem::path settings_file() const { return root_ / "tovi.ini"; }
  std::filesystem::path update_file() const { return settings_file(); }
  std::filesystem::path script_dir() const { return root_ / "Script"; }
  std::filesystem::path web_dir() const { return root_ / "Web"; }
  std::filesystem::path form_dir() const { return root_ / "Form"; }
  std::filesystem::path template_file() const { return root_ / "Template.Txt"; }
  std::filesystem::path development_key() const { return root_ / "development.key"; }
  std::filesystem::path lock_file() const { return root_ / ".tovi.lock"; }
  // What the relay did with each message of the mailbox (see mail/delivery_record.h).
  std::filesystem::path delivery_record() const { return root_ / "Delivery.txt"; }

 private:
  std::filesystem::path root_;
};

// The folder of the files the program is delivered with (the source's data/: the template, the
// sample scripts, the help): `PREFIX/share/tovi` for an executable installed in `PREFIX/bin`
// (found from the executable, so a package unpacked anywhere finds its own), else the source
// tree's data/ for a program run from its build folder.
std::filesystem::path DeliveredDataFolder(const std::filesystem::path& executable);
// The two folders DeliveredDataFolder chooses from, the installed one first.
std::vector<std::filesystem::path> DeliveredDataFolderCandidates(
    const std::filesystem::path& executable);

// Creates the folder when missing; false when it cannot be created.
bool EnsureFolder(const std::filesystem::path& folder);

}  // namespace tovi
