// "更新" of the registration page and the upload dialog against the distribution tests' real
// FTP server on 127.0.0.1: the progress window, the downloads registered into the list, a
// window that keeps running while the server is waited for, and an upload that adds its line
// to the server's "list.csv".

#include <gtest/gtest.h>

#include <QProgressDialog>
#include <QTimer>
#include <chrono>
#include <fstream>

#include "gui/monitor_page.h"
#include "gui/qt_text.h"
#include "gui/script_registration_page.h"
#include "gui/script_workshop_page.h"
#include "gui/upload_dialog.h"
#include "window_fixture.h"
#include "workshop/ftp_test_server.h"

namespace tovi {
namespace {

using testing::FtpTestServer;
using testing::ModalAnswerer;

// Records every progress window that shows, with its text and range.
class ProgressWatch : public QObject {
 public:
  // A filter on the application object sees the events of widgets it was never told about, so the
  // progress window can be caught although the update creates it out of the test's reach.
  ProgressWatch() { qApp->installEventFilter(this); }
  ~ProgressWatch() override { qApp->removeEventFilter(this); }

  // Reads the window at the moment it shows, because it is gone again when the update returns. The
  // answer is false throughout, so that events still reach their receivers.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (auto* progress = dynamic_cast<QProgressDialog*>(watched)) {
        // One entry for each time a window shows; the range and modality below keep only the
        // latest.
        labels.push_back(progress->labelText());
        maximum = progress->maximum();
        modal = progress->isModal();
      }
    }
    return false;
  }

  std::vector<QString> labels;
  // Stays at -1 if no progress window ever showed, which no expected range matches.
  int maximum = -1;
  bool modal = false;
};

class DistributionWindowTest : public ::testing::Test, public testing::WindowFixture {
 protected:
  void SetUp() override {
    // Skips before the window is opened; a skip in SetUp also keeps the test body from running. An
    // empty reason means the server can be used.
    if (const std::string why = FtpTestServer::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    Open();
    window().show();
  }
  void StartServer() {
    // The server has to exist first, since its port is asked for two lines below.
    server = std::make_unique<FtpTestServer>(server_dir());
    settings().SetText("DistributionServer", "127.0.0.1");
    settings().SetText("DistributionPort", std::to_string(server->port()));
    settings().SetText("DistributionUser", testing::kFtpUser);
    settings().SetText("DistributionPassword", testing::kFtpPassword);
  }
  std::filesystem::path server_dir() const { return dir / "server"; }
  void Serve(const std::string& file_name, const std::string& body_utf8,
             std::chrono::system_clock::time_point time = std::chrono::system_clock::now()) {
    const auto path = server_dir() / file_name;
    std::filesystem::create_directories(server_dir());
    // The stream is a temporary and closes at the end of this statement. The time must be set
    // afterwards, because writing would renew it.
    std::ofstream(path, std::ios::binary) << Utf8ToSjis(body_utf8);
    std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(time));
  }
  gui::ScriptRegistrationPage& page() { return window().registration_page(); }
  // Gives the names in the registry's own order, which the tests compare as well.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const ScriptEntry& entry :
         runtime->relay().commands().scripts().registration().registry().Entries()) {
      names.push_back(entry.name);
    }
    return names;
  }

  // Empty until StartServer. As a member of this class it is destroyed before the base classes,
  // and so before the directory it serves.
  std::unique_ptr<FtpTestServer> server;
};

TEST_F(DistributionWindowTest, UpdateDownloadsWhatIsNewWithItsProgressWindowAndRegistersIt) {
  // A registered script whose server copy is a year older stays as it is.
  std::filesystem::create_directories(dir / "mine");
  // The text differs from the server's copy, so the comparison at the end tells which of the two
  // was kept.
  std::ofstream(dir / "mine" / "OLD.KPX", std::ios::binary) << "begin Memo('mine'); end.";
  window().ShowPage(gui::Page::kRegistration);
  page().Register({dir / "mine" / "OLD.KPX"});
  Serve("OLD.KPX", "begin Memo('古い版'); end.",
        std::chrono::system_clock::now() - std::chrono::hours(24 * 400));
  Serve("NEWS.KPX", "begin Memo('ニュース'); Register('NEWS'); end.");
  Serve("TENKI.KPX", "begin Memo('天気'); end.");
  StartServer();
  // Set after OLD was registered: the downloads must come out switched off while OLD stays on.
  settings().SetBool("自動登録スクリプトは有効", false);

  ProgressWatch progress;
  // The window goes on while the server is waited for: a timer of its own keeps firing.
  int ticks_during_update = 0;
  bool updating = false;
  QTimer ticker;
  // Ticks count only during the click, so events handled before or after it prove nothing by
  // mistake.
  QObject::connect(&ticker, &QTimer::timeout, [&] { ticks_during_update += updating ? 1 : 0; });
  // An interval of 0 fires whenever the event loop runs. If the update blocked without handling
  // events, the count would stay 0.
  ticker.start(0);
  updating = true;
  // The click returns when the update is over, which is why its result can be read straight away.
  page().update_button()->click();
  updating = false;

  ASSERT_TRUE(page().last_update());
  EXPECT_EQ(page().last_update()->status, UpdateStatus::kDone);
  EXPECT_TRUE(page().last_update()->registered);
  // The update itself moved from the registration page to the monitor.
  EXPECT_EQ(window().current_page(), gui::Page::kMonitor);
  EXPECT_GT(ticks_during_update, 0);
  ASSERT_EQ(progress.labels.size(), 1u);
  EXPECT_EQ(progress.labels[0], QString::fromUtf8("KPXをダウンロードしています"));
  // Counted from 0, the three files end at 2.
  EXPECT_EQ(progress.maximum, 2);  // three listed files
  EXPECT_TRUE(progress.modal);
  // A progress window left open would show up among the top-level widgets.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    EXPECT_FALSE(dynamic_cast<QProgressDialog*>(top) && top->isVisible());
  }
  // OLD keeps its place and appears once, although the server offers it too; the new scripts
  // follow it.
  EXPECT_EQ(Names(), (std::vector<std::string>{"OLD", "NEWS", "TENKI"}));
  EXPECT_EQ(answers.unexpected, 0);
  EXPECT_TRUE(page().update_button()->isEnabled());

  // Goes back, as the update left the monitor page showing.
  window().ShowPage(gui::Page::kRegistration);
  ASSERT_EQ(page().list()->topLevelItemCount(), 3);
  // Downloaded rows follow the automatic-registration setting.
  EXPECT_EQ(page().list()->topLevelItem(1)->checkState(0), Qt::Unchecked);
  EXPECT_EQ(page().list()->topLevelItem(1)->text(3), "NEWS");
  // Shut down first, so that the command below lists what was stored and not what only this window
  // knew.
  ASSERT_TRUE(runtime->Shutdown());
  const std::string listed = ToviOutput({"scripts", "list"});
  EXPECT_NE(listed.find("off\tNEWS"), std::string::npos) << listed;
  EXPECT_NE(listed.find("on\tOLD\t"), std::string::npos) << listed;
  EXPECT_NE(testing::ReadFile(home() / "Script" / "TENKI.KPX").find("Memo"), std::string::npos);
  EXPECT_EQ(testing::ReadFile(home() / "Script" / "OLD.KPX"), "begin Memo('mine'); end.");
}

TEST_F(DistributionWindowTest, UpdateWithoutAServerSaysSoAndRegistersNothing) {
  settings().SetText("DistributionServer", "127.0.0.1");
  // The connection must fail at once for the test to stay quick, and a port without a listener on
  // the local machine refuses it.
  settings().SetText("DistributionPort", "1");  // nobody listens there
  window().ShowPage(gui::Page::kRegistration);
  page().update_button()->click();
  ASSERT_TRUE(page().last_update());
  EXPECT_EQ(page().last_update()->status, UpdateStatus::kNotConnected);
  EXPECT_TRUE(Names().empty());
  bool said = false;
  // Searches the whole monitor, since other lines may stand around the message. Monitor text is
  // Shift_JIS, so the literal is converted for the comparison.
  for (const auto& line : tovi().monitor().lines()) {
    said = said || line.text == Utf8ToSjis("FTPサーバーに接続できません");
  }
  EXPECT_TRUE(said);
}

// Works in the dialog once its first show has read the ownership list (the answer may come
// while the dialog still waits for the server, and must not wait on top of that wait).
ModalAnswerer::Answer InUploadDialog(std::function<void(gui::UploadDialog*)> work) {
  // Both lambdas hold copies of the work: WhenReady may run it after this answer has returned,
  // when a reference to the parameter would be dead.
  return [work](QWidget* modal) {
    auto* dialog = dynamic_cast<gui::UploadDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->WhenReady([dialog, work] { work(dialog); });
  };
}

TEST_F(DistributionWindowTest, UploadThroughTheDialogStoresTheScriptAndItsOwner) {
  // Each line of the list names a script file and its author, so "bob" is taken from the start.
  Serve("list.csv", "OTHER.KPX=bob\r\n");
  StartServer();
  settings().SetText("KPX作者名", "carol");
  const std::string script = Utf8ToSjis("begin\r\n  Title('NEWS'); Memo('ニュース');\r\nend.\r\n");
  std::optional<UploadOutcome> outcome;
  // Captures by reference are possible because Run, called below in the same scope, does not
  // return before the dialog is closed.
  answers.Then(InUploadDialog([&](gui::UploadDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("KPXのアップロード"));
    EXPECT_EQ(dialog->author_field()->text(), "carol");
    EXPECT_TRUE(dialog->script_view()->isReadOnly());
    // The script has CRLF line ends while a Qt text view gives back plain newlines, so the
    // expected text is adjusted.
    EXPECT_EQ(dialog->script_view()->toPlainText(), gui::ToQt(script).replace("\r\n", "\n"));
    dialog->author_field()->setText("bob");
    dialog->check_button()->click();  // "bob" owns a script already
    dialog->author_field()->setText("alice");
    dialog->check_button()->click();
    dialog->upload_button()->click();
    // Taken here, while the dialog still exists; after Run there is nothing left to ask.
    outcome = dialog->outcome();
  }));
  // One answer for each click above, in that order: the name in use, the name free, the upload
  // finished. Each box opens inside its click, so the work goes on only after the box is closed.
  answers.Then(ModalAnswerer::Click("OK"));
  answers.Then(ModalAnswerer::Click("OK"));
  answers.Then(ModalAnswerer::Click("OK"));
  gui::UploadDialog::Run(tovi(), runtime->relay(), script, &window());

  EXPECT_TRUE(answers.all_answered());
  EXPECT_EQ(answers.unexpected, 0);
  // An empty optional equals no outcome, so this also fails if the work in the dialog never ran.
  EXPECT_EQ(outcome, UploadOutcome::kUploaded);
  ASSERT_EQ(answers.texts.size(), 3u);
  EXPECT_EQ(
      answers.texts[0],
      QString::fromUtf8("作者名【bob】はすでに使用されています\n別の作者名を使用してください"));
  EXPECT_EQ(answers.texts[1], QString::fromUtf8("作者名【alice】は誰も使用していません"));
  EXPECT_EQ(answers.texts[2], QString::fromUtf8("アップロードが完了しました"));
  // The file takes its name from the script's Title, and its bytes must equal the Shift_JIS text
  // handed in.
  EXPECT_EQ(testing::ReadFile(server_dir() / "NEWS.KPX"), script);
  // The new owner is added as a last line and the line of "bob" stays untouched.
  EXPECT_EQ(testing::ReadFile(server_dir() / "list.csv"), "OTHER.KPX=bob\r\nNEWS.KPX=alice\r\n");
  // The author field became the author setting.
  EXPECT_EQ(settings().GetText("KPX作者名"), "alice");
}

TEST_F(DistributionWindowTest, AnUploadOfAnotherAuthorsTitleIsRefusedAndTheDialogStays) {
  Serve("list.csv", "OTHER.KPX=bob\r\n");
  StartServer();
  std::optional<UploadOutcome> outcome;
  bool still_open = false;
  answers.Then(InUploadDialog([&](gui::UploadDialog* dialog) {
    dialog->author_field()->setText("alice");
    // "alice" asks for the title OTHER, which the list gives to "bob". The refusal's box opens
    // within this click.
    dialog->upload_button()->click();
    outcome = dialog->outcome();
    // Must be read before the reject, which hides the dialog.
    still_open = dialog->isVisible();
    // A refused upload leaves the dialog open, so without this Run would not return.
    dialog->reject();
  }));
  answers.Then(ModalAnswerer::Click("OK"));
  gui::UploadDialog::Run(tovi(), runtime->relay(), "begin Title('OTHER'); end.", &window());

  EXPECT_EQ(outcome, UploadOutcome::kRefused);
  EXPECT_TRUE(still_open);
  ASSERT_EQ(answers.texts.size(), 1u);
  EXPECT_EQ(answers.texts[0], QString::fromUtf8("他の方が作られた同名のKPXが存在します\nKPX名を"
                                                "変えてからアップロードしてください"));
  // A refusal must leave no trace on the server: neither a changed list nor a stored script.
  EXPECT_EQ(testing::ReadFile(server_dir() / "list.csv"), "OTHER.KPX=bob\r\n");
  EXPECT_FALSE(std::filesystem::exists(server_dir() / "OTHER.KPX"));
}

TEST_F(DistributionWindowTest, TheWorkshopsUploadButtonOpensTheDialogOnTheEditorsScript) {
  StartServer();
  window().ShowPage(gui::Page::kWorkshop);
  gui::ScriptWorkshopPage& workshop = window().workshop_page();
  workshop.editor()->setPlainText(QString::fromUtf8("begin\n  Title('天気');\nend."));
  // Declared outside the answer, because the dialog's text has to outlast the dialog.
  QString shown;
  answers.Then(InUploadDialog([&](gui::UploadDialog* dialog) {
    shown = dialog->script_view()->toPlainText();
    dialog->reject();
  }));
  // Looks the button up by its object name; the click comes back only after the dialog was
  // rejected.
  workshop.findChild<QPushButton*>("upload")->click();
  EXPECT_TRUE(answers.all_answered());
  // The editor's text had no newline after "end."; the script given to the dialog has one.
  EXPECT_EQ(shown, QString::fromUtf8("begin\n  Title('天気');\nend.\n"));
}

}  // namespace
}  // namespace tovi
