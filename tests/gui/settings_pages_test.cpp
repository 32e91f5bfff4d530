// The two settings pages: every kind of control edits its setting at once and the saved file
// holds it as `tovi config set` would; the pages' visibility rules and exclusions; the keys.

#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest/QTest>

#include "gui/basic_settings_page.h"
#include "gui/mail_settings_page.h"
#include "gui/setting_binder.h"
#include "window_fixture.h"

namespace tovi {
namespace {

using testing::Sj;

// Drives the basic and mail settings pages through their widgets and compares the live settings
// store after an edit, and in the first test also the saved file, read by a separate `tovi config
// get` process. A setting's control has the setting's key as its object name, so one string leads
// to both. Stored text is Shift-JIS while widgets hold Unicode, hence the conversions. SetUp opens
// the runtime without showing the window, so visibility is asked relative to a parent. Where a
// message box is expected, its answer is queued before the action that opens it.
class SettingsPagesTest : public ::testing::Test, public testing::WindowFixture {
 protected:
  void SetUp() override { Open(); }
};

// One row of the control table. The edit receives the fixture as an argument because a lambda in
// the table captures nothing and needs Find to reach its widget.
struct ControlCase {
  const char* key;
  std::function<void(testing::WindowFixture&)> edit;
  // For the password row this is the mask "(set)", so the loop compares the stored password with
  // its own literal instead.
  const char* live;  // the live value as `config get` prints it (UTF-8)
};

TEST_F(SettingsPagesTest, EveryKindOfControlEditsItsSettingAndTheSavedFile) {
  // The lambdas take `auto&`, which makes `f` a dependent type; calling its member template
  // therefore needs the `template` keyword.
  const ControlCase cases[] = {
      {"重要なメールとして送信する",
       [](auto& f) { f.template Find<QCheckBox>("重要なメールとして送信する")->click(); }, "true"},
      {"連続送信時のディレイ",
       [](auto& f) { f.template Find<QSpinBox>("連続送信時のディレイ")->setValue(25); }, "25"},
      {"発信者の名前",
       [](auto& f) {
         QLineEdit* field = f.template Find<QLineEdit>("発信者の名前");
         field->clear();
         // Japanese arrives as the input method commits it.
         QInputMethodEvent typed;
         typed.setCommitString(QString::fromUtf8("山田 太郎"));
         // sendEvent delivers the event before it returns, so the committed name is in the field
         // when the loop reads the setting.
         QApplication::sendEvent(field, &typed);
       },
       "山田 太郎"},
      {"POP-Security",
       [](auto& f) { f.template Find<QComboBox>("POP-Security")->setCurrentText("tls"); }, "tls"},
      {"携帯電話の会社",
       [](auto& f) { f.template Find<QComboBox>("携帯電話の会社")->setCurrentText("AU"); }, "AU"},
      {"AllowedCommandSenders",
       [](auto& f) {
         // The empty line between the two addresses must not become an entry: three typed lines
         // give a list of two.
         f.template Find<QPlainTextEdit>("AllowedCommandSenders")
             ->setPlainText("boss@example.jp\n\nwife@example.jp");
       },
       "boss@example.jp\nwife@example.jp"},
      {"POPパスワード",
       [](auto& f) {
         QLineEdit* field = f.template Find<QLineEdit>("POPパスワード");
         QTest::keyClicks(field, "s3cret");
         // Return ends the entry. After it the field is expected to be empty again, with the
         // password in the store.
         QTest::keyClick(field, Qt::Key_Return);
       },
       "(set)"},
  };
  for (const auto& control : cases) {
    control.edit(*this);
    SCOPED_TRACE(control.key);
    // Both sides are `const char*`, so one is wrapped in a std::string to compare the characters
    // rather than the pointers.
    if (std::string(control.key) == "POPパスワード") {
      EXPECT_EQ(settings().GetText(control.key), "s3cret");
      // The field never shows the password: it is emptied and says that one is set.
      QLineEdit* field = Find<QLineEdit>("POPパスワード");
      EXPECT_TRUE(field->text().isEmpty());
      EXPECT_EQ(field->placeholderText(), gui::PasswordHint(true));
      EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    } else if (std::string(control.key) == "AllowedCommandSenders") {
      EXPECT_EQ(settings().GetLines(control.key),
                (std::vector<std::string>{"boss@example.jp", "wife@example.jp"}));
    } else if (std::string(control.live) == "true") {
      EXPECT_TRUE(settings().GetBool(control.key));
    } else {
      // The store holds Shift-JIS and the table UTF-8; without the conversion the Japanese name
      // would differ byte for byte.
      EXPECT_EQ(SjisToUtf8(settings().GetText(control.key)), control.live);
    }
  }
  // The carrier's choice also set its size, as the core decides.
  EXPECT_EQ(settings().GetText("最大文字数"), "1840");

  // `config get` runs as another process and sees only what is on disk, so the window is closed
  // and the runtime shut down before the file is read.
  window().close();
  ASSERT_TRUE(window().closed());
  ASSERT_TRUE(runtime->Shutdown());
  for (const auto& control : cases) {
    EXPECT_EQ(ConfigGet(control.key), control.live) << control.key;
  }
  EXPECT_EQ(ConfigGet("最大文字数"), "1840");
}

TEST_F(SettingsPagesTest, PasswordsAreNeverShownAndAnEmptyEntryKeepsTheStoredOne) {
  // Written straight to the store, past the field, so the settings are shown again before the
  // placeholder is read.
  settings().SetText("SMTP-AuthPass", "kept");
  window().ShowSettings();
  QLineEdit* field = Find<QLineEdit>("SMTP-AuthPass");
  EXPECT_TRUE(field->text().isEmpty());
  EXPECT_EQ(field->placeholderText(), gui::PasswordHint(true));
  field->setFocus();
  // Return on an empty field means "no change", not "clear the password": "kept" has to survive
  // it.
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(settings().GetText("SMTP-AuthPass"), "kept");
  // Nothing was stored under this key, so its hint is the one for an unset password.
  EXPECT_EQ(Find<QLineEdit>("制御用パスワード")->placeholderText(), gui::PasswordHint(false));
}

// A rule of a page: switching `key`'s box shows or hides `shown` (object name).
struct VisibilityCase {
  // Opened before the box is used: a control on a page that is not current counts as hidden
  // whatever its box says.
  gui::Page page;
  const char* key;
  const char* shown;
};

TEST_F(SettingsPagesTest, ControlsAppearWithTheOptionThatTheyBelongTo) {
  const VisibilityCase cases[] = {
      {gui::Page::kMail, "改行コードを削除する", "改行文字"},
      {gui::Page::kMail, "スクリプト名の表示文字数を制限する", "カクリプト名記入時の文字数制限"},
      {gui::Page::kBasic, "SendBeforeRead", "SendBeforeReadPopServer"},
      {gui::Page::kBasic, "MultiRegForMailCmd", "identity_2"},
  };
  for (const auto& rule : cases) {
    SCOPED_TRACE(rule.key);
    window().ShowPage(rule.page);
    QCheckBox* box = Find<QCheckBox>(rule.key);
    QWidget* control = Find<QWidget>(rule.shown);
    // isVisibleTo asks whether the control would be visible if its window were, which works
    // although this fixture does not show the window. isVisible() would be false throughout.
    auto visible = [&] { return control->isVisibleTo(control->window()); };
    // Brings the box to the off state first, so the off, on, off sequence below does not depend on
    // the setting's default.
    if (box->isChecked()) box->click();
    EXPECT_FALSE(visible());
    box->click();
    EXPECT_TRUE(settings().GetBool(rule.key));
    EXPECT_TRUE(visible());
    box->click();
    EXPECT_FALSE(visible());
  }
}

TEST_F(SettingsPagesTest, SwitchingIdentitiesOffReturnsToTheFirstIdentity) {
  window().ShowPage(gui::Page::kBasic);
  QCheckBox* several = Find<QCheckBox>("MultiRegForMailCmd");
  if (!several->isChecked()) several->click();
  // Selects the third identity, so that switching the option off has to move away from a selected
  // identity other than the first.
  Find<QPushButton>("identity_3")->click();
  QLineEdit* third = Find<QLineEdit>("メール発信時のメールアドレス3");
  EXPECT_TRUE(third->isVisibleTo(&window()));
  several->click();
  EXPECT_FALSE(third->isVisibleTo(&window()));
  // The first identity's keys carry no number, unlike the "3" of the third's.
  EXPECT_TRUE(Find<QLineEdit>("メール発信時のメールアドレス")->isVisibleTo(&window()));
}

TEST_F(SettingsPagesTest, FullStopDeletionAndPunctuationConversionExcludeEachOther) {
  window().ShowPage(gui::Page::kMail);
  QCheckBox* full_stop = Find<QCheckBox>("句読点の「。」は削除する");
  QCheckBox* conversion = Find<QCheckBox>("句読点変換");
  // Exactly one box is checked after a click. Starting with both off, the four clicks give full
  // stop, conversion, full stop, conversion, and the box not clicked is switched off along with
  // its stored setting.
  for (QCheckBox* clicked : {full_stop, conversion, full_stop, conversion}) {
    clicked->click();
    EXPECT_NE(full_stop->isChecked(), conversion->isChecked());
    EXPECT_EQ(settings().GetBool("句読点の「。」は削除する"), full_stop->isChecked());
    EXPECT_EQ(settings().GetBool("句読点変換"), conversion->isChecked());
  }
}

TEST_F(SettingsPagesTest, TheJPhoneGroupShowsOnlyForJPhone) {
  window().ShowPage(gui::Page::kMail);
  QComboBox* carrier = Find<QComboBox>("携帯電話の会社");
  QCheckBox* optimise = Find<QCheckBox>("J-PHONE用に最適化");
  // Selecting by text also raises the combo box's change signal, so the group's visibility follows
  // at once.
  carrier->setCurrentText("J-PHONE");
  EXPECT_TRUE(optimise->isVisibleTo(&window()));
  carrier->setCurrentText("TUKA");
  EXPECT_FALSE(optimise->isVisibleTo(&window()));
}

TEST_F(SettingsPagesTest, TheRepeatedStringListAddsRefusesAndRemoves) {
  window().ShowPage(gui::Page::kMail);
  auto& page = window().mail_page();
  // The list may already hold entries, so the checks count from here instead of from zero.
  const int before = page.repeated_list()->count();
  page.repeated_field()->setText("@@");
  Find<QPushButton>("repeated_add")->click();
  EXPECT_EQ(page.repeated_list()->count(), before + 1);
  EXPECT_TRUE(page.repeated_field()->text().isEmpty());
  // The same text again is refused with its alert box.
  answers.Then(testing::ModalAnswerer::Click("OK"));
  page.repeated_field()->setText("@@");
  Find<QPushButton>("repeated_add")->click();
  // Fatal, because the next line indexes the first text.
  ASSERT_EQ(answers.texts.size(), 1u);
  EXPECT_EQ(answers.texts[0], QString::fromUtf8("同じ文字がすでに登録されています"));
  EXPECT_EQ(page.repeated_list()->count(), before + 1);
  // Removal works on the selected row. Row 0 exists because an entry was just added; which text
  // goes does not matter, as only the count is compared.
  page.repeated_list()->setCurrentRow(0);
  Find<QPushButton>("repeated_remove")->click();
  EXPECT_EQ(page.repeated_list()->count(), before);
}

TEST_F(SettingsPagesTest, DeleteModeCannotChangeWhileTheRelayPolls) {
  QCheckBox* delete_mode = Find<QCheckBox>("メールの削除");
  const bool before = delete_mode->isChecked();
  // 600000 ms is ten minutes, so the timer counts as enabled without firing during the test.
  tovi().receive_timer().SetInterval(Milliseconds(600000));
  tovi().receive_timer().SetEnabled(true);
  answers.Then(testing::ModalAnswerer::Click("OK"));
  // The click toggles the box first; the refusal has to put it back, which is why its state is
  // compared with the one before.
  delete_mode->click();
  EXPECT_EQ(delete_mode->isChecked(), before);
  ASSERT_EQ(answers.texts.size(), 1u);
  EXPECT_EQ(answers.texts[0], QString::fromUtf8("Tovi動作中は変更できません"));
  // Leaves no enabled timer behind for the fixture's teardown.
  tovi().receive_timer().SetEnabled(false);
}

TEST_F(SettingsPagesTest, TheChordEntersDebugModeAndKeysOfMissingPagesDoNothing) {
  window().activateWindow();
  QWidget* debug_box = Find<QCheckBox>("メールを送信しない");
  EXPECT_FALSE(debug_box->isVisibleTo(&window()));
  window().ShowPage(gui::Page::kBasic);
  // Neither key may leave the basic page. The check compares the current page, which ShowPage set
  // just above.
  QTest::keyClick(&window(), Qt::Key_F6);
  QTest::keyClick(&window(), Qt::Key_F2);
  EXPECT_EQ(window().current_page(), gui::Page::kBasic);
  // Called directly here to test its effects; the next test presses the keys that lead to it.
  window().EnterDebugMode();
  EXPECT_EQ(window().windowTitle(), "Tovi - DEBUG MODE");
  EXPECT_TRUE(debug_box->isVisibleTo(&window()));
  EXPECT_TRUE(Find<QPushButton>("reset_for_upload")->isVisibleTo(&window()));
}

TEST_F(SettingsPagesTest, TheChordIsAnyKeyWithShiftControlAndAlt) {
  window().show();
  window().activateWindow();
  QApplication::setActiveWindow(&window());
  // The chord goes to an input rather than to the window, so it must be recognised while a field
  // has the focus.
  QTest::keyClick(Find<QLineEdit>("POPサーバー"), Qt::Key_A,
                  Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  EXPECT_TRUE(window().debug_mode());
  EXPECT_EQ(window().windowTitle(), "Tovi - DEBUG MODE");
}

}  // namespace
}  // namespace tovi
