// The registration page over the live registry: "登録" of several files, the check mark, a
// heading's sort, "削除" (button and Delete key) and the properties dialog with its schedule
// dialogs reach the registry and its saved file; "ソース表示" shows a script read-only.

#include "gui/script_registration_page.h"

#include <QHeaderView>
#include <QMessageBox>
#include <QTextLayout>
#include <QtTest/QTest>
#include <fstream>

#include "gui/main_window.h"
#include "gui/qt_text.h"
#include "gui/script_properties_dialog.h"
#include "gui/script_source_dialog.h"
#include "gui/start_condition_dialog.h"
#include "gui/weekday_dialog.h"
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
  QPushButton* Button(const char* name) { return page().findChild<QPushButton*>(name); }
  // Selects the row, as a click on it does.
  void Choose(int row) { page().list()->setCurrentItem(page().list()->topLevelItem(row)); }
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

using Logic = web::StartConditionDialog;
template <typename Dialog>
Dialog* As(QWidget* modal) {
  auto* dialog = dynamic_cast<Dialog*>(modal);
  EXPECT_NE(dialog, nullptr);
  return dialog;
}

TEST_F(ScriptRegistrationPageTest, PropertiesDialogSchedulesTheScriptIntoTheSavedList) {
  page().Register({Script("news",
                          "begin Memo('見出し http://example.jp/news の要約'); Register('NEWS'); "
                          "SetKPXOption('A,B'); DefaultInterval(diClock, 730, dwMon); end.")});
  QString shown_command;
  QString opened_link;
  answers.Then([&](QWidget* modal) {
    auto* dialog = As<gui::ScriptPropertiesDialog>(modal);
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("newsのプロパティ"));
    EXPECT_EQ(dialog->start_condition_label()->text(), QString::fromUtf8("指定時間"));
    EXPECT_EQ(dialog->time_label()->text(), "07:30");
    EXPECT_EQ(dialog->days_label()->text(), QString::fromUtf8("月"));
    EXPECT_EQ(dialog->option_list()->count(), 2);
    EXPECT_EQ(dialog->option_list()->currentText(), "A");
    EXPECT_TRUE(dialog->start_condition_button()->isVisibleTo(dialog));
    shown_command = dialog->command_label()->text();
    dialog->open_link = [&](const QString& address) { opened_link = address; };
    QTest::mouseDClick(dialog->description()->viewport(), Qt::LeftButton);
    dialog->start_condition_button()->click();  // answered below
    dialog->days_button()->click();
    EXPECT_EQ(dialog->start_condition_label()->text(), QString::fromUtf8("一定間隔"));
    EXPECT_EQ(dialog->days_label()->text(), QString::fromUtf8("火土"));
    dialog->option_list()->setCurrentIndex(1);
    dialog->findChild<QPushButton*>("ok")->click();
  });
  // The script declared a clock time: only the interval and the clock are offered.
  answers.Then([](QWidget* modal) {
    auto* dialog = As<gui::StartConditionDialog>(modal);
    EXPECT_FALSE(dialog->choice_button(Logic::kNormal)->isVisibleTo(dialog));
    EXPECT_TRUE(dialog->choice_button(Logic::kClock)->isChecked());
    EXPECT_EQ(dialog->hour_field()->value(), 7);
    dialog->interval_list()->setCurrentIndex(5);
    dialog->accept();
  });
  // No day is refused with its box and the dialog stays open for one.
  answers.Then([this](QWidget* modal) {
    auto* dialog = As<gui::WeekdayDialog>(modal);
    dialog->day_box(0)->click();
    answers.Then(testing::ModalAnswerer::Click("OK"));
    dialog->findChildren<QPushButton*>().front()->click();
    ASSERT_TRUE(PumpUntil([this] { return answers.all_answered(); }));
    EXPECT_TRUE(dialog->isVisible());
    dialog->day_box(1)->click();
    dialog->day_box(5)->click();
    dialog->findChildren<QPushButton*>().front()->click();
  });
  QTreeWidgetItem* row = page().list()->topLevelItem(0);
  ASSERT_NE(row, nullptr) << answers.unexpected;
  // A double click, as item views see one: a press first, then the second press.
  const QPoint centre = page().list()->visualItemRect(row).center();
  QTest::mouseClick(page().list()->viewport(), Qt::LeftButton, {}, centre);
  QTest::mouseDClick(page().list()->viewport(), Qt::LeftButton, {}, centre);

  EXPECT_TRUE(answers.all_answered());
  EXPECT_EQ(answers.unexpected, 0);
  ASSERT_FALSE(answers.texts.empty());
  EXPECT_EQ(answers.texts.back(), QString::fromUtf8("曜日を一つ以上指定してください。"));
  // The command start character setting, "@ " and the command.
  EXPECT_EQ(shown_command, gui::ToQt(settings().GetText("Tovi起動文字")) + "@ NEWS");
  EXPECT_EQ(opened_link, "http://example.jp/news");
  // The list shows the change at once.
  EXPECT_EQ(page().list()->topLevelItem(0)->text(1), QString::fromUtf8("一定間隔"));
  ASSERT_NE(page().list()->currentItem(), nullptr);  // still the row worked on
  EXPECT_EQ(page().list()->currentItem()->text(0), "news");
  ASSERT_TRUE(runtime->Shutdown());
  EXPECT_EQ(ToviOutput({"scripts", "list"}),
            "on\tnews\t一定間隔\t05:00\tNEWS\tB\t火土\t汎用\t見出し http://example.jp/news の要約");
}

TEST_F(ScriptRegistrationPageTest, CancelledPropertiesChangeNothing) {
  page().Register({Script("plain", "begin Memo('m'); end.")});
  const std::vector<ScriptEntry> before = registry().Entries();
  answers.Then([](QWidget* modal) {
    auto* dialog = As<gui::ScriptPropertiesDialog>(modal);
    // A "通常" script has no start condition to set, no command and no options.
    EXPECT_FALSE(dialog->start_condition_button()->isVisibleTo(dialog));
    EXPECT_FALSE(dialog->command_label()->isVisibleTo(dialog));
    EXPECT_FALSE(dialog->option_list()->isVisibleTo(dialog));
    dialog->reject();
  });
  Choose(0);
  Button("properties")->click();
  EXPECT_TRUE(answers.all_answered());
  EXPECT_EQ(registry().Entries(), before);
}

TEST_F(ScriptRegistrationPageTest, SourceViewShowsTheFileHighlightedAndReadOnly) {
  const std::string body = "begin\r\n  Memo('表示だけ');\r\nend.\r\n";
  page().Register({Script("shown", body)});
  Button("source")->click();  // nothing chosen: nothing opens
  EXPECT_EQ(answers.unexpected, 0);
  QString text_after_typing;
  answers.Then([&](QWidget* modal) {
    auto* dialog = As<gui::ScriptSourceDialog>(modal);
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("KPXのソースリスト表示"));
    gui::ScriptEditor* viewer = dialog->viewer();
    EXPECT_TRUE(viewer->isReadOnly());
    viewer->setFocus();
    QTest::keyClicks(viewer, "xyz");
    QTest::keyClick(viewer, Qt::Key_Return);
    QTest::keyClick(viewer, Qt::Key_Delete);
    text_after_typing = viewer->toPlainText();
    // "begin" carries the highlighting of the workshop editor.
    const QTextBlock first = viewer->document()->firstBlock();
    EXPECT_FALSE(first.layout()->formats().isEmpty());
    dialog->reject();
  });
  Choose(0);
  Button("source")->click();
  EXPECT_TRUE(answers.all_answered());
  EXPECT_EQ(text_after_typing, QString::fromUtf8("begin\n  Memo('表示だけ');\nend.\n"));
}

}  // namespace
}  // namespace tovi
