// Where the help window finds its books: beside an installed program first, then in the source
// tree it was built from, and only a folder holding all three books counts.

#include "settings/help_files.h"

#include <gtest/gtest.h>

#include <set>

#include "support/temp_dir.h"

namespace tovi {
namespace {

namespace fs = std::filesystem;

void WriteBooks(const fs::path& folder, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    testing::WriteFile(folder / HelpFileName(HelpBooks()[i]), "<html></html>");
}

TEST(HelpFiles, TheInstalledFolderBesideTheProgramComesFirst) {
  testing::TempDir dir;
  const fs::path executable = dir / "prefix" / "bin" / "tovi-gui";
  const fs::path installed = HelpFolderCandidates(executable).front();
  // Found from the executable's folder, so a prefix moved elsewhere keeps its help.
  EXPECT_EQ(installed.string().rfind((dir / "prefix").string(), 0), 0u) << installed;
  WriteBooks(installed, HelpBooks().size());
  EXPECT_EQ(FindHelpFolder(executable), installed);
}

TEST(HelpFiles, AnIncompleteOrMissingInstalledFolderFallsBackToTheSourceTree) {
  testing::TempDir dir;
  const fs::path executable = dir / "build" / "tovi-gui";
  EXPECT_EQ(FindHelpFolder(executable), fs::path(TOVI_HELP_DIR));
  WriteBooks(HelpFolderCandidates(executable).front(), HelpBooks().size() - 1);
  EXPECT_EQ(FindHelpFolder(executable), fs::path(TOVI_HELP_DIR));
}

TEST(HelpFiles, TheSourceTreeHoldsEveryBookUnderItsOwnName) {
  ASSERT_EQ(HelpBooks().size(), 3u);
  std::set<std::string> names;
  for (HelpBook book : HelpBooks()) {
    names.insert(std::string(HelpFileName(book)));
    EXPECT_TRUE(fs::is_regular_file(fs::path(TOVI_HELP_DIR) / HelpFileName(book)))
        << HelpFileName(book);
  }
  EXPECT_EQ(names.size(), 3u);
}

}  // namespace
}  // namespace tovi
