// The workshop's editor aids as a person uses them: the template loaded and edited, the labels
// of the debug panel dropped onto the editor, a mail dropped on the window, a typed sender
// split, and the script icon list.

#include "gui/workshop_aids.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QRadioButton>
#include <QTextBlock>
#include <QtTest/QTest>

#include "gui/help_window.h"
#include "gui/main_window.h"
#include "gui/script_workshop_page.h"
#include "gui/snippet_label.h"
#include "support/temp_dir.h"
#include "window_fixture.h"

namespace tovi {
namespace {

using testing::ModalAnswerer;
using testing::ReadFile;
using testing::Sj;
using testing::WriteFile;

// Plays a person at the script workshop: drops are sent as Qt events, keys are typed and message
// boxes answered from a queue, and the results are read from the editor, the inputs and the files
// on disk. Files hold Shift-JIS with CRLF line ends while the editor holds Unicode with LF, so
// both forms appear in the expected texts. SetUp opens the window shown and active on the workshop
// page, since several checks depend on focus. Text and SnippetData make the payload of a drop, and
// DropOn consumes it.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// A drop from outside the program (no source widget), as a mail program's.
void DropOn(QWidget* widget, QMimeData* data) {
  const QPointF centre = QRectF(widget->rect()).center();
  // The enter event comes first, as in a real drag, giving the widget its chance to accept the
  // data before the drop.
  QDragEnterEvent enter(centre.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &enter);
  QDropEvent drop(centre, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &drop);
  // The events only borrow the data and sendEvent has returned from both, so it is freed here.
  // Callers hand over a heap object and must not use it afterwards.
  delete data;
}

// The caller owns the result; the tests pass it straight to DropOn, which deletes it.
QMimeData* Text(const char* utf8) {
  auto* data = new QMimeData;
  data->setText(U(utf8));
  return data;
}

class WorkshopAidsTest : public ::testing::Test, public testing::WindowFixture {
 protected:
  void SetUp() override { OpenOn(gui::Page::kWorkshop); }
  gui::ScriptWorkshopPage& page() { return window().workshop_page(); }
  gui::WorkshopAids& aids() { return page().aids(); }
  std::filesystem::path template_file() { return ProgramFolder(home()).template_file(); }
  // A text edit is a scroll area whose mouse and drop events arrive at its viewport, so drops are
  // aimed there and not at the editor.
  QWidget* editor_viewport() { return page().editor()->viewport(); }
};

TEST_F(WorkshopAidsTest, LoadAsksBeforeTheTemplateReplacesTheScript) {
  WriteFile(template_file(), Sj("begin\r\n  Title('雛形');\r\nend.\r\n"));
  page().editor()->setPlainText("my script");
  // The box is modal: the click below does not return until it is answered, so the answer has to
  // be waiting. Cancelling must leave the script alone.
  answers.Then(ModalAnswerer::Click(U("キャンセル")));
  Find<QPushButton>("load_template")->click();
  EXPECT_EQ(page().editor()->toPlainText(), "my script");
  answers.Then(ModalAnswerer::Click("OK"));
  Find<QPushButton>("load_template")->click();
  ASSERT_EQ(answers.texts.size(), 2u);
  EXPECT_EQ(answers.texts[1],
            U("KPXテンプレートを読み込みます\n現在編集中のスクリプトは消去されます"
              "がよろしいですか？"));
  // The same template as in the file, converted from Shift-JIS and with each CRLF turned into LF.
  EXPECT_EQ(page().editor()->toPlainText(), U("begin\n  Title('雛形');\nend.\n"));
  EXPECT_EQ(answers.unexpected, 0);
}

TEST_F(WorkshopAidsTest, TheEditDialogWritesTheTemplateOnOkOnly) {
  WriteFile(template_file(), Sj("// 古い\r\nbegin\r\nend.\r\n"));
  // A size set on the main editor beforehand, so the dialog can be checked for taking it over.
  QFont font = page().editor()->font();
  font.setPointSize(14);
  page().editor()->setFont(font);
  QString shown;
  int font_size = 0;
  // Runs inside the click on "edit_template", while the dialog is open. The captured locals are
  // therefore filled when that click returns.
  answers.Then([&](QWidget* modal) {
    auto* dialog = dynamic_cast<gui::TemplateEditDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), U("テンプレート編集"));
    shown = dialog->editor()->toPlainText();
    // "KPX" and "PPA" open their help books over the dialog.
    for (auto [name, book] :
         {std::pair{"help_kpx", HelpBook::kLibrary}, std::pair{"help_ppa", HelpBook::kLanguage}}) {
      dialog->findChild<QPushButton*>(name)->click();
      // Looked up again after each button, since the second may reuse the help window or open
      // another. What counts is the book that it shows.
      auto* help = dialog->findChild<gui::HelpWindow*>();
      ASSERT_NE(help, nullptr) << name;
      EXPECT_EQ(help->book(), book) << name;
    }
    // An edit made before cancelling; without it, the unchanged file below would prove nothing.
    dialog->editor()->setPlainText("changed but cancelled");
    ModalAnswerer::Click(U("ｷｬﾝｾﾙ"))(modal);
  });
  Find<QPushButton>("edit_template")->click();
  EXPECT_EQ(shown, U("// 古い\nbegin\nend.\n"));
  // Compared as raw Shift-JIS bytes with CRLF, so even a rewrite with other line ends would be
  // noticed.
  EXPECT_EQ(ReadFile(template_file()), Sj("// 古い\r\nbegin\r\nend.\r\n"));

  answers.Then([&](QWidget* modal) {
    auto* dialog = dynamic_cast<gui::TemplateEditDialog*>(modal);
    font_size = dialog->editor()->font().pointSize();
    dialog->editor()->setPlainText(U("// 新しい\nbegin\n  Category('汎用');\nend.\n"));
    ModalAnswerer::Click("OK")(modal);
  });
  aids().EditTemplate();
  EXPECT_EQ(font_size, 14);
  // On OK the editor's LF line ends are written as CRLF and its text as Shift-JIS.
  EXPECT_EQ(ReadFile(template_file()), Sj("// 新しい\r\nbegin\r\n  Category('汎用');\r\nend.\r\n"));
  // The next load gives the edited template.
  answers.Then(ModalAnswerer::Click("OK"));
  // Loading reads the file again, which closes the circle from dialog to file to editor.
  aids().LoadTemplate();
  EXPECT_EQ(page().editor()->toPlainText(), U("// 新しい\nbegin\n  Category('汎用');\nend.\n"));
  EXPECT_EQ(answers.unexpected, 0);
}

TEST_F(WorkshopAidsTest, EachLabelDroppedOnTheEditorInsertsItsLineAtTheCaret) {
  page().sender_address_field()->setText("shop@example.jp");
  page().sender_name_field()->setText(U("鈴木一郎"));
  page().subject_field()->setText(U("会議の件"));
  page().url_field()->setPlainText("http://example.jp/news/");
  page().title_field()->setPlainText(U("今日のニュース"));
  // The first word is the command and the next its argument: "NEWS sports" gives MenuCheck('NEWS')
  // and MenuArg(1)='sports'.
  page().menu_field()->setText("NEWS sports");
  aids().category_selector()->setCurrentText(U("スポーツ"));
  struct Case {
    SnippetKind kind;
    const char* inserted;
  };
  // The expected text for each kind, built from the inputs above. The option line has fixed sample
  // text and uses no input.
  const Case kCases[] = {
      {SnippetKind::kMailAddress, "  if Pos('shop@example.jp',MailAddress)=0 then exit;\n"},
      {SnippetKind::kSenderName, "  if Pos('鈴木一郎',PersonName)=0 then exit;\n"},
      {SnippetKind::kSubject, "  if Pos('会議の件',MailSubject)=0 then exit;\n"},
      {SnippetKind::kWebAddress, "  if Pos('http://example.jp/news/',WebURL)=0 then exit;\n"},
      {SnippetKind::kWebTitle, "  if Pos('今日のニュース',WebTitle)=0 then exit;\n"},
      {SnippetKind::kMenuCommand,
       "  if MenuCheck('NEWS')=false then exit;\n  if MenuArg(1)='sports' then ... \n"},
      {SnippetKind::kKpxOption, "  SetKPXOption('オプション1,オプション2,...')\n"},
      {SnippetKind::kCategory, "  Category('スポーツ');\n"},
  };
  for (const Case& c : kCases) {
    // Every label is on the page, with its caption.
    auto* label =
        page().findChild<gui::SnippetLabel*>(QString("snippet_%1").arg(static_cast<int>(c.kind)));
    ASSERT_NE(label, nullptr) << static_cast<int>(c.kind);
    page().ShowSubPage(gui::ScriptWorkshopPage::kScript);
    // Reset for each label, so that a snippet from the previous pass is not in the result.
    page().editor()->setPlainText("begin\nend.");
    // The caret in the middle of the last line: the snippet goes in before that line.
    QTextCursor caret(page().editor()->document()->findBlockByNumber(1));
    // Block 1 is "end."; one step right puts the caret after its "e". Inserting at the caret
    // itself would split the word, while the expected text keeps "end." whole below the snippet.
    caret.movePosition(QTextCursor::Right);
    page().editor()->setTextCursor(caret);
    // Takes the focus away from the editor, so the check after the drop shows that the drop gave
    // it back.
    page().sender_address_field()->setFocus();
    DropOn(editor_viewport(), gui::SnippetData(label->kind()));
    EXPECT_EQ(page().editor()->toPlainText(), "begin\n" + U(c.inserted) + "end.")
        << label->text().toStdString();
    EXPECT_TRUE(page().editor()->hasFocus());
  }
}

TEST_F(WorkshopAidsTest, AnEmptySenderGivesAConditionOnAnEmptyText) {
  page().editor()->setPlainText("");
  // With no sender filled in, the condition is still inserted, with an empty literal between the
  // quotes.
  DropOn(editor_viewport(), gui::SnippetData(SnippetKind::kMailAddress));
  EXPECT_EQ(page().editor()->toPlainText(), "  if Pos('',MailAddress)=0 then exit;\n");
}

// Four header lines and then the body, without an empty line between them. The sender has a quoted
// name and an address in angle brackets, and the subject label has a space before its colon.
constexpr const char* kMail =
    "送信者: \"鈴木一郎\" <suzuki@example.jp>\r\n宛先: taro@example.jp\r\n件名 : 会議の件\r\n"
    "日付: 2026/12/20 10:00\r\n山田様\r\n本日の会議は15時からです。\r\n";

TEST_F(WorkshopAidsTest, AMailDroppedOnTheWindowFillsTheMailInputsAndTheSampleText) {
  // The same mail goes to the window and to the sample text's viewport: a mail is recognised even
  // over an input that takes text itself.
  for (QWidget* target : {static_cast<QWidget*>(&window()), page().source_pane()->viewport()}) {
    window().ShowPage(gui::Page::kMonitor);
    // Emptied on each pass, so the second cannot succeed on values left by the first.
    page().sender_name_field()->clear();
    page().source_pane()->clear();
    // The web group is showing; the drop shows the mail group.
    page().findChildren<QRadioButton*>()[1]->click();
    answers.Then(ModalAnswerer::Click("OK"));
    DropOn(target, Text(kMail));
    ASSERT_EQ(answers.texts.size(), 1u) << target->objectName().toStdString();
    EXPECT_EQ(answers.texts[0],
              U("メールがドロップされました\n\nメールの内容と、差出人のメールアドレ"
                "スおよび名前、件名は\n自動的に入力されました"));
    // Lets the next pass again expect exactly one box.
    answers.texts.clear();
    EXPECT_EQ(window().current_page(), gui::Page::kWorkshop);
    EXPECT_EQ(page().sub_page(), gui::ScriptWorkshopPage::kScript);
    EXPECT_TRUE(page().findChildren<QRadioButton*>()[0]->isChecked());
    // The quotes around the name and the brackets around the address are gone.
    EXPECT_EQ(page().sender_name_field()->text(), U("鈴木一郎"));
    EXPECT_EQ(page().sender_address_field()->text(), "suzuki@example.jp");
    EXPECT_EQ(page().subject_field()->text(), U("会議の件"));
    // The four header lines are left out; the sample text begins with the body.
    EXPECT_EQ(page().source_pane()->toPlainText(), U("山田様\n本日の会議は15時からです。\n"));
  }
  EXPECT_EQ(answers.unexpected, 0);
}

TEST_F(WorkshopAidsTest, AShortTextDroppedOnTheWindowChangesNoInput) {
  page().sender_name_field()->setText("kept");
  page().source_pane()->setPlainText("sample");
  window().ShowPage(gui::Page::kMonitor);
  // It has the labels of a mail but just four lines. The window still turns to the script page,
  // yet the inputs keep their contents.
  DropOn(&window(), Text("送信者: a@b.jp\n2\n件名 : x\n4\n"));
  EXPECT_EQ(window().current_page(), gui::Page::kWorkshop);
  EXPECT_EQ(page().sub_page(), gui::ScriptWorkshopPage::kScript);
  EXPECT_EQ(page().sender_name_field()->text(), "kept");
  EXPECT_EQ(page().source_pane()->toPlainText(), "sample");
  // A text that is no mail, dropped on an input, is that input's: no box, no page change.
  window().ShowPage(gui::Page::kMonitor);
  page().ShowSubPage(gui::ScriptWorkshopPage::kSource);
  // Five lines without mail headers, dropped on an input. Unlike the drop on the window above, it
  // leaves the current page as it is.
  DropOn(page().source_pane()->viewport(), Text("1\n2\n3\n4\n5\n"));
  EXPECT_EQ(window().current_page(), gui::Page::kMonitor);
  EXPECT_EQ(page().sender_name_field()->text(), "kept");
  EXPECT_TRUE(answers.texts.empty());
}

TEST_F(WorkshopAidsTest, ATypedSenderWithAnAddressIsOfferedToBeSplit) {
  QLineEdit* name = page().sender_name_field();
  page().ShowSubPage(gui::ScriptWorkshopPage::kScript);
  // Put there by the program: no question.
  name->setText("a@b.jp");
  // Return is pressed on text set by setText, which does not count as typing although it contains
  // an address.
  name->setFocus();
  QTest::keyClick(name, Qt::Key_Return);
  EXPECT_TRUE(answers.texts.empty());

  name->clear();
  answers.Then(ModalAnswerer::Click(U("いいえ")));
  // Sent as key presses, so the field sees the text as typed. Answering "no" leaves it whole.
  QTest::keyClicks(name, U("Taro <taro@example.jp>"));
  QTest::keyClick(name, Qt::Key_Return);
  ASSERT_EQ(answers.texts.size(), 1u);
  EXPECT_EQ(name->text(), U("Taro <taro@example.jp>"));

  // Removes the refused text, so the next entry is typed into an empty field.
  name->clear();
  answers.Then(ModalAnswerer::Click(U("はい")));
  QTest::keyClicks(name, "Suzuki <suzuki@example.jp>");
  QTest::keyClick(name, Qt::Key_Return);
  ASSERT_EQ(answers.texts.size(), 2u);
  EXPECT_EQ(answers.texts[1],
            U("入力された文字には【メールアドレス】が含まれています\n差出人とメール"
              "アドレスを分離して自動的に入力しますか？"));
  EXPECT_EQ(name->text(), "Suzuki");
  EXPECT_EQ(page().sender_address_field()->text(), "suzuki@example.jp");
  EXPECT_EQ(answers.unexpected, 0);
}

TEST_F(WorkshopAidsTest, TheIconListShowsEveryScriptFileInEachView) {
  const std::filesystem::path scripts = ProgramFolder(home()).script_dir();
  // Removes scripts that are there from the start, so the row counts below depend on the files
  // written here.
  std::filesystem::remove_all(scripts);
  WriteFile(scripts / "news.KPX", Sj("begin\r\n  Title('ニュース');\r\nend.\r\n"));
  WriteFile(scripts / Sj("天気.KPX"), "begin end.");
  WriteFile(scripts / "readme.txt", "no script");
  EXPECT_FALSE(aids().icon_list()->isVisibleTo(&page()));
  for (ScriptListView view : kScriptListViews) {
    aids().ShowIconList(view);
    EXPECT_TRUE(aids().icon_list()->isVisibleTo(&page()));
    // Two of the three files: the .txt is left out.
    ASSERT_EQ(aids().icon_list()->model()->rowCount(), 2);
    EXPECT_EQ(aids().icon_list()->model()->item(1)->text(), U("天気.KPX"));
    EXPECT_EQ(aids().icon_list()->currentWidget(), aids().icon_list()->current_view());
  }
  // Details is the last view of the loop, so it is the one still current.
  EXPECT_EQ(aids().icon_list()->current_view(), aids().icon_list()->details_view());
  // A new file shows once a view is chosen again.
  WriteFile(scripts / "later.kpx", "x");
  aids().ShowIconList(ScriptListView::kList);
  // The new file's extension is in lower case and counts as well.
  EXPECT_EQ(aids().icon_list()->model()->rowCount(), 3);
  EXPECT_EQ(aids().icon_list()->list_view()->viewMode(), QListView::ListMode);

  // A click shows the name.
  QListView* list = aids().icon_list()->list_view();
  // With "later.kpx" in front, news.KPX is now in row 1; the box's text below confirms it.
  const QModelIndex news = aids().icon_list()->model()->index(1, 0);
  answers.Then(ModalAnswerer::Click("OK"));
  // visualRect is in viewport coordinates, so its centre is a point on the item itself.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(news).center());
  ASSERT_EQ(answers.texts.size(), 1u);
  EXPECT_EQ(answers.texts[0], "news.KPX");
  // Dropped onto the editor, an item replaces the script by its file.
  page().editor()->setPlainText("old");
  // The model makes the same data that a drag from the list would carry. DropOn deletes it, so it
  // is made for this one drop.
  DropOn(editor_viewport(), aids().icon_list()->model()->mimeData({news}));
  EXPECT_EQ(page().editor()->toPlainText(), U("begin\n  Title('ニュース');\nend.\n"));
  aids().HideIconList();
  EXPECT_FALSE(aids().icon_list()->isVisibleTo(&page()));
  EXPECT_EQ(answers.unexpected, 0);
}

TEST_F(WorkshopAidsTest, TheScriptMenuShowsAndHidesTheIconList) {
  QMenu menu;
  aids().AddIconListEntries(menu);
  ASSERT_EQ(menu.actions().size(), 2);
  EXPECT_EQ(menu.actions()[0]->text(), U("画面上部にKPX一覧を表示する"));
  EXPECT_EQ(menu.actions()[1]->text(), U("画面上部のKPX一覧を消す"));
  // The first entry is a submenu with the four views; the second is a plain action that hides the
  // list.
  QMenu* views = menu.actions()[0]->menu();
  ASSERT_NE(views, nullptr);
  QStringList captions;
  for (QAction* view : views->actions()) captions << view->text();
  EXPECT_EQ(captions,
            QStringList({U("大きいアイコン"), U("小さいアイコン"), U("一覧"), U("詳細")}));
  // Entry 3 is the details view. The list is hidden until then, so choosing a view also shows it.
  views->actions()[3]->trigger();
  EXPECT_TRUE(aids().icon_list()->isVisibleTo(&page()));
  EXPECT_EQ(aids().icon_list()->view(), ScriptListView::kDetails);
  // Switches from one view to another while the list is already showing.
  views->actions()[1]->trigger();
  EXPECT_EQ(aids().icon_list()->view(), ScriptListView::kSmallIcons);
  menu.actions()[1]->trigger();
  EXPECT_FALSE(aids().icon_list()->isVisibleTo(&page()));
}

}  // namespace
}  // namespace tovi
