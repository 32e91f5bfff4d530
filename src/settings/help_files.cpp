/*
 * Names the help books and finds the folder holding them: each candidate data folder gets "help"
 * appended, and the first with every book as a regular file wins.
 */
#include "settings/help_files.h"

#include <system_error>

#include "settings/program_folder.h"

namespace tovi {

std::span<const HelpBook> HelpBooks() {
  static constexpr HelpBook kBooks[] = {HelpBook::kLanguage, HelpBook::kLibrary, HelpBook::kManual};
  return kBooks;
}

std::string_view HelpFileName(HelpBook book) {
  switch (book) {
    case HelpBook::kLanguage:
      return "ppa.html";
    case HelpBook::kLibrary:
      return "kpx.html";
    case HelpBook::kManual:
      // Leaves the switch, so that the manual's name is also the return for a value outside the
      // enumerators.
      break;
  }
  return "tovi.html";
}

std::vector<std::filesystem::path> HelpFolderCandidates(const std::filesystem::path& executable) {
  std::vector<std::filesystem::path> folders = DeliveredDataFolderCandidates(executable);
  for (std::filesystem::path& folder : folders) folder /= "help";
  return folders;
}

std::optional<std::filesystem::path> FindHelpFolder(const std::filesystem::path& executable) {
  for (const std::filesystem::path& folder : HelpFolderCandidates(executable)) {
    bool complete = true;
    for (HelpBook book : HelpBooks()) {
      std::error_code error;
      // The error_code overload makes a path that cannot be examined count as missing instead of
      // throwing.
      complete = complete && std::filesystem::is_regular_file(folder / HelpFileName(book), error);
    }
    if (complete) return folder;
  }
  return std::nullopt;
}

}  // namespace tovi
