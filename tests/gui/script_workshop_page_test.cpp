// The script workshop page as a person uses it: a script typed into the editor and run with F9
// or F10 on the sample text and the debug inputs fills the result and debug panes, a failing
// line is marked, Escape stops an endless script.

#include "gui/script_workshop_page.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QSplitter>
#include <QTimer>
#include <QtTest/QTest>
#include <filesystem>
#include <fstream>

#include "../web/http_test_server.h"
#include "gui/main_window.h"
#include "gui/script_load_dialog.h"
#include "settings/splitter_settings.h"
#include "window_fixture.h"

namespace tovi {
namespace {

using testing::ModalAnswerer;
using testing::Sj;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

class ScriptWorkshopPageTest : public ::testing::Test, public testing::WindowFixture {
 protected:
  // Runs before each test, and the restart test calls it again by hand, so it also has to work on
  // a home that already holds saved texts and settings.
  void SetUp() override {
    Open();
    window().show();
    window().activateWindow();
    // Shortcuts are matched in the active window, so the keys sent by Press would do nothing
    // before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    window().ShowPage(gui::Page::kWorkshop);
    // Pieces of 10 bytes counted plainly, at most 3 for sending, no detail piece, line breaks
    // kept.
    settings().SetText("最大文字数", "11");
    // The relay's limit for sending. The preview counts further than this, which a test below
    // relies on.
    settings().SetText("最大分割数", "3");
    settings().SetBool("詳細情報を記録したメールを追加して送信する", false);
    settings().SetBool("改行コードを削除する", false);
    settings().SetBool("J-PHONE用に最適化", false);
    settings().SetBool("全角→半角変換を最適化", false);
  }
  gui::ScriptWorkshopPage& page() { return window().workshop_page(); }
  // Keys go to the window and not to a pane, so they act as shortcuts whichever sub page is open.
  void Press(Qt::Key key) { QTest::keyClick(&window(), key); }
};

TEST_F(ScriptWorkshopPageTest, F9RunsTheEditorOnTheSampleTextAndTheDebugInputs) {
  std::filesystem::create_directories(dir / "site");
  std::ofstream(dir / "site" / "news.html")
      << "<html><head><meta charset=\"UTF-8\"><title>ニュース</title></head>"
         "<body>晴れ１２</body></html>\n";
  testing::HttpTestServer http{dir / "site"};
  // The address is asked of the running server, and the web case both types it into the URL field
  // and loads it through Navigate.
  const std::string news = http.Url("/news.html");
  struct Case {
    const char* name;
    const char* script;
    const char* address;
    std::string url;
    const char* title;
    const char* menu;
    const char* result;
    const char* debug_line;
    const char* filtered;  // the result through the built-in filter (full-width digits halved)
    const char* pieces;    // 10 bytes a piece
    const char* source;    // what the source pane holds afterwards
  };
  // Each script exits at once unless its own debug input arrived, so the expected result also
  // proves that the input was passed on. In the menu case MenuArg(2) of "NEWS sports today" is
  // "today", so the command itself counts as 0. The title typed for the web case differs from the
  // page's own "ニュース", which shows that WebTitle reads the field.
  const Case kCases[] = {
      {"mail",
       "begin\n if Pos('shop', MailAddress) = 0 then exit;\n Print('seen ' + "
       "MailAddress);\n Document := Document + '様１２３';\nend.\n",
       "shop@example.jp", "", "", "", "本文\n様１２３\n", "seen shop@example.jp", "本文\n様123\n",
       "分割数 2", "本文"},
      {"web",
       "begin\n if Pos('127.0.0.1', WebURL) = 0 then exit;\n Navigate(WebURL);\n"
       " Print(WebTitle);\nend.\n",
       "", news, "ニュースの題", "", "晴れ１２\n", "ニュースの題", "晴れ12\n", "分割数 1",
       // The page load writes the page into the source pane, as every load does.
       "晴れ１２"},
      {"menu", "begin\n if not MenuCheck('NEWS') then exit;\n Document := MenuArg(2);\nend.\n", "",
       "", "", "NEWS sports today", "today\n", nullptr, "today\n", "分割数 1", "本文"},
  };
  for (const Case& c : kCases) {
    // Set anew for each case, because the web case leaves the loaded page in this pane and the
    // mail case builds its result on "本文".
    page().source_pane()->setPlainText(U("本文"));
    page().editor()->setPlainText(U(c.script));
    page().sender_address_field()->setText(U(c.address));
    page().url_field()->setPlainText(QString::fromStdString(c.url));
    page().title_field()->setPlainText(U(c.title));
    page().menu_field()->setText(U(c.menu));
    // The key press returns after the run has ended, so the panes can be read straight away.
    Press(Qt::Key_F9);
    EXPECT_EQ(answers.texts.size(), 0u) << c.name;
    EXPECT_EQ(page().result_pane()->toPlainText(), U(c.result))
        << c.name << page().debug_pane()->toPlainText().toStdString();
    if (c.debug_line) {
      EXPECT_TRUE(page().debug_pane()->toPlainText().contains(U(c.debug_line))) << c.name;
    }
    // 0 means that no line is marked.
    EXPECT_EQ(page().editor()->marked_first(), 0) << c.name;
    // "KPX実行後に内蔵フィルターを実行" is on: the run ends on the filtered page.
    EXPECT_EQ(page().sub_page(), gui::ScriptWorkshopPage::kFiltered) << c.name;
    EXPECT_EQ(page().filtered_pane()->toPlainText(), U(c.filtered)) << c.name;
    // The length is counted in Shift-JIS bytes with a line break as one. The mail case has 4 for
    // "本文", 2 for "様", 3 for the digits and 2 breaks: 11 bytes, one more than a piece holds, hence
    // two pieces.
    EXPECT_EQ(page().filtered_length()->text(), U("長さ %1 バイト").arg(Sj(c.filtered).size()))
        << c.name;
    EXPECT_EQ(page().piece_count()->text(), U(c.pieces)) << c.name;
    EXPECT_TRUE(page().source_pane()->toPlainText().contains(U(c.source)))
        << c.name << page().source_pane()->toPlainText().toStdString();
  }
}

// The action of a menu by its caption.
QAction* Entry(QMenu* menu, const char* caption) {
  // Captions are compared whole, so a caption changed in the page must be changed in the tests
  // too.
  for (QAction* action : menu->actions()) {
    if (action->text() == U(caption)) return action;
  }
  ADD_FAILURE() << "no entry " << caption;
  return nullptr;
}

// The character at offset n is the last digit of n, so a piece shows by its first character where
// it was cut.
std::string Digits(std::size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += static_cast<char>('0' + text.size() % 10);
  return text;
}

TEST_F(ScriptWorkshopPageTest, ThePreviewCountsUpToFiftyPiecesAndLeavesTheRelaysLimitAndPieces) {
  Splitter& relay_splitter = runtime->relay().splitter();
  // The relay's own splitter is filled before the previews: 25 bytes make pieces of 10, 10 and 5.
  // The checks after the loop would fail if a preview split its text in this one.
  relay_splitter.SplitText(Digits(25));
  ASSERT_EQ(relay_splitter.PieceCount(), 3);
  struct Case {
    std::size_t bytes;
    const char* pieces;
  };
  // The filter ends the text with a line break: one byte more.
  for (const Case& c : {Case{25, "分割数 3"}, Case{489, "分割数 49"}, Case{2000, "分割数 50"}}) {
    page().source_pane()->setPlainText(QString::fromStdString(Digits(c.bytes)));
    Entry(page().filtered_menu(), "原文に内蔵フィルターを実行")->trigger();
    EXPECT_EQ(page().sub_page(), gui::ScriptWorkshopPage::kFiltered);
    EXPECT_EQ(page().piece_count()->text(), U(c.pieces)) << c.bytes;
    EXPECT_EQ(page().filtered_length()->text(), U("長さ %1 バイト").arg(c.bytes + 1));
    // The preview may count to 50, but the stored limit must still read 3 afterwards.
    EXPECT_EQ(settings().GetText("最大分割数"), "3");
  }
  EXPECT_EQ(relay_splitter.PieceCount(), 3);
  // Pieces are numbered from 1, so the third starts at offset 20 and holds "01234".
  EXPECT_EQ(relay_splitter.piece(3), Digits(25).substr(20));
  // The button filters the result pane; "全文削除" empties the filtered one.
  page().result_pane()->setPlainText(U("ＡＢ"));
  Find<QPushButton>("filter_result")->click();
  // The two full-width letters become one byte each; with the added line break that is 3 bytes, a
  // single piece.
  EXPECT_EQ(page().filtered_pane()->toPlainText(), "AB\n");
  EXPECT_EQ(page().piece_count()->text(), U("分割数 1"));
  Entry(page().filtered_menu(), "全文削除")->trigger();
  EXPECT_EQ(page().filtered_pane()->toPlainText(), "");
  EXPECT_EQ(page().filtered_length()->text(), U("長さ 0 バイト"));
  EXPECT_EQ(page().piece_count()->text(), U("分割数 0"));
  EXPECT_EQ(answers.unexpected, 0);
}

TEST_F(ScriptWorkshopPageTest, TheOptionSelectorIsRefilledByTheScriptAndReadAsKPXOption) {
  page().editor()->setPlainText("begin SetKPXOption('A,B,C'); Document := KPXOption; end.");
  Press(Qt::Key_F9);
  QComboBox* options = page().option_box();
  ASSERT_EQ(options->count(), 3);
  EXPECT_EQ(options->itemText(2), "C");
  // With nothing chosen before, the first of the new options becomes the current one.
  EXPECT_EQ(options->currentText(), "A");
  options->setCurrentIndex(1);
  // Picking an item writes the setting at once, and the next run reads "B" through KPXOption.
  EXPECT_EQ(settings().GetText("KPXオプション"), "B");
  Press(Qt::Key_F9);
  EXPECT_EQ(page().result_pane()->toPlainText(), "B\n");
  EXPECT_EQ(options->currentText(), "B");  // still offered, so kept
  // A script that sets no options leaves the selector as it is.
  page().editor()->setPlainText("begin Document := KPXOption; end.");
  Press(Qt::Key_F9);
  EXPECT_EQ(options->count(), 3);
}

TEST_F(ScriptWorkshopPageTest, TheDebugPanelsButtonsClearWidenAndSizeAndTheMenuEmptiesTheEditor) {
  page().ShowSubPage(gui::ScriptWorkshopPage::kScript);
  // The splitter gets its real sizes only when its sub page has been shown and laid out; the
  // widths read below depend on that.
  QApplication::processEvents();
  page().subject_field()->setText(U("件名です"));
  // Each edit reaches the settings without a save step, and the clear button empties the field and
  // the setting together.
  EXPECT_EQ(settings().GetText("デバッグ用メール件名"), Sj("件名です"));
  Find<QPushButton>("subject_clear")->click();
  EXPECT_EQ(page().subject_field()->text(), "");
  EXPECT_EQ(settings().GetText("デバッグ用メール件名"), "");

  page().font_size_box()->setValue(14);
  EXPECT_EQ(page().editor()->font().pointSize(), 14);
  EXPECT_EQ(settings().GetInt("スクリプト用エディターのフォントサイズ"), 14);

  QPushButton* widen = page().widen_button();
  // Index 0 of the splitter is the editor's side and 1 the debug panel. This starting width is
  // what both ways back are measured against.
  const int panel = page().script_splitter()->sizes().value(1);
  ASSERT_GT(panel, 0);
  EXPECT_EQ(widen->toolTip(), U("このパネルを左いっぱいまで拡大します"));
  widen->click();
  EXPECT_TRUE(page().debug_panel_widened());
  EXPECT_EQ(page().script_splitter()->sizes().value(0), 0);
  EXPECT_EQ(widen->toolTip(), U("このパネルを元の位置に戻します"));
  // The same button works both ways; its tooltip names what the next click will do.
  widen->click();
  EXPECT_EQ(page().script_splitter()->sizes().value(1), panel);
  // The panel gets another width before it is widened, so the menu entry is seen to return to the
  // starting width and not to the one just left.
  page().script_splitter()->setSizes({100, page().script_splitter()->width() - 100});
  widen->click();
  Entry(page().script_menu(), "デバッグ用設定ウインドウの幅を戻す")->trigger();
  EXPECT_FALSE(page().debug_panel_widened());
  EXPECT_EQ(page().script_splitter()->sizes().value(1), panel);

  page().editor()->setPlainText("begin end.");
  Entry(page().script_menu(), "KPXを消去")->trigger();
  EXPECT_EQ(page().editor()->toPlainText(), "");
  EXPECT_EQ(answers.unexpected, 0);
}

TEST_F(ScriptWorkshopPageTest, F5ShowsTheFilteredPageAndOnlyThePressedButtonIsHighlighted) {
  Press(Qt::Key_F5);
  EXPECT_EQ(page().sub_page(), gui::ScriptWorkshopPage::kFiltered);
  // The loop visits the other buttons as well, since a button left checked or bold from an earlier
  // page would be the mistake to catch.
  for (int i = 0; i < gui::ScriptWorkshopPage::kSubPageCount; ++i) {
    auto* button = page().sub_page_button(static_cast<gui::ScriptWorkshopPage::SubPage>(i));
    const bool pressed = i == gui::ScriptWorkshopPage::kFiltered;
    EXPECT_EQ(button->isChecked(), pressed) << i;
    EXPECT_EQ(button->font().bold(), pressed) << i;
  }
  EXPECT_EQ(page().sub_page_button(gui::ScriptWorkshopPage::kFiltered)->text(),
            U("ﾌｨﾙﾀｰ実行後/F5"));
}

TEST_F(ScriptWorkshopPageTest, SaveChecksTheDeclarationsThenWritesTheChosenFile) {
  page().editor()->setPlainText("begin Title('t'); end.");
  // Title is declared, Memo and Category are not. One box reports both missing ones, and it needs
  // its answer queued before Save opens it.
  answers.Then(ModalAnswerer::Click("OK"));
  page().Save();
  ASSERT_EQ(answers.texts.size(), 1u);
  EXPECT_TRUE(answers.texts[0].contains(U("Memoが書かれていません")))
      << answers.texts[0].toStdString();
  EXPECT_TRUE(answers.texts[0].contains(U("Categoryが書かれていません")));
  EXPECT_FALSE(answers.texts[0].contains(U("Title")));

  // With the three declarations present no complaint comes up, so the next modal is the file
  // dialog.
  page().editor()->setPlainText(
      U("begin\n  Title('天気');\n  Memo('m');\n  Category('汎用');\nend."));
  // The dialog opens in "Script" with the title as the file name.
  QString proposed;
  answers.Then([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    proposed = dialog->selectedFiles().value(0);
    // QFileDialog declares accept() protected. Calling it through QDialog, where it is public,
    // still reaches the file dialog's own version.
    static_cast<QDialog*>(dialog)->accept();  // as the "保存" button does
  });
  page().Save();
  const std::filesystem::path file = home() / "Script" / U("天気.KPX").toStdString();
  EXPECT_EQ(proposed.toStdString(), file.string());
  // The file is written in Shift-JIS with CRLF line ends, and a final line break is added that the
  // editor's text did not have.
  EXPECT_EQ(testing::ReadFile(file),
            Sj("begin\r\n  Title('天気');\r\n  Memo('m');\r\n  Category('汎用');\r\nend.\r\n"));
}

TEST_F(ScriptWorkshopPageTest, TheScriptMenuLoadsARegisteredScriptIntoTheEditor) {
  const std::filesystem::path file = home() / "Script" / "weather.KPX";
  std::ofstream(file) << Sj("begin\r\n  Title('天気');\r\n  Document := '晴れ';\r\nend.\r\n");
  ASSERT_TRUE(
      runtime->relay().commands().scripts().registration().RegisterFiles({file}, false, false));
  // "読み込み" without a choice is refused and the dialog stays; a double click loads.
  answers.Then([&](QWidget* modal) {
    auto* dialog = dynamic_cast<gui::ScriptLoadDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    // Queued before the button is clicked, because the click raises the refusal box at once and
    // waits for its answer.
    answers.Then(ModalAnswerer::Click("OK"));
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
      if (button->text() == U("読み込み")) button->click();
    }
    // The script registered above is the last entry of the list.
    QListWidgetItem* item = dialog->list()->item(dialog->list()->count() - 1);
    dialog->list()->setCurrentItem(item);
    // The signal is emitted directly, which spares the test the mouse position of the row. The row
    // is made current first, as a real click would have done.
    emit dialog->list()->itemDoubleClicked(item);
  });
  // A text to be replaced: the comparison below fails if the loaded script were merely added to
  // it.
  page().editor()->setPlainText("old");
  Entry(page().script_menu(), "KPXの読み込み")->trigger();
  ASSERT_EQ(answers.texts.size(), 1u);
  EXPECT_EQ(answers.texts[0], U("読み込みたいスクリプトを選択してください"));
  // CRLF in the file becomes a plain line feed in the editor, and the last line break is kept.
  EXPECT_EQ(page().editor()->toPlainText(),
            U("begin\n  Title('天気');\n  Document := '晴れ';\nend.\n"));
}

TEST_F(ScriptWorkshopPageTest, PaneTextsDebugInputsFontAndPaneSizesComeBackAfterARestart) {
  page().source_pane()->setPlainText(U("原文の行\n二行目"));
  page().editor()->setPlainText(U("begin\n  Document := '結果';\nend."));
  page().FilterSource();
  // Remembered as the filter produced it, so the restored pane is compared with that very text.
  const QString filtered = page().filtered_pane()->toPlainText();
  ASSERT_FALSE(filtered.isEmpty());
  page().sender_address_field()->setText("a@example.jp");
  page().sender_name_field()->setText(U("山田"));
  page().subject_field()->setText(U("件名"));
  page().url_field()->setPlainText("http://example.jp/a\nhttp://example.jp/b");
  page().title_field()->setPlainText(U("題名"));
  page().menu_field()->setText("NEWS today");
  // A text that is typed and not picked from the list has to come back as well.
  page().option_box()->setEditText(U("全文"));
  page().font_size_box()->setValue(13);
  page().ShowSubPage(gui::ScriptWorkshopPage::kScript);
  QApplication::processEvents();
  QSplitter* script = page().script_splitter();
  // The two sizes and the handle add up to the splitter's width. QSplitter spreads any difference
  // over its panes, and the panel would then not be exactly 400 wide.
  script->setSizes({script->width() - script->handleWidth() - 400, 400});
  page().ShowSubPage(gui::ScriptWorkshopPage::kResult);
  // The second splitter is on another sub page, which needs its own showing and layout before its
  // height can be used.
  QApplication::processEvents();
  QSplitter* result = page().result_splitter();
  result->setSizes({150, result->height() - result->handleWidth() - 150});
  window().close();
  // Config values and form files are read after the shutdown, when the session has written them.
  ASSERT_TRUE(runtime->Shutdown());
  EXPECT_EQ(ConfigGet("デバッグ用メールアドレス"), "a@example.jp");
  EXPECT_EQ(ConfigGet("デバッグ用メニュー起動コマンド"), "NEWS today");
  EXPECT_EQ(ConfigGet("スクリプト用エディターのフォントサイズ"), "13");
  EXPECT_EQ(ConfigGet("デバッグ用の設定ウインドウの大きさ"), "400");
  EXPECT_EQ(ConfigGet("デバッグ用モニタ上段の高さ"), "150");
  const std::filesystem::path form = ProgramFolder(home()).form_dir();
  // The source pane is kept in Memo1 and the editor in Memo7, in Shift-JIS with CRLF. Unlike Save,
  // this adds no line break at the end, so the texts return exactly as typed.
  EXPECT_EQ(testing::ReadFile(form / "Memo1.FRM"), Sj("原文の行\r\n二行目"));
  EXPECT_EQ(testing::ReadFile(form / "Memo7.FRM"), Sj("begin\r\n  Document := '結果';\r\nend."));

  // The first session must be gone before a second one opens on the same home.
  runtime.reset();
  // SetUp sets a few splitting and filter settings but none of the values checked below, so those
  // can only have come from the saved files.
  SetUp();
  EXPECT_EQ(page().source_pane()->toPlainText(), U("原文の行\n二行目"));
  EXPECT_EQ(page().editor()->toPlainText(), U("begin\n  Document := '結果';\nend."));
  EXPECT_EQ(page().filtered_pane()->toPlainText(), filtered);
  EXPECT_EQ(page().sender_address_field()->text(), "a@example.jp");
  EXPECT_EQ(page().sender_name_field()->text(), U("山田"));
  EXPECT_EQ(page().subject_field()->text(), U("件名"));
  EXPECT_EQ(page().url_field()->toPlainText(), "http://example.jp/a\nhttp://example.jp/b");
  EXPECT_EQ(page().title_field()->toPlainText(), U("題名"));
  EXPECT_EQ(page().menu_field()->text(), "NEWS today");
  EXPECT_EQ(page().option_box()->currentText(), U("全文"));
  EXPECT_EQ(page().editor()->font().pointSize(), 13);
  page().ShowSubPage(gui::ScriptWorkshopPage::kScript);
  // As before the restart, sizes are read only after the sub page has been laid out.
  QApplication::processEvents();
  EXPECT_EQ(page().script_splitter()->sizes().value(1), 400);
  page().ShowSubPage(gui::ScriptWorkshopPage::kResult);
  QApplication::processEvents();
  EXPECT_EQ(page().result_splitter()->sizes().value(0), 150);
}

TEST_F(ScriptWorkshopPageTest, AFailingLineIsMarkedAndTheErrorShown) {
  page().source_pane()->setPlainText("mail");
  // Stands in the pane beforehand so that the failing run can be seen to clear it.
  page().result_pane()->setPlainText("an earlier result");
  page().sender_address_field()->setText("shop@example.jp");
  page().editor()->setPlainText(
      "begin\n if Pos('shop', MailAddress) = 0 then exit;\n Document := 'a';\n"
      " Nonsense(;\nend.\n");
  answers.Then(ModalAnswerer::Click("OK"));
  page().Run(false);
  ASSERT_EQ(answers.texts.size(), 1u);
  EXPECT_FALSE(answers.texts[0].isEmpty());
  // The broken statement is the fourth line of the script, and the marking has to end there.
  EXPECT_EQ(page().editor()->marked_last(), 4);
  EXPECT_EQ(page().result_pane()->toPlainText(), "");
  EXPECT_GE(page().editor()->extraSelections().size(), 1);
  // Typing clears the marks.
  page().editor()->appendPlainText("x");
  EXPECT_EQ(page().editor()->marked_first(), 0);
}

TEST_F(ScriptWorkshopPageTest, F10RunsWithoutLoadingThePageAndKeysSwitchSubPages) {
  Press(Qt::Key_F2);
  EXPECT_EQ(page().sub_page(), gui::ScriptWorkshopPage::kSource);
  EXPECT_TRUE(page().sub_page_button(gui::ScriptWorkshopPage::kSource)->isChecked());
  // Switching by key unchecks the button of the page that was left.
  EXPECT_FALSE(page().sub_page_button(gui::ScriptWorkshopPage::kScript)->isChecked());
  // A page that would need a server nobody runs: with F10 the script goes on undisturbed.
  page().editor()->setPlainText(
      "begin\n Navigate('http://127.0.0.1:9/none');\n Document := 'after';\nend.\n");
  Press(Qt::Key_F10);
  EXPECT_EQ(page().result_pane()->toPlainText(), "after\n");
  // A page load that had been tried and failed could have opened a box; none was counted.
  EXPECT_EQ(answers.unexpected, 0);
  Press(Qt::Key_F4);
  EXPECT_EQ(page().sub_page(), gui::ScriptWorkshopPage::kResult);
}

TEST_F(ScriptWorkshopPageTest, EscapeStopsAnEndlessScript) {
  // The endless loop is entered only when the sender address contains "go". ProcessMessages inside
  // it lets waiting events through, which is how the Escape key gets in.
  page().editor()->setPlainText(
      "begin\n if Pos('go', MailAddress) = 0 then exit;\n while true do ProcessMessages;\n"
      "end.\n");
  page().sender_address_field()->setText("go@example.jp");
  // Started before Run, which does not return until the script is stopped. The timer fires from
  // within the script's own loop after 200 ms.
  QTimer::singleShot(200, &window(), [this] { Press(Qt::Key_Escape); });
  answers.Then(ModalAnswerer::Click("OK"));  // "実行を中断しました"
  page().Run(false);
  // One box: the stop's; the stopped run reports nothing more and shows no result.
  ASSERT_EQ(answers.texts.size(), 1u);
  EXPECT_EQ(answers.texts[0], U("実行を中断しました"));
  EXPECT_EQ(page().result_pane()->toPlainText(), "");
  // A stopped run must release the workshop, or it would still count as busy here.
  EXPECT_FALSE(runtime->relay().commands().scripts().workshop_busy());
}

}  // namespace
}  // namespace tovi
