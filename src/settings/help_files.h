#pragma once
// The three help files delivered with the program (HTML, UTF-8) and where they are found: in
// the data folder of the installed program, or in the source tree the program was built from.

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tovi {

enum class HelpBook {
  kLanguage,  // the filter-script language ("PPA")
  kLibrary,   // the host library scripts see ("KPX")
  kManual,    // the program's own manual ("ヘルプ")
};

// Every book, in the order the help window offers them.
std::span<const HelpBook> HelpBooks();

// "ppa.html", "kpx.html", "tovi.html".
std::string_view HelpFileName(HelpBook book);

// The installed folder (DATADIR/tovi/help, found from the executable's folder as BINDIR, so a
// moved prefix still works), else the source tree's data/help; the first that holds every
// book. nullopt when neither does.
std::optional<std::filesystem::path> FindHelpFolder(const std::filesystem::path& executable);

// The folders FindHelpFolder looks in, in order (for the message when none holds the books).
std::vector<std::filesystem::path> HelpFolderCandidates(const std::filesystem::path& executable);

}  // namespace tovi
