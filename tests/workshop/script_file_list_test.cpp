// The script files the icon list shows, and the text a dragged one puts into the editor.

#include "workshop/script_file_list.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "text/code_page.h"

namespace tovi {
namespace {

using testing::TempDir;
using testing::WriteFile;

// Fills a temporary folder with scripts and near misses, lists it, and reads one listed file back
// as editor text. The extension counts in either case, while a bare ".KPX", another extension and
// a folder named like a script are left out. The other tests cover absent paths and the captions
// of the views.
TEST(ScriptFileList, EveryScriptFileOfTheFolderByName) {
  TempDir dir;
  WriteFile(dir / "weather.KPX", "begin end.");
  WriteFile(dir / "News.kpx", "begin\r\nend.\r\n");
  WriteFile(dir / Utf8ToSjis("署名.KPX"), "x");
  WriteFile(dir / "notes.txt", "not a script");
  WriteFile(dir / ".KPX", "no name");
  WriteFile(dir / "folder.KPX" / "inner.KPX", "a folder is no script");
  const std::vector<ScriptFileEntry> files = ListScriptFiles(dir.path());
  std::vector<std::string> names;
  for (const ScriptFileEntry& file : files) names.push_back(SjisToUtf8(file.name));
  EXPECT_EQ(names, (std::vector<std::string>{"News.kpx", "weather.KPX", "署名.KPX"}));
  // The size on disk with CR LF: 7 bytes for the first line and 6 for the second. The editor text
  // below is 2 shorter.
  EXPECT_EQ(files[0].size, 13u);
  EXPECT_EQ(files[0].path, dir / "News.kpx");
  EXPECT_GT(files[0].modified, 0);
  ASSERT_TRUE(ReadScriptForEditor(files[0].path));
  EXPECT_EQ(*ReadScriptForEditor(files[0].path), "begin\nend.\n");
}

TEST(ScriptFileList, AMissingFolderOrFileGivesNothing) {
  TempDir dir;
  EXPECT_TRUE(ListScriptFiles(dir / "Script").empty());
  // An absent file gives nullopt, so it can be told from an empty script.
  EXPECT_EQ(ReadScriptForEditor(dir / "gone.KPX"), std::nullopt);
}

TEST(ScriptFileList, TheFourViews) {
  std::vector<std::string> captions;
  for (ScriptListView view : kScriptListViews) {
    captions.push_back(SjisToUtf8(ScriptListViewCaption(view)));
  }
  // The order of kScriptListViews counts here too, not just the captions.
  EXPECT_EQ(captions,
            (std::vector<std::string>{"大きいアイコン", "小さいアイコン", "一覧", "詳細"}));
}

}  // namespace
}  // namespace tovi
