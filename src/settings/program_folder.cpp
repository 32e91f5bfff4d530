/*
 * Works out from the command line, the environment and the executable's path where the program
 * keeps its own files and where its delivered files are. Choosing a folder creates nothing;
 * EnsureFolder does that.
 */
#include "settings/program_folder.h"

#include <cstdlib>
#include <system_error>

namespace tovi {

ProgramFolder ProgramFolder::Resolve(const std::optional<std::filesystem::path>& home_option,
                                     const std::filesystem::path& executable) {
  if (home_option) return ProgramFolder(*home_option);
  // A variable that is set but empty counts as unset.
  if (const char* home = std::getenv("TOVI_HOME"); home && *home) return ProgramFolder(home);
  std::error_code error;
  std::filesystem::path beside = executable.parent_path();
  // A bare executable name has no parent path; without the first test the current folder would be
  // searched. With `error` passed, a failed lookup means "not there" instead of an exception.
  if (!beside.empty() && std::filesystem::exists(beside / "tovi.ini", error)) {
    return ProgramFolder(beside);
  }
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) {
    return ProgramFolder(std::filesystem::path(config) / "tovi");
  }
  const char* user_home = std::getenv("HOME");
  return ProgramFolder(std::filesystem::path(user_home ? user_home : ".") / ".config" / "tovi");
}

std::vector<std::filesystem::path> DeliveredDataFolderCandidates(
    const std::filesystem::path& executable) {
  // lexically_normal folds ".." by text alone, without looking at the disk.
  return {(executable.parent_path() / TOVI_DATA_FROM_BINDIR).lexically_normal(),
          std::filesystem::path(TOVI_SOURCE_DATA_DIR)};
}

std::filesystem::path DeliveredDataFolder(const std::filesystem::path& executable) {
  const std::vector<std::filesystem::path> candidates = DeliveredDataFolderCandidates(executable);
  std::error_code error;
  if (std::filesystem::is_directory(candidates.front(), error)) return candidates.front();
  // Returned without a check, so the folder may not exist.
  return candidates.back();
}

bool EnsureFolder(const std::filesystem::path& folder) {
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return true;
  std::filesystem::create_directories(folder, error);
  // Looks again rather than use the return value of create_directories, which is false when the
  // folder already exists.
  return !error && std::filesystem::is_directory(folder, error);
}

}  // namespace tovi
