// The script workshop page as a person uses it: a script typed into the editor and run with F9
// or F10 on the sample text and the debug inputs fills the result and debug panes, a failing
// line is marked, Escape stops an endless script.

#include "gui/script_workshop_page.h"

#include <QKeyEvent>
#include <QTimer>
#include <QtTest/QTest>

#include "gui/main_window.h"
#include "window_fixture.h"

namespace tovi {
namespace {

using testing::ModalAnswerer;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

class ScriptWorkshopPageTest : public ::testing::Test, public testing::WindowFixture {
 protected:
  void SetUp() override {
    Open();
    window().show();
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    window().ShowPage(gui::Page::kWorkshop);
  }
  gui::ScriptWorkshopPage& page() { return window().workshop_page(); }
  void Press(Qt::Key key) { QTest::keyClick(&window(), key); }
};

TEST_F(ScriptWorkshopPageTest, F9RunsTheEditorOnTheSampleTextAndTheDebugInputs) {
  struct Case {
    const char* name;
    const char* script;
    const char* address;
    const char* menu;
    const char* result;
    const char* debug_line;
  };
  const Case kCases[] = {
      {"mail",
       "begin\n if Pos('shop', MailAddress) = 0 then exit;\n Print('seen ' + "
       "MailAddress);\n Document := Document + '様';\nend.\n",
       "shop@example.jp", "", "本文\n様\n", "seen shop@example.jp"},
      {"menu", "begin\n if not MenuCheck('NEWS') then exit;\n Document := MenuArg(2);\nend.\n", "",
       "NEWS sports today", "today\n", nullptr},
  };
  for (const Case& c : kCases) {
    page().source_pane()->setPlainText(U("本文"));
    page().editor()->setPlainText(U(c.script));
    page().sender_address_field()->setText(U(c.address));
    page().menu_field()->setText(U(c.menu));
    Press(Qt::Key_F9);
    EXPECT_EQ(answers.texts.size(), 0u) << c.name;
    EXPECT_EQ(page().result_pane()->toPlainText(), U(c.result))
        << c.name << page().debug_pane()->toPlainText().toStdString();
    if (c.debug_line) {
      EXPECT_TRUE(page().debug_pane()->toPlainText().contains(U(c.debug_line))) << c.name;
    }
    EXPECT_EQ(page().editor()->marked_first(), 0) << c.name;
  }
}

TEST_F(ScriptWorkshopPageTest, AFailingLineIsMarkedAndTheErrorShown) {
  page().source_pane()->setPlainText("mail");
  page().sender_address_field()->setText("shop@example.jp");
  page().editor()->setPlainText(
      "begin\n if Pos('shop', MailAddress) = 0 then exit;\n Document := 'a';\n"
      " Nonsense(;\nend.\n");
  answers.Then(ModalAnswerer::Click("OK"));
  page().Run(false);
  ASSERT_EQ(answers.texts.size(), 1u);
  EXPECT_FALSE(answers.texts[0].isEmpty());
  EXPECT_EQ(page().editor()->marked_last(), 4);
  EXPECT_GE(page().editor()->extraSelections().size(), 1);
  // Typing clears the marks.
  page().editor()->appendPlainText("x");
  EXPECT_EQ(page().editor()->marked_first(), 0);
}

TEST_F(ScriptWorkshopPageTest, F10RunsWithoutLoadingThePageAndKeysSwitchSubPages) {
  Press(Qt::Key_F2);
  EXPECT_EQ(page().sub_page(), gui::ScriptWorkshopPage::kSource);
  EXPECT_TRUE(page().sub_page_button(gui::ScriptWorkshopPage::kSource)->isChecked());
  EXPECT_FALSE(page().sub_page_button(gui::ScriptWorkshopPage::kScript)->isChecked());
  // A page that would need a server nobody runs: with F10 the script goes on undisturbed.
  page().editor()->setPlainText(
      "begin\n Navigate('http://127.0.0.1:9/none');\n Document := 'after';\nend.\n");
  Press(Qt::Key_F10);
  EXPECT_EQ(page().result_pane()->toPlainText(), "after\n");
  EXPECT_EQ(answers.unexpected, 0);
  Press(Qt::Key_F4);
  EXPECT_EQ(page().sub_page(), gui::ScriptWorkshopPage::kResult);
}

TEST_F(ScriptWorkshopPageTest, EscapeStopsAnEndlessScript) {
  page().editor()->setPlainText(
      "begin\n if Pos('go', MailAddress) = 0 then exit;\n while true do ProcessMessages;\n"
      "end.\n");
  page().sender_address_field()->setText("go@example.jp");
  QTimer::singleShot(200, &window(), [this] { Press(Qt::Key_Escape); });
  answers.Then(ModalAnswerer::Click("OK"));  // "実行を中断しました"
  page().Run(false);
  // One box: the stop's; the stopped run reports nothing more and leaves the result alone.
  ASSERT_EQ(answers.texts.size(), 1u);
  EXPECT_EQ(answers.texts[0], U("実行を中断しました"));
  EXPECT_EQ(page().result_pane()->toPlainText(), "");
  EXPECT_FALSE(runtime->relay().commands().scripts().workshop_busy());
}

}  // namespace
}  // namespace tovi
