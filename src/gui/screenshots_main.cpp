// `tovi-screenshots DIR`: opens the window on a fresh program folder and writes a PNG of every
// page and dialog into DIR, so that the window can be looked at without a desktop (run it
// under Xvfb: scripts/screenshots). Modal boxes are photographed while they are open and then
// answered, as a person would.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <QToolTip>
#include <deque>
#include <fstream>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

#include "gui/about_box.h"
#include "gui/basic_settings_page.h"
#include "gui/browser_view.h"
#include "gui/favorite_editor_dialog.h"
#include "gui/forced_deletion_dialog.h"
#include "gui/help_window.h"
#include "gui/mail_settings_page.h"
#include "gui/main_window.h"
#include "gui/monitor_page.h"
#include "gui/script_properties_dialog.h"
#include "gui/script_registration_page.h"
#include "gui/script_workshop_page.h"
#include "gui/snippet_label.h"
#include "gui/start_condition_dialog.h"
#include "gui/tray_icon.h"
#include "gui/upload_dialog.h"
#include "gui/web_page.h"
#include "gui/weekday_dialog.h"
#include "gui/window_runtime.h"
#include "text/code_page.h"
#include "text/sjis_literal.h"

namespace {

using tovi::Sjis;
using tovi::gui::Page;

// Saves widgets as PNG files and answers the modal boxes that open on the way. A modal box holds
// up the code that opened it in an event loop of its own, so ExpectModal has to come before the
// call that opens the box; the timer then finds the box from inside that loop. Expectations are
// used in the order they were given, one for each new box.
class Photographer {
 public:
  static constexpr int kSettleMilliseconds = 300;

  explicit Photographer(QString dir) : dir_(std::move(dir)) {
    timer_.setInterval(150);
    QObject::connect(&timer_, &QTimer::timeout, [this] { LookForModal(); });
    timer_.start();
  }

  void Save(QWidget* widget, const QString& name) {
    // Runs the layout and paint work left by the step before, so that it is in the picture. The
    // grab below renders this widget alone, without menus or popups lying over it; SaveScreen is
    // for those.
    QApplication::processEvents();
    widget->grab().save(QString("%1/%2.png").arg(dir_, name));
  }

  // What the screen shows over the window: its open menus and drop-down lists too.
  void SaveScreen(QWidget* window, const QString& name) {
    // A popup just shown is mapped and painted by the X server a little later; before that the
    // screen shows what lay there.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kSettleMilliseconds) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // The picture is cut from the screen at the window's frame, so it has the title bar, and a
    // popup reaching past the frame is cropped.
    const QRect frame = window->frameGeometry();
    QGuiApplication::primaryScreen()
        ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .save(QString("%1/%2.png").arg(dir_, name));
  }

  // The next modal box that opens is saved under `name`, then `answer` is given it.
  void ExpectModal(QString name, std::function<void(QWidget*)> answer = Dismiss) {
    // An answer that announces further boxes adds them at the back, so no earlier expectation may
    // still be waiting when it runs.
    expected_.emplace_back(std::move(name), std::move(answer));
  }

  // Clicking a button lets the box return a real answer to its caller, where a plain dialog is
  // rejected. A modal widget of neither kind is left as it is.
  static void Dismiss(QWidget* modal) {
    if (auto* box = dynamic_cast<QMessageBox*>(modal)) {
      // The last button is the refusing one where there are two (Cancel), else the only one.
      box->buttons().back()->click();
    } else if (auto* dialog = dynamic_cast<QDialog*>(modal)) {
      dialog->reject();
    }
  }

 private:
  void LookForModal() {
    // This is the innermost modal widget, so with dialogs nested on each other the newest one is
    // found first.
    QWidget* modal = QApplication::activeModalWidget();
    // A progress window answers nothing: it closes by itself (and is photographed on its own).
    if (!modal || dynamic_cast<QProgressDialog*>(modal)) return;
    for (const auto& seen : handled_) {
      if (seen == modal) return;
    }
    handled_.emplace_back(modal);
    // A box that was not announced is still saved, as unexpected_1, unexpected_2 and so on, and
    // dismissed, so that the run does not hang on it. The pair is a copy, which keeps it valid
    // after pop_front.
    auto [name, answer] = expected_.empty() ? std::pair{QString("unexpected_%1").arg(++unexpected_),
                                                        std::function<void(QWidget*)>(Dismiss)}
                                            : expected_.front();
    if (!expected_.empty()) expected_.pop_front();
    Save(modal, name);
    // Answered from a timer of its own, so that a box the answer opens is seen by this one.
    QTimer::singleShot(0, modal, [answer = std::move(answer), modal] { answer(modal); });
  }

  QString dir_;
  QTimer timer_;
  std::deque<std::pair<QString, std::function<void(QWidget*)>>> expected_;
  // Boxes photographed already (guarded: a box on the stack may reuse the address of the one
  // before, and a dialog is active again once the box it opened has closed).
  std::vector<QPointer<QWidget>> handled_;
  int unexpected_ = 0;
};

// Values are stored as Shift_JIS, so the Japanese name goes through Sjis; the ASCII values are the
// same bytes in both encodings.
void FillSampleSettings(tovi::SettingsStore& settings) {
  settings.SetText("POPサーバー", "pop.example.jp");
  settings.SetText("POPアカウント", "taro");
  settings.SetText("POPパスワード", "secret");
  settings.SetText("SMTPサーバー", "smtp.example.jp");
  settings.SetText("SMTPアカウント", "taro");
  settings.SetText("携帯電話のメールアドレス", "taro-phone@example.ne.jp");
  settings.SetText("Toviメールアドレス", "tovi@example.jp");
  settings.SetText("メール発信時のメールアドレス", "taro@example.jp");
  settings.SetText("発信者の名前", Sjis("山田太郎"));
  settings.SetBool("MultiRegForMailCmd", true);
}

// The debug panel's web and menu groups (the option selector refilled by the script), and the
// panel widened over the editor.
void PhotographWorkshopPanel(Photographer& camera, tovi::gui::ScriptWorkshopPage& page,
                             QWidget& window) {
  using tovi::gui::ScriptWorkshopPage;
  page.ShowSubPage(ScriptWorkshopPage::kScript);
  page.url_field()->setPlainText("http://example.jp/news");
  page.title_field()->setPlainText(QString::fromUtf8("今日のニュース"));
  // The radio buttons are addressed by their position among the page's children: 0 is the mail
  // group, 1 the web group and 2 the menu group. Another radio button placed before them would
  // shift these numbers.
  page.findChildren<QRadioButton*>().at(1)->click();
  camera.Save(&window, "70_workshop_web_inputs");
  page.menu_field()->setText("NEWS sports");
  page.editor()->setPlainText(QString::fromUtf8(
      "begin\n  SetKPXOption('見出しのみ,全文');\n  if not MenuCheck('NEWS') then exit;\n"
      "  Document := 'ニュース: ' + MenuArg(1) + ' (' + KPXOption + ')';\nend.\n"));
  page.Run(false);
  // A finished run moves on to another sub-page, so the script page has to be chosen again before
  // its panel is photographed.
  page.ShowSubPage(ScriptWorkshopPage::kScript);
  page.findChildren<QRadioButton*>().at(2)->click();
  page.option_box()->showPopup();
  // The open list is a window of its own and would be missing from a plain Save.
  camera.SaveScreen(&window, "71_workshop_menu_inputs");
  page.option_box()->hidePopup();
  page.WidenDebugPanel(true);
  camera.Save(&window, "72_workshop_panel_widened");
  // The panel and the first group are put back, so that the next photographs start from the usual
  // layout.
  page.WidenDebugPanel(false);
  page.findChildren<QRadioButton*>().at(0)->click();
}

// The editor's script menu, the filtered pane's menu and the load dialog.
void PhotographWorkshopMenus(Photographer& camera, tovi::gui::ScriptWorkshopPage& page,
                             QWidget& window) {
  using tovi::gui::ScriptWorkshopPage;
  page.ShowSubPage(ScriptWorkshopPage::kScript);
  // popup returns at once, unlike exec, so the menu is still open when the screen is saved.
  page.script_menu()->popup(page.editor()->mapToGlobal(QPoint(60, 60)));
  camera.SaveScreen(&window, "73_workshop_script_menu");
  page.script_menu()->hide();
  page.ShowSubPage(ScriptWorkshopPage::kFiltered);
  page.filtered_menu()->popup(page.filtered_pane()->mapToGlobal(QPoint(60, 60)));
  camera.SaveScreen(&window, "74_workshop_filtered_menu");
  page.filtered_menu()->hide();
  // The preview at the phone's line width (20 bytes) instead of 80.
  auto* wide = page.findChild<QCheckBox*>(QString::fromUtf8("ワードラップしない"));
  wide->click();
  page.FilterSource();
  camera.Save(&window, "77_workshop_filtered_phone_width");
  // The second click puts the option back as it was.
  wide->click();
  camera.ExpectModal("75_workshop_load_dialog");
  page.ChooseScriptToLoad();
  camera.ExpectModal("76_workshop_save_refused");
  page.editor()->setPlainText("begin\nend.\n");
  page.Save();
}

// A sample mail, a script with an error marked, then a good run's result and debug output.
void PhotographWorkshop(Photographer& camera, tovi::gui::WindowRuntime& runtime) {
  using tovi::gui::ScriptWorkshopPage;
  tovi::gui::MainWindow& window = runtime.window();
  ScriptWorkshopPage& page = window.workshop_page();
  window.ShowPage(Page::kWorkshop);
  page.source_pane()->setPlainText(QString::fromUtf8(
      "山田様\n\nいつもお世話になっております。\n本日の会議は15時からです。\n\n-- \n鈴木"));
  page.sender_address_field()->setText("suzuki@example.jp");
  page.sender_name_field()->setText(QString::fromUtf8("鈴木一郎"));
  page.subject_field()->setText(QString::fromUtf8("会議の件"));
  page.ShowSubPage(ScriptWorkshopPage::kSource);
  camera.Save(&window, "50_workshop_source");
  // The call with the stray semicolon cannot be parsed, so this run ends in the error box. The
  // script set after it is the same without that line.
  page.editor()->setPlainText(QString::fromUtf8(
      "begin\n  if Pos('example.jp', MailAddress) = 0 then exit;\n"
      "  Print('差出人: ' + PersonName);\n  Document := MailSubject + CR + LF + Document;\n"
      "  Nonsense(;\nend.\n"));
  camera.ExpectModal("52_workshop_error");
  page.Run(false);
  page.ShowSubPage(ScriptWorkshopPage::kScript);
  camera.Save(&window, "51_workshop_script_error_marked");
  // The sender's address set above contains the text looked for, so Pos is not 0, the exit is
  // passed over and the run reaches its output.
  page.editor()->setPlainText(QString::fromUtf8(
      "begin\n  if Pos('example.jp', MailAddress) = 0 then exit;\n"
      "  Print('差出人: ' + PersonName);\n  Document := MailSubject + CR + LF + Document;\n"
      "end.\n"));
  page.Run(false);
  // The run goes on to the filtered page by itself.
  camera.Save(&window, "54_workshop_filtered");
  page.ShowSubPage(ScriptWorkshopPage::kResult);
  camera.Save(&window, "53_workshop_result");
  PhotographWorkshopPanel(camera, page, window);
  PhotographWorkshopMenus(camera, page, window);
}

// Each help book at its contents, and a page of each further down with its examples.
void PhotographHelp(Photographer& camera, tovi::gui::MainWindow& window) {
  using tovi::HelpBook;
  const std::tuple<HelpBook, const char*, const char*> kBooks[] = {
      {HelpBook::kLanguage, "60_help_ppa", "errors"},
      {HelpBook::kLibrary, "61_help_kpx", "Clip"},
      {HelpBook::kManual, "62_help_tovi", "commands"}};
  for (auto [book, name, section] : kBooks) {
    tovi::gui::ShowHelp(book, &window);
    // The help window is found as a child of the main window; if there is none, the remaining
    // books are left out.
    auto* help = window.findChild<tovi::gui::HelpWindow*>();
    if (help == nullptr) return;
    camera.Save(help, name);
    help->browser()->scrollToAnchor(section);
    // Each book gives two files, for example 60_help_ppa and 60_help_ppa_errors.
    camera.Save(help, QString(name) + "_" + section);
  }
  window.findChild<tovi::gui::HelpWindow*>()->close();
}

// The window's top-level widget whose class is `name` (a tooltip, a popup), or nullptr.
QWidget* TopLevelOfClass(const char* name) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    // inherits compares names from Qt's meta-object data, so a private class such as QTipLabel can
    // be found without its header. Hidden windows are passed over, since Qt may keep one for later
    // use.
    if (widget->isVisible() && widget->inherits(name)) return widget;
  }
  return nullptr;
}

// The editor aids: the template dialog and question, the snippet labels of each debug group
// with a hint, the categories, a dropped mail, the sender split question and the icon list.
void PhotographWorkshopAids(Photographer& camera, tovi::gui::WindowRuntime& runtime) {
  using tovi::gui::ScriptWorkshopPage;
  tovi::gui::MainWindow& window = runtime.window();
  ScriptWorkshopPage& page = window.workshop_page();
  tovi::gui::WorkshopAids& aids = page.aids();
  window.ShowPage(Page::kWorkshop);
  page.ShowSubPage(ScriptWorkshopPage::kScript);
  // LoadTemplate opens its question before it returns, so the expectation comes first; the same
  // holds for EditTemplate.
  camera.ExpectModal("57_workshop_template_load_question");
  aids.LoadTemplate();
  camera.ExpectModal("57_workshop_template_edit");
  aids.EditTemplate();
  page.url_field()->setPlainText("http://example.jp/news/");
  page.title_field()->setPlainText(QString::fromUtf8("今日のニュース"));
  page.menu_field()->setText(QString::fromUtf8("NEWS スポーツ"));
  const char* kGroups[] = {"57_workshop_snippets_mail", "57_workshop_snippets_web",
                           "57_workshop_snippets_menu"};
  // The list follows the same order as kGroups, mail, web and menu, so one index serves both.
  const QList<QRadioButton*> choices = page.findChildren<QRadioButton*>();
  for (int group = 0; group < 3; ++group) {
    choices[group]->click();
    camera.Save(&window, kGroups[group]);
  }
  for (auto [kind, name] : {std::pair{tovi::SnippetKind::kMailAddress, "57_workshop_hint_mail"},
                            std::pair{tovi::SnippetKind::kKpxOption, "57_workshop_hint_option"}}) {
    auto* label =
        page.findChild<tovi::gui::SnippetLabel*>(QString("snippet_%1").arg(static_cast<int>(kind)));
    // A label of a group not chosen is hidden and gives no usable position, so its group is chosen
    // first: 2 for the option label, 0 for the mail address.
    if (!label->isVisible()) choices[kind == tovi::SnippetKind::kKpxOption ? 2 : 0]->click();
    // No mouse rests on the label here, so its hint is shown by hand.
    QToolTip::showText(label->mapToGlobal(label->rect().center()), label->toolTip(), label);
    QApplication::processEvents();
    // If no visible tooltip window is found, this photograph is left out and the tour goes on.
    if (QWidget* tip = TopLevelOfClass("QTipLabel")) camera.Save(tip, name);
    QToolTip::hideText();
  }
  choices[0]->click();
  aids.category_selector()->showPopup();
  QApplication::processEvents();
  // The list sits in a popup window separate from the selector, and that window is what gets
  // saved.
  camera.Save(aids.category_selector()->view()->window(), "57_workshop_categories");
  aids.category_selector()->hidePopup();

  // Both events below hold a pointer to this object, not a copy, so it has to live until the drop
  // has been handled.
  QMimeData mail;
  mail.setText(QString::fromUtf8(
      "送信者: \"鈴木一郎\" <suzuki@example.jp>\r\n宛先: taro@example.jp\r\n件名 : 会議の件\r\n"
      "日付: 2026/12/20 10:00\r\n山田様\r\n\r\n本日の会議は15時からです。\r\n"));
  // As a mail program's drag: it enters the window, then drops.
  QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mail, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &enter);
  QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mail, Qt::LeftButton, Qt::NoModifier);
  // sendEvent delivers the drop before it returns, so a box opened by the handler is already up
  // inside that call.
  camera.ExpectModal("57_workshop_mail_dropped");
  QApplication::sendEvent(&window, &drop);
  camera.Save(&window, "57_workshop_after_mail_drop");
  // The labels dropped onto the editor, the caret on its second line.
  QTextCursor caret(page.editor()->document()->findBlockByNumber(1));
  page.editor()->setTextCursor(caret);
  for (tovi::SnippetKind kind : {tovi::SnippetKind::kMailAddress, tovi::SnippetKind::kSubject,
                                 tovi::SnippetKind::kCategory}) {
    aids.editor_drops().InsertSnippet(kind);
  }
  camera.Save(&window, "57_workshop_snippets_dropped");
  QLineEdit* name = page.sender_name_field();
  name->setText(QString::fromUtf8("鈴木一郎 <suzuki@example.jp>"));
  camera.ExpectModal("57_workshop_sender_split_question");
  // setText raises neither textEdited nor editingFinished, so the two signals that typing and
  // leaving the field would raise are sent by hand, in that order.
  Q_EMIT name->textEdited(name->text());
  Q_EMIT name->editingFinished();

  const std::pair<tovi::ScriptListView, const char*> kViews[] = {
      {tovi::ScriptListView::kLargeIcons, "57_workshop_icon_list_large"},
      {tovi::ScriptListView::kSmallIcons, "57_workshop_icon_list_small"},
      {tovi::ScriptListView::kList, "57_workshop_icon_list_list"},
      {tovi::ScriptListView::kDetails, "57_workshop_icon_list_details"}};
  for (auto [view, file] : kViews) {
    aids.ShowIconList(view);
    camera.Save(&window, file);
  }
  // Puts the list away again, so that it is not in the photographs that follow.
  aids.HideIconList();
}

// The distribution server for the update's photographs: pyftpdlib on 127.0.0.1 serving a
// folder of scripts (without pyftpdlib the update shows its connection failure instead).
class SampleDistributionServer {
 public:
  // The files are written before the server starts, and the settings are changed last, when the
  // port is known. The settings stay changed after the server has ended.
  SampleDistributionServer(const QString& folder, tovi::SettingsStore& settings) {
    QDir().mkpath(folder);
    const std::pair<const char*, const char*> kScripts[] = {
        {"TRAIN.KPX",
         "begin Title('運行情報'); Memo('電車の運行情報を朝7時に送ります'); "
         "Register('TRAIN'); DefaultInterval(diClock, 700, dwAll); end."},
        {"STOCK.KPX", "begin Title('株価'); Memo('株価の一覧'); Register('KABU'); end."}};
    for (auto [name, body] : kScripts) {
      // The unnamed stream closes at the end of the statement, so the script is complete on disk
      // before the server can hand it out.
      std::ofstream(QString(folder + "/" + name).toStdString(), std::ios::binary)
          << tovi::Utf8ToSjis(body);
    }
    // One line for each script, its file name and then the name it belongs to. Binary mode keeps
    // the CR LF exactly as written.
    std::ofstream(QString(folder + "/list.csv").toStdString(), std::ios::binary)
        << "TRAIN.KPX=suzuki\r\nSTOCK.KPX=tanaka\r\n";
    QTcpServer probe;
    // Listening without a port number lets the system choose a free one. The probe is closed once
    // the number is known, so that the server can bind it.
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    server_.start("/usr/bin/python3",
                  {"-m", "pyftpdlib", "-i", "127.0.0.1", "-p", QString::number(port), "-d", folder,
                   "-u", "scripts", "-P", "sample-pass"});
    // This says that the process runs, not that it accepts connections yet, so the caller waits a
    // little longer before using it.
    server_.waitForStarted();
    settings.SetText("DistributionServer", "127.0.0.1");
    settings.SetText("DistributionPort", std::to_string(port));
    settings.SetText("DistributionUser", "scripts");
    settings.SetText("DistributionPassword", "sample-pass");
  }
  ~SampleDistributionServer() {
    server_.terminate();
    // Destroying a QProcess whose program still runs would kill it, so its end is awaited.
    server_.waitForFinished();
  }

 private:
  QProcess server_;
};

// Waits up to `seconds` while the window keeps running, until `done`.
void WaitFor(const std::function<bool()>& done, int seconds) {
  // A condition that stays false turns this into a plain pause: with 1 second the window just runs
  // for about that long. The caller is not told whether the condition was met or the time ran out.
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < seconds * 1000) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
}

// The properties dialog of the first row with its two schedule dialogs, then its source.
void PhotographRowDialogs(Photographer& camera, tovi::gui::MainWindow& window) {
  tovi::gui::ScriptRegistrationPage& page = window.registration_page();
  // The current row decides what the dialogs below show. If no row matches the name, value falls
  // back to the first row.
  page.list()->setCurrentItem(
      page.list()->findItems("news", Qt::MatchExactly).value(0, page.list()->topLevelItem(0)));
  // This answer runs inside the properties dialog's own loop. Each edit call opens a dialog on
  // top, which is saved and dismissed before the next line runs, and the last line rejects the
  // properties dialog so that OpenProperties can return.
  camera.ExpectModal("56_script_properties", [&camera](QWidget* modal) {
    auto* dialog = dynamic_cast<tovi::gui::ScriptPropertiesDialog*>(modal);
    camera.ExpectModal("57_script_properties_start_condition");
    dialog->EditStartCondition();
    camera.ExpectModal("58_script_properties_weekday");
    dialog->EditDays();
    dialog->reject();
  });
  page.OpenProperties();
  camera.ExpectModal("59_script_source");
  page.ShowSource();
}

// "更新": its progress window, then a real update's monitor lines and the rows it added.
void PhotographUpdate(Photographer& camera, tovi::gui::WindowRuntime& runtime) {
  tovi::gui::MainWindow& window = runtime.window();
  // Shown by hand at step 1 of 3, so that it stays open for its picture; LookForModal passes over
  // progress windows, and therefore the loop below finds and saves it.
  runtime.ui().ShowProgress(Sjis("KPXをダウンロードしています"), 1, 3);
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (dynamic_cast<QProgressDialog*>(top) && top->isVisible())
      camera.Save(top, "70_update_progress");
  }
  runtime.ui().CloseProgress();
  window.registration_page().Update();
  WaitFor([] { return false; }, 1);  // the monitor shows its new rows
  camera.Save(&window, "71_update_monitor");
  window.ShowPage(Page::kRegistration);
  camera.Save(&window, "72_script_registration_after_update");
}

// The workshop's upload dialog (before and after it has read the server's ownership list) and
// its author check.
void PhotographUpload(Photographer& camera, tovi::gui::WindowRuntime& runtime) {
  // The author is set before the dialog opens. The name is in neither line of the sample server's
  // list.
  runtime.tovi().settings().SetText("KPX作者名", "yamada");
  const std::string script = tovi::Utf8ToSjis(
      "begin\r\n  Title('ニュース');\r\n  Memo('ニュースの見出しを送ります');\r\n"
      "  Category('ニュース');\r\n  Register('NEWS');\r\nend.\r\n");
  // The first picture shows the dialog as it opens. This answer does not close it but leaves a
  // callback for when it is ready, which takes the second picture, runs the author check and then
  // rejects the dialog.
  camera.ExpectModal("73_upload_connecting", [&camera](QWidget* modal) {
    auto* dialog = dynamic_cast<tovi::gui::UploadDialog*>(modal);
    dialog->WhenReady([&camera, dialog] {
      camera.Save(dialog, "74_upload");
      camera.ExpectModal("75_upload_author_check");
      dialog->check_button()->click();
      dialog->reject();
    });
  });
  tovi::gui::UploadDialog::Run(runtime.tovi(), runtime.relay(), script, &runtime.window());
}

// Writes three sample scripts, registers them and photographs the list with its dialogs, then goes
// on to the update and the upload, which need the sample server.
void PhotographRegistration(Photographer& camera, tovi::gui::WindowRuntime& runtime,
                            const std::filesystem::path& home) {
  // The first name is the row that PhotographRowDialogs looks for. Its script also sets options, a
  // category and an interval, which the other two leave out.
  const std::pair<const char*, const char*> kScripts[] = {
      {"news",
       "begin\r\n  Title('ニュース');\r\n"
       "  Memo('ニュースの見出しを送ります 詳しくは http://example.jp/news');\r\n"
       "  Register('NEWS');\r\n  Category('ニュース');\r\n"
       "  SetKPXOption('国内,海外,経済');\r\n"
       "  DefaultInterval(diInterval, 300, dwMon + dwFri);\r\n"
       "  if KPXOption = '' then exit;\r\n"
       "  Document := 'ニュース(' + KPXOption + ')' + CR + LF + Document;\r\nend.\r\n"},
      {"weather",
       "begin Title('天気予報'); Memo('朝の天気予報'); Register('TENKI'); "
       "end."},
      {"signature", "begin Title('署名削除'); Memo('メールの署名を削除します'); end."}};
  std::vector<std::filesystem::path> files;
  std::filesystem::create_directories(home / "samples");
  for (auto [name, body] : kScripts) {
    files.push_back(home / "samples" / (std::string(name) + ".KPX"));
    // Script files hold Shift_JIS, so the UTF-8 literal is converted on the way out.
    std::ofstream(files.back(), std::ios::binary) << tovi::Utf8ToSjis(body);
  }
  tovi::gui::MainWindow& window = runtime.window();
  window.ShowPage(Page::kRegistration);
  window.registration_page().Register(files);
  camera.Save(&window, "55_script_registration");
  PhotographRowDialogs(camera, window);
  // A local of this function, so the server runs until both the update and the upload are done. It
  // also has to come before them because it writes the connection settings.
  SampleDistributionServer server(QString::fromStdString((home / "distribution").string()),
                                  runtime.tovi().settings());
  WaitFor([] { return false; }, 1);  // the server binds its port
  PhotographUpdate(camera, runtime);
  PhotographUpload(camera, runtime);
}

void PhotographScheduleDialogs(Photographer& camera, tovi::gui::WindowRuntime& runtime) {
  using tovi::gui::StartConditionDialog;
  using tovi::gui::WeekdayDialog;
  // The results of these calls are dropped: each dialog is opened for its picture and then
  // dismissed.
  camera.ExpectModal("40_start_condition_all");
  StartConditionDialog::Edit({Sjis("一定間隔"), "05:00"},
                             tovi::web::StartConditionDialog::kAllChoices, &runtime.window());
  camera.ExpectModal("41_start_condition_scheduled");
  StartConditionDialog::Edit({Sjis("指定時間"), "07:30"}, 2, &runtime.window());
  camera.ExpectModal("42_start_condition_normal_only");
  StartConditionDialog::Edit({Sjis("通常"), ""}, 0, &runtime.window());
  camera.ExpectModal("43_weekday", [&camera](QWidget* modal) {
    auto* dialog = dynamic_cast<WeekdayDialog*>(modal);
    // The dialog opens with Monday, Wednesday and Friday ticked. Clicking just the ticked boxes
    // gives three clicks and leaves no day chosen, which the next picture needs.
    for (int day = 0; day < 7; ++day) {
      if (dialog->day_box(day)->isChecked()) dialog->day_box(day)->click();
    }
    camera.ExpectModal("44_weekday_none_ticked");
    dialog->findChildren<QPushButton*>().front()->click();
    // The delay is longer than the 150 ms between two looks for a modal box, so a box opened by
    // the click can be saved and answered before this dialog is rejected.
    QTimer::singleShot(600, dialog, [dialog] { dialog->reject(); });
  });
  WeekdayDialog::Edit(Sjis("月水金"), runtime.ui(), &runtime.window());
}

void PhotographDialogs(Photographer& camera, tovi::gui::WindowRuntime& runtime) {
  tovi::gui::MainWindow& window = runtime.window();
  window.ShowPage(Page::kMail);
  // Two rules are entered first, so that the list has rows when the dialog opens and row 0 can be
  // selected.
  auto& deletion = runtime.relay().forced_deletion();
  deletion.ConfirmRule(runtime.ui(), {Sjis("件名"), Sjis("未承諾広告"), Sjis("広告メール")},
                       std::nullopt);
  deletion.ConfirmRule(runtime.ui(), {Sjis("メールアドレス"), "@spam.example", ""}, std::nullopt);
  camera.ExpectModal("20_forced_deletion", [&camera](QWidget* modal) {
    auto* dialog = dynamic_cast<tovi::gui::ForcedDeletionDialog*>(modal);
    // Properties and Delete below are called without naming a rule, so the row is selected first.
    dialog->rule_list()->topLevelItem(0)->setSelected(true);
    // This sits three deep: the list dialog opens the editor, and the editor opens its message.
    // Each level is announced just before the call that opens it, so the queue is empty in between
    // and the names reach the right boxes.
    camera.ExpectModal("21_forced_deletion_rule", [&camera](QWidget* editor) {
      camera.ExpectModal("22_forced_deletion_rule_empty_condition");
      // An empty condition is refused with its message; then the editor is cancelled.
      editor->findChild<QLineEdit*>("condition")->clear();
      editor->findChildren<QPushButton*>().front()->click();
      QTimer::singleShot(600, editor, [editor] { dynamic_cast<QDialog*>(editor)->reject(); });
    });
    dialog->Properties();
    camera.ExpectModal("23_forced_deletion_confirm");
    dialog->Delete();
    // The list dialog is accepted here, where most answers in this tour reject, and
    // OpenForcedDeletionDialog can return.
    dialog->accept();
  });
  window.mail_page().OpenForcedDeletionDialog();

  runtime.tovi().settings().SetBool("送信Noを送信者のメールアドレスに割り込ませる", true);
  // One call leads to both boxes, so both are announced beforehand, in the order in which they
  // open.
  camera.ExpectModal("24_numbering");
  camera.ExpectModal("25_numbering_needs_domain");
  window.mail_page().OpenNumberingDialog();

  camera.ExpectModal("26_special_characters");
  window.mail_page().findChild<QPushButton*>("special_characters")->click();

  camera.ExpectModal("27_too_many_messages");
  camera.ExpectModal("28_too_many_messages_delete");
  // The core's question is called directly with a count of 12, so no mailbox with that many
  // messages is needed.
  runtime.relay().relay().ConfirmManyMessages(12);

  camera.ExpectModal("29_about");
  tovi::gui::ShowAboutBox(&window);
  PhotographScheduleDialogs(camera, runtime);
}

// A small site on 127.0.0.1 for the web page to show and read.
class SampleSite {
 public:
  // Writes the page, picks a free port in the same way as SampleDistributionServer and starts the
  // web server on it. The port is kept, because Url builds the address from it.
  explicit SampleSite(const QString& folder) {
    QDir().mkpath(folder);
    QFile page(folder + "/index.html");
    page.open(QIODevice::WriteOnly);
    page.write(QString::fromUtf8(
                   "<html><head><meta charset=\"UTF-8\"><title>今日のニュース</title></head>"
                   "<body><h1>今日のニュース</h1>\n<p>東京は晴れ、最高気温は18度の予報です。</p>\n"
                   "<p><a href=\"/sports.html\">スポーツ</a> | <a href=\"/weather.html\">天気</a>"
                   "</p>\n<p>新しい駅が来月開業します。</p>\n</body></html>\n")
                   .toUtf8());
    // Closing writes out what is still buffered, so the server finds the whole page.
    page.close();
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    port_ = probe.serverPort();
    probe.close();
    server_.start("python3", {"-m", "http.server", "--bind", "127.0.0.1", QString::number(port_),
                              "--directory", folder});
    server_.waitForStarted();
  }
  ~SampleSite() {
    server_.terminate();
    server_.waitForFinished();
  }
  QString Url() const { return QString("http://127.0.0.1:%1/index.html").arg(port_); }

 private:
  QProcess server_;
  quint16 port_ = 0;
};

void PhotographWebPage(Photographer& camera, tovi::gui::WindowRuntime& runtime,
                       const QString& folder) {
  tovi::gui::MainWindow& window = runtime.window();
  tovi::gui::WebPage& page = window.web_page();
  // A local, so the site answers until the last picture of the web page has been taken.
  SampleSite site(folder);
  WaitFor([] { return false; }, 1);  // the server binds its port
  window.ShowPage(Page::kWeb);
  page.address_box()->setEditText(site.Url());
  page.Open();
  camera.Save(&window, "30_web_phone_text");
  auto* tabs = page.findChild<QTabWidget*>("web_tabs");
  // The phone text was saved above; from here on the browser tab is in front.
  tabs->setCurrentIndex(0);
  // Goes on as soon as the page has loaded, or after 20 seconds even if it has not.
  WaitFor([&page] { return page.progress()->value() == 100; }, 20);
  WaitFor([] { return false; }, 1);  // the view paints
  page.PasteFromBrowser();
  // The name is emptied and the address replaced after the paste, so the entry is registered with
  // no name and an address without a scheme.
  page.name_field()->clear();
  page.url_field()->setText("example.jp/weather");
  page.Register();
  camera.Save(&window, "31_web_browser");
  // EditSelected takes no argument and works on the current favourite, so the first one is made
  // current.
  page.favorites()->setCurrentItem(page.favorites()->topLevelItem(0));
  camera.ExpectModal("32_favorite_editor", [&camera](QWidget* modal) {
    auto* editor = dynamic_cast<tovi::gui::FavoriteEditorDialog*>(modal);
    camera.ExpectModal("33_favorite_start_condition");
    editor->EditStartCondition();
    camera.ExpectModal("34_favorite_weekday");
    editor->EditDays();
    editor->reject();
  });
  page.EditSelected();
}

}  // namespace

int main(int argc, char** argv) {
  tovi::gui::PrepareBrowserEngine();
  QApplication app(argc, argv);
  // The count is taken after QApplication has removed its own options, such as -platform, so those
  // do not pass for the folder.
  if (argc < 2) {
    std::fprintf(stderr, "usage: tovi-screenshots DIR\n");
    return 2;
  }
  QApplication::setWindowIcon(tovi::gui::ProgramIcon());
  // Both folders are deleted by their destructors. They are declared before the runtime and so
  // outlive it, which keeps its files in place until it has shut down.
  QTemporaryDir home;
  QTemporaryDir secrets;
  // Set before the runtime is built, so that data kept under this path goes to the temporary
  // folder and not to the user's own.
  qputenv("XDG_DATA_HOME", secrets.path().toUtf8());
  // The camera has to exist before Start, which already opens a box that needs an answer.
  Photographer camera(QString::fromLocal8Bit(argv[1]));
  tovi::gui::WindowRuntime runtime(tovi::ProgramFolder(home.path().toStdString()),
                                   tovi::RealPlatformParts());
  camera.ExpectModal("00_first_run");
  if (runtime.Start()) return 1;
  tovi::gui::MainWindow& window = runtime.window();
  // A fixed size gives the window photographs the same dimensions from run to run.
  window.resize(1000, 740);

  // Factory settings lack the accounts: the start is refused with its alert.
  camera.ExpectModal("10_start_refused");
  window.start_button()->click();
  // The click returns after the alert has been dismissed, so this picture shows the window without
  // it.
  camera.Save(&window, "01_monitor");

  tovi::SettingsStore& settings = runtime.tovi().settings();
  FillSampleSettings(settings);
  // The samples were written straight into the store, so the pages have to be told to show them.
  window.ShowSettings();
  // The monitor page is missing here because it has its own pictures, one above and one at the
  // end.
  const std::pair<Page, const char*> kPages[] = {{Page::kBasic, "02_basic_settings"},
                                                 {Page::kMail, "03_mail_settings"},
                                                 {Page::kWorkshop, "04_script_workshop"},
                                                 {Page::kRegistration, "05_script_registration"},
                                                 {Page::kWeb, "06_web"}};
  for (auto [page, name] : kPages) {
    window.ShowPage(page);
    camera.Save(&window, name);
    // The whole of a scrolling page, as if the window were tall enough.
    if (auto* area =
            window.findChild<QStackedWidget*>()->currentWidget()->findChild<QScrollArea*>()) {
      camera.Save(area->widget(), QString(name) + "_full");
    }
  }
  PhotographWorkshop(camera, runtime);
  PhotographHelp(camera, window);
  PhotographRegistration(camera, runtime, home.path().toStdString());
  PhotographWorkshopAids(camera, runtime);
  // MainWindow has no call that leaves debug mode, so the ordinary pages are photographed before
  // this point.
  window.EnterDebugMode();
  window.ShowPage(Page::kBasic);
  camera.Save(&window, "07_basic_settings_debug");
  PhotographDialogs(camera, runtime);
  PhotographWebPage(camera, runtime, home.path() + "/site");
  window.ShowPage(Page::kMonitor);
  // Taken last, so the monitor shows what the tour itself has written to it.
  camera.Save(&window, "08_monitor_after_dialogs");
  return 0;
}
