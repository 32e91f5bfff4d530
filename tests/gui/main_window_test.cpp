// The frame: the side buttons, the second instance, the remembered placement, minimising to a
// tray that this desktop lacks, the debug buttons, the about box.

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "gui/basic_settings_page.h"
#include "gui/tray_icon.h"
#include "window_fixture.h"

namespace tovi {
namespace {

using testing::ModalAnswerer;

// Each test calls Open for itself, then drives the window through its widgets or writes straight
// to the settings store. Results are read back from the widgets, the store, the monitor's lines
// or, after Shutdown, the saved configuration. Where a step brings up a modal box, its answer is
// queued with answers.Then beforehand, because the step does not return until the box is closed.
class MainWindowTest : public ::testing::Test, public testing::WindowFixture {};

TEST_F(MainWindowTest, TheSideButtonsSwitchPagesAndTheCaptionIsTovi) {
  Open();
  EXPECT_EQ(window().windowTitle(), "Tovi");
  EXPECT_EQ(window().current_page(), gui::Page::kMonitor);
  // The window opens on the monitor page, so that page comes last: each click then has to change
  // the page, and none can pass by staying where it was.
  const gui::Page pages[] = {gui::Page::kBasic,        gui::Page::kMail, gui::Page::kWorkshop,
                             gui::Page::kRegistration, gui::Page::kWeb,  gui::Page::kMonitor};
  for (gui::Page page : pages) {
    window().page_button(page)->click();
    EXPECT_EQ(window().current_page(), page);
    EXPECT_TRUE(window().page_button(page)->isChecked());
  }
  EXPECT_EQ(window().page_button(gui::Page::kRegistration)->text(),
            QString::fromUtf8("スクリプト登録"));
}

TEST_F(MainWindowTest, ASecondInstanceSaysSoAndLeavesTheFirstAlone) {
  Open();
  // Built on the same program folder as the running window, which is what makes it a second
  // instance.
  gui::WindowRuntime second(ProgramFolder(home()), RealPlatformParts());
  answers.Then(ModalAnswerer::Click("OK"));
  EXPECT_EQ(second.Start(), std::optional<int>(1));
  ASSERT_EQ(answers.texts.size(), 1u);
  EXPECT_EQ(answers.texts[0], QString::fromUtf8("すでにToviが起動されています"));
  EXPECT_TRUE(second.Shutdown());  // saves nothing: the first instance owns the file
  EXPECT_FALSE(window().closed());
}

TEST_F(MainWindowTest, ThePlacementIsRememberedWhenTheOptionIsOn) {
  Open();
  settings().SetBool("ウインドウの位置と大きさを記憶する", true);
  window().resize(700, 560);
  window().close();
  ASSERT_TRUE(runtime->Shutdown());
  EXPECT_EQ(ConfigGet("FormWidth"), "700");
  EXPECT_EQ(ConfigGet("FormHeight"), "560");
  EXPECT_EQ(ConfigGet("FormWindowState"), "0");
  // The first runtime is destroyed before the second Open, so the size checked below has to come
  // from the saved values and not from the old window.
  runtime.reset();
  Open();
  EXPECT_EQ(window().width(), 700);
  EXPECT_EQ(window().height(), 560);
}

TEST_F(MainWindowTest, MinimisingWithoutATrayMinimisesAndTheMonitorSaysSoOnce) {
  Open();
  ASSERT_FALSE(window().tray().available());  // the offscreen platform has no tray
  settings().SetBool("終了ボタンでタスクトレイに入れる", true);
  // The second round is the real check: a message given at each minimising would make the count
  // below 2 instead of 1.
  for (int i = 0; i < 2; ++i) {
    window().showMinimized();
    PumpUntil([] { return false; }, 0);
    QApplication::processEvents();
    window().showNormal();
  }
  int told = 0;
  for (const auto& line : tovi().monitor().lines()) {
    // Monitor lines are held in Shift_JIS, so each is converted before it is compared with the
    // UTF-8 literal.
    if (SjisToUtf8(line.text).find("タスクトレイがない") != std::string::npos) ++told;
  }
  EXPECT_EQ(told, 1);
}

TEST_F(MainWindowTest, SameAsReceiveCopiesTheReceiveSettingsWithItsMessage) {
  Open();
  settings().SetText("POPサーバー", "pop.example.jp");
  settings().SetText("POPアカウント", "taro");
  settings().SetText("POPパスワード", "pw");
  settings().SetBool("SendBeforeRead", true);
  window().ShowSettings();
  answers.Then(ModalAnswerer::Click("OK"));
  Find<QCheckBox>("same_as_receive")->click();
  ASSERT_EQ(answers.texts.size(), 1u);
  EXPECT_EQ(answers.texts[0], QString::fromUtf8("受信設定の内容をコピーしました"));
  EXPECT_EQ(Find<QLineEdit>("SendBeforeReadPopServer")->text(), "pop.example.jp");
  EXPECT_EQ(Find<QLineEdit>("SendBeforeReadUser")->text(), "taro");
  EXPECT_EQ(settings().GetText("SendBeforeReadPass"), "pw");
  // The password reaches the store, but its field stays empty rather than showing it.
  EXPECT_TRUE(Find<QLineEdit>("SendBeforeReadPass")->text().isEmpty());
  // The check box works like a button: it clears itself once the copy is done.
  EXPECT_FALSE(Find<QCheckBox>("same_as_receive")->isChecked());
}

TEST_F(MainWindowTest, TheFactoryResetAsksFirstAndThePagesShowItsValues) {
  Open();
  window().EnterDebugMode();
  settings().SetText("POPサーバー", "pop.example.jp");
  window().ShowSettings();
  // Cancel comes first, while the server name is still set, so an unchanged field proves that
  // nothing was reset.
  answers.Then(ModalAnswerer::Click(QString::fromUtf8("キャンセル")));
  Find<QPushButton>("reset_for_upload")->click();
  EXPECT_EQ(Find<QLineEdit>("POPサーバー")->text(), "pop.example.jp");
  answers.Then(ModalAnswerer::Click("OK"));
  Find<QPushButton>("reset_for_upload")->click();
  EXPECT_TRUE(Find<QLineEdit>("POPサーバー")->text().isEmpty());
  // A comma, not an empty field: the reset restores default values rather than blanking
  // everything.
  EXPECT_EQ(Find<QLineEdit>("Tovi起動文字")->text(), ",");
  ASSERT_EQ(answers.texts.size(), 2u);
  EXPECT_TRUE(answers.texts[0].startsWith(QString::fromUtf8("アップロード用にすべての設定を")));
}

}  // namespace
}  // namespace tovi
