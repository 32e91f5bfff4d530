/*
 * Combines an address bar, a browser view, the text made for the phone, the web filter options and
 * the favorites list on one page. Open sends an address through the relay's web reader and then to
 * the view, while Browse goes to the view alone. The view is created on the first show or Browse,
 * and its callbacks feed the history, the progress bar and the current item's address and title.
 * Changes to favorites go through favorites_list_, after which the tree is rebuilt from it.
 */
#include "gui/web_page.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/browser_view.h"
#include "gui/favorite_editor_dialog.h"
#include "gui/form_rows.h"
#include "gui/qt_text.h"
#include "text/sjis_literal.h"

namespace tovi::gui {
namespace {

// The order must match the cells ShowFavorites puts into a row, and the section widths set in
// BuildFavorites go by the same positions.
const std::vector<const char*> kFavoriteColumns = {"No", "名前", "URL", "起動条件", "時間", "曜日"};

QPushButton* NamedButton(const char* caption, const char* name) {
  auto* button = new QPushButton(Caption(caption));
  button->setObjectName(name);
  return button;
}

// The address the view is sent to: the reader's completion, so both load the same page.
QUrl ViewAddress(const std::string& address) {
  std::string completed = address;
  std::string upper = completed;
  // Through unsigned char, because toupper is undefined for negative values, which bytes above
  // 0x7F become where char is signed.
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (upper.find("HTTP://") == std::string::npos && upper.find("HTTPS://") == std::string::npos &&
      upper.rfind("ABOUT:", 0) != 0) {
    completed = "http://" + completed;
  }
  return QUrl::fromUserInput(ToQt(completed));
}

}  // namespace

WebPage::WebPage(Tovi& tovi, RelayAssembly& relay, QWidget* parent)
    : FramePage(parent),
      tovi_(tovi),
      relay_(relay),
      binder_(tovi.settings()),
      favorites_list_(tovi.settings()) {
  // Starts as an empty holder with a layout; EnsureBrowser puts the view into it later.
  browser_area_ = new QWidget;
  auto* browser_layout = new QVBoxLayout(browser_area_);
  browser_layout->setContentsMargins(0, 0, 0, 0);
  phone_text_ = new QPlainTextEdit;
  phone_text_->setObjectName("phone_text");
  phone_text_->setReadOnly(true);
  auto* tabs = new QTabWidget;
  // ShowPhoneText finds the tabs by this name, so the two must change together.
  tabs->setObjectName("web_tabs");
  tabs->addTab(browser_area_, Caption("ブラウザ"));
  tabs->addTab(phone_text_, Caption("携帯向けテキスト"));
  auto* settings = new QWidget;
  auto* settings_layout = new QHBoxLayout(settings);
  settings_layout->setContentsMargins(0, 0, 0, 0);
  settings_layout->addWidget(BuildOptions());
  settings_layout->addWidget(BuildFavorites(), 1);
  auto* splitter = new QSplitter(Qt::Vertical);
  splitter->addWidget(tabs);
  splitter->addWidget(Scrolling(settings));
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(BuildToolbar());
  layout->addWidget(splitter, 1);
}

QWidget* WebPage::BuildToolbar() {
  auto* bar = new QWidget;
  // Two rows, so that the page fits a small window.
  auto* rows = new QVBoxLayout(bar);
  rows->setContentsMargins(0, 0, 0, 0);
  auto* row = new QHBoxLayout;
  auto* buttons = new QHBoxLayout;
  rows->addLayout(row);
  rows->addLayout(buttons);
  address_box_ = new QComboBox;
  address_box_->setObjectName("address_box");
  address_box_->setEditable(true);
  // AddToHistory manages the entries; without NoInsert the box would also add the typed text
  // itself when Enter is pressed.
  address_box_->setInsertPolicy(QComboBox::NoInsert);
  address_box_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  address_box_->setMinimumWidth(200);
  connect(address_box_->lineEdit(), &QLineEdit::returnPressed, this, [this] { Open(); });
  auto* open = NamedButton("開く", "open");
  connect(open, &QPushButton::clicked, this, [this] { Open(); });
  difference_ = new QComboBox;
  difference_->setObjectName("difference");
  difference_->addItems({Caption("差分作成有"), Caption("差分作成無")});
  // Starts at \"without difference\". Open treats index 0 as the request for one, so the order of
  // the two items matters.
  difference_->setCurrentIndex(1);
  back_ = NamedButton("←", "back");
  forward_ = NamedButton("→", "forward");
  auto* home = NamedButton("HOME", "home");
  auto* search = NamedButton("検索", "search");
  auto* stop = NamedButton("中止", "stop");
  // Both stay disabled until the view reports a history through ShowHistoryButtons.
  back_->setEnabled(false);
  forward_->setEnabled(false);
  connect(back_, &QPushButton::clicked, this, [this] {
    // The view may not exist yet. A load under way is stopped before the step through the history.
    if (!browser_) return;
    browser_->Stop();
    browser_->Back();
  });
  connect(forward_, &QPushButton::clicked, this, [this] {
    if (!browser_) return;
    browser_->Stop();
    browser_->Forward();
  });
  connect(home, &QPushButton::clicked, this,
          [this] { Browse(binder_.settings().GetText("WebHomePage")); });
  connect(search, &QPushButton::clicked, this,
          [this] { Browse(binder_.settings().GetText("WebSearchPage")); });
  connect(stop, &QPushButton::clicked, this, [this] {
    if (browser_) browser_->Stop();
  });
  progress_ = new QProgressBar;
  progress_->setObjectName("progress");
  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->setFixedWidth(90);
  progress_->setTextVisible(false);
  row->addWidget(new QLabel(Caption("アドレス")));
  row->addWidget(address_box_, 1);
  row->addWidget(open);
  row->addWidget(difference_);
  // The casts give the braced list a single element type, which the range-for needs to deduce it.
  for (QWidget* widget : {static_cast<QWidget*>(back_), static_cast<QWidget*>(forward_),
                          static_cast<QWidget*>(home), static_cast<QWidget*>(search),
                          static_cast<QWidget*>(stop), static_cast<QWidget*>(progress_)}) {
    // The address box takes the room; the buttons stay as wide as their captions.
    widget->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    buttons->addWidget(widget);
  }
  buttons->addStretch(1);
  return bar;
}

QWidget* WebPage::BuildOptions() {
  QFormLayout* form;
  QGroupBox* group = FormGroup("WEBﾌｨﾙﾀｰ", &form);
  QCheckBox* difference = binder_.Check("Web差分を出力する", "差分を出力する");
  QCheckBox* exclude_forms = binder_.Check("Web差分からフォームを除外", "フォームは差分から除外");
  form->addRow(difference);
  // The check box sits in a widget of its own so that the rule below can hide the indented row as
  // a whole.
  auto* indented = new QWidget;
  auto* indent = new QHBoxLayout(indented);
  indent->setContentsMargins(20, 0, 0, 0);
  indent->addWidget(exclude_forms);
  form->addRow(indented);
  form->addRow(binder_.Check("自動処理時にウェブ更新なければ送信しない",
                             "自動処理時にウェブの内容に変更がない場合は送信しない"));
  form->addRow(binder_.Check("IFRAMEタグを解析してリンクを生成する",
                             "IFRAMEタグを解析してリンクを生成する"));
  QLineEdit* mark = binder_.Text("リンクを表す文字");
  mark->setMaximumWidth(60);
  const QString hint = Caption("ウェブを読み込んだ場合にリンクを示す記号を指定します");
  mark->setToolTip(hint);
  AddRow(form, "リンクを表す文字", mark);
  QLabel* hint_label = Hint(hint);
  form->addRow(hint_label);
  QCheckBox* limit_url =
      binder_.Check("送信するURLの文字数を制限する", "送信するURLの文字数を制限する");
  QSpinBox* url_limit = binder_.Number("送信URL文字数制限", 1, 9999);
  auto* url_row = new QWidget;
  auto* url_layout = new QHBoxLayout(url_row);
  url_layout->setContentsMargins(0, 0, 0, 0);
  url_layout->addWidget(limit_url);
  url_layout->addWidget(url_limit);
  QLabel* unit = new QLabel(Caption("バイト"));
  url_layout->addWidget(unit);
  url_layout->addStretch(1);
  form->addRow(url_row);
  form->addRow(binder_.Check("WebNoDownLoad", "自動受信中はWebの画像をダウンロードしない"));
  // Runs after each binder refresh and reads the stored settings rather than the check boxes. The
  // form exclusion shows only while differences are output, and the limit with its unit only while
  // limiting is on. The widgets are captured as pointers by value, since the local variables are
  // gone by then.
  binder_.OnRefresh([this, indented, url_limit, unit] {
    SettingsStore& settings = binder_.settings();
    indented->setVisible(settings.GetBool("Web差分を出力する"));
    const bool limited = settings.GetBool("送信するURLの文字数を制限する");
    url_limit->setVisible(limited);
    unit->setVisible(limited);
  });
  return group;
}

QWidget* WebPage::BuildFavorites() {
  auto* group = new QGroupBox(Caption("お気に入り"));
  auto* layout = new QGridLayout(group);
  name_field_ = new QLineEdit;
  name_field_->setObjectName("favorite_name");
  url_field_ = new QLineEdit;
  url_field_->setObjectName("favorite_url");
  auto* add = NamedButton("登録", "favorite_register");
  auto* paste = NamedButton("内蔵ﾌﾞﾗｳｻﾞから貼付", "favorite_paste");
  auto* remove = NamedButton("削除", "favorite_delete");
  connect(add, &QPushButton::clicked, this, [this] { Register(); });
  connect(paste, &QPushButton::clicked, this, [this] { PasteFromBrowser(); });
  connect(remove, &QPushButton::clicked, this, [this] { DeleteSelected(); });
  favorites_ = new QTreeWidget;
  favorites_->setObjectName("favorites");
  favorites_->setRootIsDecorated(false);
  favorites_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  QStringList headers;
  for (const char* column : kFavoriteColumns) headers << Caption(column);
  favorites_->setHeaderLabels(headers);
  favorites_->header()->resizeSection(0, 36);
  favorites_->header()->resizeSection(1, 110);
  favorites_->header()->resizeSection(2, 170);
  favorites_->header()->resizeSection(3, 64);
  favorites_->header()->resizeSection(4, 48);
  favorites_->setContextMenuPolicy(Qt::CustomContextMenu);
  // Lets eventFilter see the Delete key before the tree handles it.
  favorites_->installEventFilter(this);
  connect(favorites_, &QTreeWidget::itemDoubleClicked, this, [this] { EditSelected(); });
  connect(favorites_, &QWidget::customContextMenuRequested, this, [this](const QPoint& where) {
    QMenu menu;
    connect(menu.addAction(Caption("プロパティ")), &QAction::triggered, this,
            [this] { EditSelected(); });
    connect(menu.addAction(Caption("削除")), &QAction::triggered, this,
            [this] { DeleteSelected(); });
    // The position arrives in viewport coordinates, as for other scroll areas, so it is mapped
    // from the viewport and not from the tree. exec blocks until the menu closes, which is why a
    // local menu is enough.
    menu.exec(favorites_->viewport()->mapToGlobal(where));
  });
  layout->addWidget(new QLabel(Caption("名前")), 0, 0);
  layout->addWidget(name_field_, 0, 1);
  layout->addWidget(add, 0, 2);
  layout->addWidget(new QLabel(Caption("URL")), 1, 0);
  layout->addWidget(url_field_, 1, 1);
  layout->addWidget(paste, 1, 2);
  layout->addWidget(favorites_, 2, 0, 1, 3);
  layout->addWidget(remove, 3, 2);
  return group;
}

void WebPage::Refresh() {
  binder_.Refresh();
  ShowFavorites();
}

bool WebPage::HandleKey(int key) {
  // The focus test keeps Delete pressed in a text field from removing favorites. False tells the
  // caller that the key was not used.
  if (key != Qt::Key_Delete || !favorites_->hasFocus()) return false;
  DeleteSelected();
  return true;
}

bool WebPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == favorites_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    DeleteSelected();
    // True ends the event here, so the tree does not get the key as well.
    return true;
  }
  return FramePage::eventFilter(watched, event);
}

void WebPage::Open() {
  const QString typed = address_box_->currentText().trimmed();
  const std::string address = FromQt(typed);
  const bool make_difference = difference_->currentIndex() == 0;
  // Recorded before the reader is asked, so a refused address still stands in the history to be
  // corrected. Empty input and anything with a backslash are left out.
  if (!address.empty() && address.find('\\') == std::string::npos) AddToHistory(typed);
  // An empty result means accepted. A refusal is shown as a message and leaves the phone text and
  // the view as they were.
  std::string refusal = relay_.web_reader().Open(address, make_difference);
  if (!refusal.empty()) {
    tovi_.ui().ShowMessage(refusal);
    return;
  }
  if (address.empty()) return;
  ShowPhoneText();
  // Unlike Browse, this does not create the view: before the page was first shown, the address
  // goes to the reader alone.
  if (browser_) {
    browser_->SetImagesShown(ImagesShown());
    browser_->Navigate(ViewAddress(address));
  }
}

// Used for the home and search pages: it bypasses the web reader, so the phone text stays
// unchanged. An unset page address does nothing.
void WebPage::Browse(const std::string& address) {
  if (address.empty()) return;
  BrowserView* view = EnsureBrowser();
  if (!view) return;
  view->Stop();
  view->SetImagesShown(ImagesShown());
  view->Navigate(ViewAddress(address));
}

void WebPage::Register() {
  std::string url = FromQt(url_field_->text());
  std::string message = favorites_list_.Register(FromQt(name_field_->text()), url);
  // Written back so that a change Register makes to the address shows in the field. The list is
  // redrawn whether or not there was a message.
  url_field_->setText(ToQt(url));
  if (!message.empty()) tovi_.ui().ShowMessage(message);
  ShowFavorites();
}

void WebPage::PasteFromBrowser() {
  std::string name = FromQt(name_field_->text());
  std::string url = FromQt(url_field_->text());
  // The address and title were put here by the view's callbacks in ConnectBrowser. Name and url go
  // in with the fields' present texts and are written back to the fields afterwards.
  const CurrentItem& current = tovi_.current();
  std::string message =
      favorites_list_.PasteFromBrowser(current.web_url, current.web_title, name, url);
  name_field_->setText(ToQt(name));
  url_field_->setText(ToQt(url));
  if (!message.empty()) tovi_.ui().ShowMessage(message);
  ShowFavorites();
}

void WebPage::DeleteSelected() {
  std::vector<std::size_t> rows;
  for (QTreeWidgetItem* item : favorites_->selectedItems()) {
    // A tree row equals the favorite's index, because ShowFavorites adds them in the list's order.
    // All rows go to Remove in one call, since removing one at a time would shift the later
    // indexes. They come in selection order, which need not be ascending.
    rows.push_back(static_cast<std::size_t>(favorites_->indexOfTopLevelItem(item)));
  }
  if (rows.empty()) return;
  favorites_list_.Remove(rows);
  ShowFavorites();
}

void WebPage::EditSelected() {
  // Edits the current item even when several are selected. Without a current item the index is -1
  // and nothing opens.
  const int row = favorites_->indexOfTopLevelItem(favorites_->currentItem());
  if (row < 0) return;
  web::FavoriteEditor editor(favorites_list_, static_cast<std::size_t>(row));
  // When set, run_editor takes the place of the modal dialog and works on the same editor object.
  if (run_editor) {
    run_editor(editor);
  } else {
    FavoriteEditorDialog dialog(editor, tovi_.ui(), this);
    dialog.exec();
  }
  ShowFavorites();
  // The rebuild deleted the old items, so the current one is found again by its row number.
  favorites_->setCurrentItem(favorites_->topLevelItem(row));
}

void WebPage::ShowFavorites() {
  // Deletes all items, which also drops the selection and leaves any QTreeWidgetItem pointer kept
  // from before invalid.
  favorites_->clear();
  for (const web::Favorite& favorite : favorites_list_.All()) {
    favorites_->addTopLevelItem(new QTreeWidgetItem(
        QStringList{ToQt(favorite.number), ToQt(favorite.name), ToQt(favorite.address),
                    ToQt(favorite.start_condition), ToQt(favorite.time), ToQt(favorite.days)}));
  }
}

void WebPage::ShowPhoneText() {
  phone_text_->setPlainText(ToQt(relay_.web_reader().source_text()));
  if (auto* tabs = findChild<QTabWidget*>("web_tabs")) tabs->setCurrentWidget(phone_text_);
}

void WebPage::AddToHistory(const QString& address) {
  // A known address moves to the top instead of appearing twice: a, b, c with b opened becomes b,
  // a, c. Selecting index 0 then puts it into the edit line.
  const int existing = address_box_->findText(address);
  if (existing >= 0) address_box_->removeItem(existing);
  address_box_->insertItem(0, address);
  address_box_->setCurrentIndex(0);
}

bool WebPage::ImagesShown() const {
  // Pages load with images while this page is showing; else the image setting holds while
  // the relay runs.
  if (isVisible()) return true;
  // For a hidden page images are off only if both hold: the relay runs and the setting is on.
  return !(tovi_.state().running && tovi_.settings().GetBool("WebNoDownLoad"));
}

BrowserView* WebPage::EnsureBrowser() {
  if (browser_) return browser_;
  browser_ = new BrowserView;
  browser_->setObjectName("browser");
  // The layout makes browser_area_ the view's parent, which then owns it. The callbacks are set
  // before the view is handed out, so the first navigation is already reported.
  browser_area_->layout()->addWidget(browser_);
  ConnectBrowser();
  return browser_;
}

void WebPage::ConnectBrowser() {
  // Also covers links followed inside the view: the new address joins the history and appears in
  // the address box.
  browser_->on_address_changed = [this](const QUrl& address) {
    if (address.isEmpty()) return;
    AddToHistory(address.toString());
  };
  browser_->on_loaded = [this](const QUrl& address, bool ok) {
    // A failed load keeps the previous address, whereas the title below is taken over on each
    // change.
    if (ok && !address.isEmpty()) tovi_.current().web_url = FromQt(address.toString());
  };
  browser_->on_title_changed = [this](const QString& title) {
    tovi_.current().web_title = FromQt(title);
  };
  browser_->on_progress = [this](int percent) { progress_->setValue(percent); };
  browser_->on_history_changed = [this] { ShowHistoryButtons(); };
}

void WebPage::ShowHistoryButtons() {
  // The null test keeps both buttons disabled as long as there is no view.
  back_->setEnabled(browser_ && browser_->can_go_back());
  forward_->setEnabled(browser_ && browser_->can_go_forward());
}

void WebPage::showEvent(QShowEvent* event) {
  FramePage::showEvent(event);
  // Paired with hideEvent, so the reader's flag follows the page's visibility.
  relay_.web_reader().set_web_page_showing(true);
  EnsureBrowser();
}

void WebPage::hideEvent(QHideEvent* event) {
  FramePage::hideEvent(event);
  relay_.web_reader().set_web_page_showing(false);
}

}  // namespace tovi::gui
