// The dialogs of the settings pages and the core's modal boxes: the forced-deletion rules
// into their file and back, the numbering dialog's closing rule, a question answered.

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include "gui/address_numbering_dialog.h"
#include "gui/forced_deletion_dialog.h"
#include "gui/forced_deletion_rule_dialog.h"
#include "gui/mail_settings_page.h"
#include "gui/qt_ui.h"
#include "support/temp_dir.h"
#include "window_fixture.h"

namespace tovi {
namespace {

using testing::ModalAnswerer;

// Drives the dialogs and message boxes through scripted answers. A test queues its answers before
// the call that opens a modal window, since that call comes back only once the window is closed,
// and the answers are used in the order queued. Afterwards the test compares the recorded titles
// and texts, and then the settings, the list or the rule file, with what the answers should have
// led to. The helper for the rule editor serves both adding and changing a rule.
class DialogsTest : public ::testing::Test, public testing::WindowFixture {
 protected:
  void SetUp() override { Open(); }

  // An answer for the rule editor: fills it and presses OK.
  static ModalAnswerer::Answer FillRule(int field, const char* condition, const char* memo) {
    // The lambda keeps the pointers, not copies of the text, and runs only when the editor shows,
    // so the strings must live until then, as literals do.
    return [=](QWidget* modal) {
      auto* editor = dynamic_cast<gui::ForcedDeletionRuleDialog*>(modal);
      ASSERT_NE(editor, nullptr);
      editor->field_choice(field)->setChecked(true);
      editor->condition_field()->setText(QString::fromUtf8(condition));
      editor->memo_field()->setText(QString::fromUtf8(memo));
      ModalAnswerer::Click("OK")(modal);
    };
  }
};

TEST_F(DialogsTest, ForcedDeletionRulesAddDeleteAndReachTheirFile) {
  gui::ForcedDeletionDialog dialog(runtime->relay().forced_deletion(), runtime->ui(), &window());
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("強制的に削除するメールの設定"));
  QTreeWidget* list = dialog.rule_list();
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);

  // An empty condition is refused and the editor stays open until it is given one.
  answers.Then([](QWidget* modal) {
    ModalAnswerer::Click("OK")(modal);  // returns once the refusal's box was answered
    EXPECT_TRUE(modal->isVisible());
    ModalAnswerer::Dismiss(modal);
  });
  // Used up while the first answer is still running: its click on OK opens the refusal's box, and
  // this closes that box.
  answers.Then(ModalAnswerer::Click("OK"));  // "条件に使用される文字を入力してください"
  dialog.Add();
  EXPECT_EQ(list->topLevelItemCount(), 0);
  // Guards the back() below, which must not be called on an empty list.
  ASSERT_FALSE(answers.texts.empty());
  EXPECT_EQ(answers.texts.back(), QString::fromUtf8("条件に使用される文字を入力してください"));

  // The number picks the field to be searched: 1 shows up in the list as "件名" and 2 as "差出人".
  answers.Then(FillRule(1, "未承諾広告", "広告"));
  dialog.Add();
  answers.Then(FillRule(0, "@spam.example", ""));
  dialog.Add();
  answers.Then(FillRule(2, "迷惑", "差出人で"));
  dialog.Add();
  // Rows keep the order of adding, so row 0 is the first rule and row 2 the third.
  ASSERT_EQ(list->topLevelItemCount(), 3);
  EXPECT_EQ(list->topLevelItem(0)->text(0), QString::fromUtf8("件名"));
  EXPECT_EQ(list->topLevelItem(2)->text(0), QString::fromUtf8("差出人"));

  // Two rows selected, deleted after the question.
  list->topLevelItem(0)->setSelected(true);
  // The rows are not neighbours: once row 0 is gone, the third rule has moved to row 1. Only the
  // middle rule may be left.
  list->topLevelItem(2)->setSelected(true);
  answers.Then(ModalAnswerer::Click("OK"));
  dialog.Delete();
  EXPECT_EQ(answers.texts.back(), QString::fromUtf8("削除してよろしいですか？"));
  ASSERT_EQ(list->topLevelItemCount(), 1);
  EXPECT_EQ(list->topLevelItem(0)->text(1), "@spam.example");

  // "プロパティ" edits the selected row in place.
  list->topLevelItem(0)->setSelected(true);
  // The editor's fields are overwritten, so the row must show the new condition in the old one's
  // place.
  answers.Then(FillRule(0, "@junk.example", "changed"));
  dialog.Properties();
  EXPECT_EQ(list->topLevelItem(0)->text(1), "@junk.example");

  // The file is read after the runtime has shut down, so the checks see what the program leaves
  // behind.
  window().close();
  ASSERT_TRUE(runtime->Shutdown());
  // The file is in Shift_JIS and is converted, so that it can be searched for the literals of this
  // source.
  const std::string file = SjisToUtf8(testing::ReadFile(home() / "Form" / "DelList.FRM"));
  EXPECT_NE(file.find("@junk.example"), std::string::npos) << file;
  EXPECT_NE(file.find("changed"), std::string::npos);
  // Both deleted rules must be gone from the file as well as from the list.
  EXPECT_EQ(file.find("未承諾広告"), std::string::npos);
  EXPECT_EQ(file.find("迷惑"), std::string::npos);
  EXPECT_TRUE(answers.all_answered());
}

TEST_F(DialogsTest, TheNumberingDialogSwitchesNumberingOffWithoutADomain) {
  // Switched on first, so that finding it off below proves a change.
  settings().SetBool("送信Noを送信者のメールアドレスに割り込ませる", true);
  answers.Then(ModalAnswerer::Click("OK"));  // the dialog, closed with OK and no domain
  answers.Then(ModalAnswerer::Click("OK"));  // the message that switched numbering off
  window().mail_page().OpenNumberingDialog();
  // Two windows were answered but one text was recorded: the numbering dialog adds none, the
  // message box does.
  ASSERT_EQ(answers.texts.size(), 1u);
  EXPECT_TRUE(answers.texts[0].startsWith(QString::fromUtf8("ドメイン名を指定する必要があります")));
  EXPECT_FALSE(settings().GetBool("送信Noを送信者のメールアドレスに割り込ませる"));

  // With a domain the option is switched on, and the example shows the numbered address.
  answers.Then([](QWidget* modal) {
    auto* dialog = dynamic_cast<gui::AddressNumberingDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    QLineEdit* domain = dialog->findChild<QLineEdit*>(QString::fromUtf8("ドメイン名"));
    domain->setText("relay.example");
    // Qt sends textEdited only for typing, not for setText, so the signal is sent by hand to reach
    // whatever follows the user's edits.
    emit domain->textEdited(domain->text());
    EXPECT_TRUE(dialog->example()->toPlainText().contains("@relay.example"));
    ModalAnswerer::Click("OK")(modal);
  });
  window().mail_page().OpenNumberingDialog();
  EXPECT_TRUE(settings().GetBool("送信Noを送信者のメールアドレスに割り込ませる"));
  EXPECT_EQ(settings().GetText("ドメイン名"), "relay.example");
  // Still the one message from the first half: with a domain, OK closes the dialog without a box.
  EXPECT_EQ(answers.texts.size(), 1u);
}

TEST_F(DialogsTest, CancelInTheNumberingDialogPutsTheValuesBack) {
  settings().SetText("ドメイン名", "kept.example");
  // Changes the domain and the start number before cancelling, so that there is something to put
  // back.
  answers.Then([](QWidget* modal) {
    modal->findChild<QLineEdit*>(QString::fromUtf8("ドメイン名"))->setText("");
    emit modal->findChild<QLineEdit*>(QString::fromUtf8("ドメイン名"))->textEdited("");
    modal->findChild<QRadioButton*>(QString::fromUtf8("送信開始番号0"))->click();
    ModalAnswerer::Click(QString::fromUtf8("キャンセル"))(modal);
  });
  window().mail_page().OpenNumberingDialog();
  EXPECT_EQ(settings().GetText("ドメイン名"), "kept.example");
  EXPECT_FALSE(settings().GetBool("送信開始番号0"));
  // The test never sets this option. An empty domain closed with OK would have switched it off;
  // Cancel must leave it on.
  EXPECT_TRUE(settings().GetBool("送信Noを送信者のメールアドレスに割り込ませる"));
}

TEST_F(DialogsTest, AQuestionBecomesAModalBoxWithItsCaptionAndButtons) {
  // The text holds a bare carriage return, which the box must show as a line break. The headless
  // answer is Cancel, so neither of the answers expected below can come from it.
  const Question question{.title = testing::Sj("確認"),
                          .text = testing::Sj("一行目\r二行目"),
                          .choices = {Choice::kYes, Choice::kNo, Choice::kCancel},
                          .headless_answer = Choice::kCancel};
  answers.Then(ModalAnswerer::Click(QString::fromUtf8("いいえ")));
  EXPECT_EQ(runtime->ui().Ask(question), Choice::kNo);
  answers.Then(ModalAnswerer::Click(QString::fromUtf8("はい")));
  EXPECT_EQ(runtime->ui().Ask(question), Choice::kYes);
  ASSERT_EQ(answers.titles.size(), 2u);
  EXPECT_EQ(answers.titles[0], QString::fromUtf8("確認"));
  EXPECT_EQ(answers.texts[0], QString::fromUtf8("一行目\n二行目"));

  answers.Then(ModalAnswerer::Click("OK"));
  runtime->ui().ShowError(testing::Sj("エラーです"));
  EXPECT_EQ(answers.titles.back(), "Tovi");
  EXPECT_EQ(answers.texts.back(), QString::fromUtf8("エラーです"));

  // The box has a single line edit, so it can be found without a name.
  answers.Then([](QWidget* modal) {
    modal->findChild<QLineEdit*>()->setText(QString::fromUtf8("入力"));
    ModalAnswerer::Click("OK")(modal);
  });
  EXPECT_EQ(runtime->ui().InputBox("", testing::Sj("名前"), "x"), testing::Sj("入力"));
  answers.Then(ModalAnswerer::Dismiss);
  // A dismissed box gives back the default it was called with, not an empty text.
  EXPECT_EQ(runtime->ui().InputBox("", testing::Sj("名前"), "x"), "x");
}

TEST_F(DialogsTest, TheProgressWindowShowsItsTextAndBarUntilClosed) {
  // Queues no answer, because this window does not hold up the caller.
  runtime->ui().ShowProgress(testing::Sj("ダウンロード中"), 2, 5);
  auto* progress = window().findChild<QProgressDialog*>();
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->labelText(), QString::fromUtf8("ダウンロード中"));
  EXPECT_EQ(progress->maximum(), 5);
  EXPECT_EQ(progress->value(), 2);
  runtime->ui().ShowProgress(testing::Sj("ダウンロード中"), 4, 5);
  // Read through the pointer found earlier: the second call must update the same window, not open
  // another.
  EXPECT_EQ(progress->value(), 4);
  runtime->ui().CloseProgress();
  // The old pointer is not used again; a new search must find nothing as soon as the close
  // returns.
  EXPECT_EQ(window().findChild<QProgressDialog*>(), nullptr);
}

TEST_F(DialogsTest, AnAlertOfTheMonitorIsAModalErrorBox) {
  // Queued first, since the box is already answered by the time AddText returns.
  answers.Then(ModalAnswerer::Click("OK"));
  tovi().monitor().AddText(testing::Sj("警告の内容"), true, NaviColour::kErr);
  ASSERT_EQ(answers.texts.size(), 1u);
  EXPECT_EQ(answers.texts[0], QString::fromUtf8("警告の内容"));
}

}  // namespace
}  // namespace tovi
