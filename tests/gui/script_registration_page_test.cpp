// The registration page over the live registry: "登録" of several files, the check mark, a
// heading's sort and "削除" (button and Delete key) reach the registry and its saved file.

#include "gui/script_registration_page.h"

#include <QHeaderView>
#include <QtTest/QTest>
#include <fstream>

#include "gui/main_window.h"
#include "support/temp_dir.h"
#include "window_fixture.h"

namespace tovi {
namespace {

class ScriptRegistrationPageTest : public ::testing::Test, public testing::WindowFixture {
 protected:
  void SetUp() override {
    Open();
    window().show();
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    window().ShowPage(gui::Page::kRegistration);
  }
  gui::ScriptRegistrationPage& page() { return window().registration_page(); }
  ScriptRegistry& registry() {
    return runtime->relay().commands().scripts().registration().registry();
  }
  std::filesystem::path Script(const std::string& name, const std::string& body_utf8) {
    const auto path = dir / "outside" / (name + ".KPX");
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << Utf8ToSjis(body_utf8);
    return path;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const ScriptEntry& entry : registry().Entries()) names.push_back(entry.name);
    return names;
  }
};

TEST_F(ScriptRegistrationPageTest, RegisterTickSortAndDeleteReachTheRegistry) {
  page().Register({Script("zebra", "begin Memo('しま'); Register('ZZ'); end."),
                   Script("apple", "begin Memo('りんご'); end.")});
  QTreeWidget* list = page().list();
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(list->columnCount(), 8);
  EXPECT_EQ(list->headerItem()->text(0), QString::fromUtf8("スクリプト名"));
  EXPECT_EQ(list->topLevelItem(0)->text(0), "zebra");
  EXPECT_EQ(list->topLevelItem(0)->text(3), "ZZ");

  // The check mark is the row's enabled flag.
  const bool was = registry().Entries()[1].enabled;
  list->topLevelItem(1)->setCheckState(0, was ? Qt::Unchecked : Qt::Checked);
  EXPECT_EQ(registry().Entries()[1].enabled, !was);

  // A heading sorts the rows (and the run order); a second click reverses.
  QTest::mouseClick(list->header()->viewport(), Qt::LeftButton, {},
                    QPoint(list->header()->sectionViewportPosition(0) + 5, 5));
  EXPECT_EQ(Names(), (std::vector<std::string>{"apple", "zebra"}));
  EXPECT_EQ(list->topLevelItem(0)->text(0), "apple");

  // Delete with nothing selected does nothing; then the key removes the selected row.
  QTest::keyClick(&window(), Qt::Key_Delete);
  EXPECT_EQ(Names().size(), 2u);
  list->topLevelItem(0)->setSelected(true);
  QTest::keyClick(&window(), Qt::Key_Delete);
  EXPECT_EQ(Names(), std::vector<std::string>{"zebra"});
  EXPECT_TRUE(std::filesystem::exists(home() / "Script" / "apple.KPX"));  // the file stays

  ASSERT_TRUE(runtime->Shutdown());
  std::ifstream saved(ProgramFolder(home()).form_dir() / "ActionList.FRM", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(saved)), {});
  EXPECT_NE(text.find("zebra"), std::string::npos);
  EXPECT_EQ(text.find("apple"), std::string::npos);
}

}  // namespace
}  // namespace tovi
