/*
 * Builds the page where a script is edited, run with test inputs and checked as phone text, on
 * four stacked sub-pages. Input fields store their setting on each change, and the functions in
 * refreshers_ copy the settings back while refreshing_ mutes that storing. Run() hands the inputs
 * and both texts to the script runner, and ShowRunOutcome() spreads the answer over the panes.
 * Splitter sizes wait in the pending_ members until a splitter has a size of its own, and
 * StoreLayout() saves them from there.
 */
#include "gui/script_workshop_page.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "commands/relay_scripts.h"
#include "commands/script_dialogs.h"
#include "commands/script_registry.h"
#include "gui/help_window.h"
#include "gui/qt_text.h"
#include "gui/script_load_dialog.h"
#include "gui/snippet_label.h"
#include "gui/upload_dialog.h"
#include "host/debug_output.h"
#include "host/error_locator.h"
#include "platform/files.h"
#include "settings/window_placement.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi::gui {
namespace {

// One caption for each SubPage value, in the same order, because BuildButtonRow() uses one index
// for the caption, the button and the page.
constexpr const char* kSubPageCaptions[] = {"原文/F2", "ｽｸﾘﾌﾟﾄ/F3", "KPX実行結果/F4",
                                            "ﾌｨﾙﾀｰ実行後/F5"};
constexpr const char* kWidenHint = "このパネルを左いっぱいまで拡大します";
constexpr const char* kNarrowHint = "このパネルを元の位置に戻します";
constexpr const char* kPanelWidthKey = "デバッグ用の設定ウインドウの大きさ";
constexpr const char* kResultHeightKey = "デバッグ用モニタ上段の高さ";
constexpr const char* kFontSizeKey = "スクリプト用エディターのフォントサイズ";
constexpr const char* kOptionKey = "KPXオプション";
constexpr int kDefaultPanelWidth = 129;
constexpr int kDebugLinesHeight = 3;
constexpr int kDebugInputColumns = 24;

QPlainTextEdit* Pane(const char* name, bool read_only) {
  auto* pane = new QPlainTextEdit;
  pane->setObjectName(name);
  pane->setReadOnly(read_only);
  return pane;
}

// A pane's text as the program holds it: Shift_JIS, each line break CR LF as the editor files
// keep them.
std::string PaneText(const QPlainTextEdit* pane) {
  // toPlainText() parts lines with a bare LF, so "a", break, "b" grows from three bytes to four
  // here.
  QString text = pane->toPlainText();
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return FromQt(text);
}

// What a splitter of this length shares out between its two panes.
int Room(const QSplitter* splitter, int length) {
  // A length of 400 with a handle of 5 leaves 395; a splitter shorter than its handle gives 0
  // instead of a negative size.
  return std::max(length - splitter->handleWidth(), 0);
}

// A row of controls without margins of its own.
QHBoxLayout* BareRow(QWidget* row) {
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  return layout;
}

QString LengthCaption(std::size_t bytes) { return Caption("長さ %1 バイト").arg(bytes); }

// Takes a text and not a number, because "-" is shown while the count is unknown.
QString PieceCaption(const QString& count) { return Caption("分割数 %1").arg(count); }

// The group captions and the hidden tab names of the debug inputs.
QGroupBox* InputGroup(const char* name, QLayout* layout) {
  auto* group = new QGroupBox(Caption(name));
  group->setLayout(layout);
  return group;
}

}  // namespace

ScriptWorkshopPage::ScriptWorkshopPage(Tovi& tovi, RelayAssembly& relay)
    : tovi_(tovi), relay_(relay), binder_(tovi.settings()) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  sub_pages_ = new QStackedWidget;
  // The sub-pages are built before the rows around them: BuildScriptPage() creates aids_ by way of
  // the debug panel, and the layout below needs its icon list.
  sub_pages_->addWidget(BuildSourcePage());
  sub_pages_->addWidget(BuildScriptPage());
  sub_pages_->addWidget(BuildResultPage());
  sub_pages_->addWidget(BuildFilteredPage());
  layout->addWidget(BuildButtonRow());
  layout->addWidget(aids_->icon_list());
  layout->addWidget(sub_pages_, 1);
  layout->addWidget(BuildRunRow());
  // The menus act on editor_, filtered_ and aids_, so they can only be built after the sub-pages.
  BuildScriptMenu();
  BuildFilteredMenu();
  ShowSubPage(kScript);
  // Comes last, when the fields exist and have added their refreshers.
  Refresh();
}

QWidget* ScriptWorkshopPage::BuildButtonRow() {
  auto* row = new QWidget;
  QHBoxLayout* layout = BareRow(row);
  for (int i = 0; i < kSubPageCount; ++i) {
    sub_page_buttons_[i] = new QPushButton(Caption(kSubPageCaptions[i]));
    sub_page_buttons_[i]->setCheckable(true);
    sub_page_buttons_[i]->setObjectName(QString("sub_page_%1").arg(i));
    // A click on a checkable button toggles it, so clicking the current one would leave it
    // unchecked; ShowSubPage() sets the state of all of them again.
    connect(sub_page_buttons_[i], &QPushButton::clicked, this,
            [this, i] { ShowSubPage(static_cast<SubPage>(i)); });
    layout->addWidget(sub_page_buttons_[i]);
  }
  layout->addStretch();
  auto* save = new QPushButton(Caption("保存"));
  save->setObjectName("save");
  connect(save, &QPushButton::clicked, this, [this] { Save(); });
  layout->addWidget(save);
  return row;
}

QWidget* ScriptWorkshopPage::BuildRunRow() {
  auto* row = new QWidget;
  QHBoxLayout* layout = BareRow(row);
  layout->addStretch();
  auto* run = new QPushButton(Caption("実行/F9"));
  auto* run_without_web = new QPushButton(Caption("ウェブを読込まずに実行/F10"));
  run->setObjectName("run");
  run_without_web->setObjectName("run_without_web");
  connect(run, &QPushButton::clicked, this, [this] { Run(false); });
  connect(run_without_web, &QPushButton::clicked, this, [this] { Run(true); });
  layout->addWidget(run);
  layout->addWidget(run_without_web);
  return row;
}

// Ties a pane to one stored text in both directions: a change in the pane is stored, and the
// refresher shows the stored text. Both functions hold the bare pointer, so the pane must live as
// long as the page.
void ScriptWorkshopPage::BindPane(QPlainTextEdit* pane, EditorFile file) {
  connect(pane, &QPlainTextEdit::textChanged, this, [this, pane, file] {
    if (!refreshing_) tovi_.settings().set_editor_text(file, PaneText(pane));
  });
  refreshers_.push_back([this, pane, file] {
    // A stored "a", LF, "b" is shown once and stored back with CR LF; the next comparison then
    // finds both equal.
    const std::string& stored = tovi_.settings().editor_text(file);
    if (PaneText(pane) == stored) return;
    pane->setPlainText(ToQt(stored));
    // Kept with the pane's line breaks, so that the next look finds them equal and leaves the
    // pane (its caret and undo) alone.
    tovi_.settings().set_editor_text(file, PaneText(pane));
  });
}

QWidget* ScriptWorkshopPage::BuildSourcePage() {
  auto* page = new QGroupBox(Caption("原文"));
  auto* layout = new QVBoxLayout(page);
  source_ = Pane("source_pane", false);
  source_->setPlaceholderText(Caption("原文をここに貼り付けてください"));
  BindPane(source_, EditorFile::kSource);
  source_length_ = new QLabel(LengthCaption(0));
  source_length_->setObjectName("source_length");
  auto* clear = new QPushButton(Caption("全文消去"));
  clear->setObjectName("clear_source");
  connect(clear, &QPushButton::clicked, source_, &QPlainTextEdit::clear);
  // Not muted by refreshing_, so the caption also follows a text that comes from the settings. It
  // counts Shift_JIS bytes with one byte for a line break: two full-width characters and a break
  // make 5.
  connect(source_, &QPlainTextEdit::textChanged, this, [this] {
    source_length_->setText(LengthCaption(FromQt(source_->toPlainText()).size()));
  });
  auto* row = new QHBoxLayout;
  row->addWidget(source_length_);
  row->addStretch();
  row->addWidget(clear);
  layout->addWidget(source_, 1);
  layout->addLayout(row);
  return page;
}

QWidget* ScriptWorkshopPage::BuildScriptPage() {
  script_splitter_ = new QSplitter(Qt::Horizontal);
  script_splitter_->setObjectName("script_splitter");
  auto* editor_box = new QGroupBox(Caption("スクリプト"));
  auto* layout = new QVBoxLayout(editor_box);
  editor_ = new ScriptEditor;
  editor_->setObjectName("script_editor");
  editor_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The menu is built later than this page; the lambda reads script_menu_ only when the menu is
  // asked for.
  connect(editor_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& where) { script_menu_->exec(editor_->mapToGlobal(where)); });
  BindPane(editor_, EditorFile::kScript);
  layout->addWidget(editor_);
  script_splitter_->addWidget(editor_box);
  debug_panel_ = BuildDebugPanel();
  script_splitter_->addWidget(debug_panel_);
  // The panel cannot be dragged away to nothing. The editor's side stays collapsible, which
  // WidenDebugPanel() needs to give it a width of 0.
  script_splitter_->setCollapsible(1, false);
  // A wider window widens the editor; the panel keeps the width it was given.
  script_splitter_->setStretchFactor(0, 1);
  script_splitter_->setStretchFactor(1, 0);
  // The stored panel width can only be applied once the splitter has a width; its resize event,
  // caught in eventFilter(), tells when.
  script_splitter_->installEventFilter(this);
  return script_splitter_;
}

// Makes a one-line input tied to the setting `key`. The lambdas keep `key` as a bare pointer, so
// it must outlive the page; the callers pass string literals.
QLineEdit* ScriptWorkshopPage::DebugInput(const char* key, const char* name, const char* hint) {
  auto* field = new QLineEdit;
  field->setObjectName(name);
  field->setMinimumWidth(field->fontMetrics().horizontalAdvance(QLatin1Char('x')) *
                         kDebugInputColumns);
  if (hint) field->setToolTip(Caption(hint));
  // Every change counts, also the ones the page makes itself (a drop, a clear button).
  connect(field, &QLineEdit::textChanged, this, [this, key](const QString& text) {
    if (!refreshing_) tovi_.settings().SetText(key, FromQt(text));
  });
  refreshers_.push_back([this, field, key] {
    const QString text = ToQt(tovi_.settings().GetText(key));
    // An equal text is not set again, because setText() would move the caret to the end while the
    // user may be typing.
    if (field->text() != text) field->setText(text);
  });
  return field;
}

// The counterpart of DebugInput() for a setting that is a list of lines; `key` must outlive the
// page here too.
QPlainTextEdit* ScriptWorkshopPage::DebugLines(const char* key, const char* name) {
  auto* field = new QPlainTextEdit;
  field->setObjectName(name);
  field->setMinimumWidth(field->fontMetrics().horizontalAdvance(QLatin1Char('x')) *
                         kDebugInputColumns);
  // Room for the text lines, the frame above and below, and 8 pixels to spare: a line spacing of
  // 16 and a frame of 1 give 3 * 16 + 2 + 8 = 58.
  field->setFixedHeight(field->fontMetrics().lineSpacing() * kDebugLinesHeight +
                        2 * field->frameWidth() + 8);
  connect(field, &QPlainTextEdit::textChanged, this, [this, field, key] {
    if (refreshing_) return;
    // Empty lines at the end are not stored: "a" followed by two breaks splits into "a", "" and ""
    // and is kept as one line. Empty lines in between stay, and an empty field stores an empty
    // list.
    std::vector<std::string> lines;
    for (const QString& line : field->toPlainText().split(QLatin1Char('\n'))) {
      lines.push_back(FromQt(line));
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    tovi_.settings().SetLines(key, std::move(lines));
  });
  refreshers_.push_back([this, field, key] {
    QStringList lines;
    for (const std::string& line : tovi_.settings().GetLines(key)) lines << ToQt(line);
    const QString text = lines.join(QLatin1Char('\n'));
    if (field->toPlainText() != text) field->setPlainText(text);
  });
  return field;
}

QWidget* ScriptWorkshopPage::WithClearButton(QLineEdit* field) {
  auto* row = new QWidget;
  QHBoxLayout* layout = BareRow(row);
  auto* clear = new QPushButton(Caption("消"));
  // Built from the field's own object name, which must therefore be set before this call.
  clear->setObjectName(field->objectName() + "_clear");
  clear->setFixedWidth(clear->fontMetrics().horizontalAdvance(clear->text()) * 2 + 8);
  connect(clear, &QPushButton::clicked, field, &QLineEdit::clear);
  layout->addWidget(field, 1);
  layout->addWidget(clear);
  return row;
}

QWidget* ScriptWorkshopPage::BuildMailGroup() {
  sender_address_ = DebugInput("デバッグ用メールアドレス", "sender_address",
                               "差出人のメールアドレスは変数MailAddressに格納されています");
  sender_name_ = DebugInput("デバッグ用メール差出人", "sender_name",
                            "差出人の名前は変数PersonNameに格納されています");
  subject_ = DebugInput("デバッグ用メール件名", "subject",
                        "メールの件名は変数MailSubjectに格納されています");
  auto* form = new QFormLayout;
  form->addRow(new SnippetLabel(SnippetKind::kMailAddress), WithClearButton(sender_address_));
  form->addRow(new SnippetLabel(SnippetKind::kSenderName), WithClearButton(sender_name_));
  form->addRow(new SnippetLabel(SnippetKind::kSubject), WithClearButton(subject_));
  return InputGroup("Mail", form);
}

QWidget* ScriptWorkshopPage::BuildWebGroup() {
  url_ = DebugLines("デバッグ用URL", "url");
  title_ = DebugLines("デバッグ用タイトル", "title");
  auto* form = new QFormLayout;
  form->addRow(new SnippetLabel(SnippetKind::kWebAddress), url_);
  form->addRow(new SnippetLabel(SnippetKind::kWebTitle), title_);
  return InputGroup("Web", form);
}

QWidget* ScriptWorkshopPage::BuildMenuGroup() {
  menu_ = DebugInput("デバッグ用メニュー起動コマンド", "menu",
                     "デバッグ時には変数menuに、ここの文字列が代入されてKPXが実行されます");
  option_ = new QComboBox;
  option_->setObjectName("kpx_option");
  option_->setEditable(true);
  // This signal comes for a typed text as well as for a chosen item, so one connection stores
  // both.
  connect(option_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
    if (!refreshing_) tovi_.settings().SetText(kOptionKey, FromQt(text));
  });
  refreshers_.push_back([this] {
    const QString text = ToQt(tovi_.settings().GetText(kOptionKey));
    // setEditText() can show a stored option that is not among the items, without adding it to
    // them.
    if (option_->currentText() != text) option_->setEditText(text);
  });
  auto* layout = new QVBoxLayout;
  layout->addWidget(new SnippetLabel(SnippetKind::kMenuCommand));
  layout->addWidget(new QLabel(Caption("(,@を除いたもの)")));
  layout->addWidget(menu_);
  layout->addWidget(new SnippetLabel(SnippetKind::kKpxOption));
  layout->addWidget(option_);
  layout->addStretch();
  return InputGroup("メニュー", layout);
}

QWidget* ScriptWorkshopPage::BuildPanelTools() {
  auto* tools = new QWidget;
  auto* layout = new QFormLayout(tools);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  font_size_ = new QSpinBox;
  font_size_->setObjectName("font_size");
  font_size_->setRange(6, 72);
  connect(font_size_, &QSpinBox::valueChanged, this, [this](int size) {
    if (!refreshing_) tovi_.settings().SetInt(kFontSizeKey, size);
    // Outside the test above, because a size that comes from the settings must reach the editor
    // too.
    ApplyFontSize(size);
  });
  refreshers_.push_back([this] { font_size_->setValue(EditorFontSize(tovi_.settings())); });
  layout->addRow(Caption("フォントサイズ"), font_size_);
  auto* upload = new QPushButton(Caption("KPXをアップロード"));
  upload->setObjectName("upload");
  upload->setToolTip(Caption("設定した作者名が他の方に使われていないかチェックします"));
  connect(upload, &QPushButton::clicked, this, [this] { Upload(); });
  layout->addRow(upload);
  return tools;
}

QWidget* ScriptWorkshopPage::BuildDebugPanel() {
  auto* panel = new QGroupBox(Caption("デバッグ用設定"));
  panel->setObjectName("debug_panel");
  auto* layout = new QVBoxLayout(panel);
  auto* choices = new QHBoxLayout;
  auto* group = new QButtonGroup(panel);
  auto* groups = new QStackedWidget;
  const char* kGroupCaptions[] = {"ﾒｰﾙ", "ｳｪﾌﾞ", "ﾒﾆｭｰ"};
  for (int i = 0; i < 3; ++i) {
    auto* choice = new QRadioButton(Caption(kGroupCaptions[i]));
    choice->setChecked(i == 0);
    // The id is also the page number in `groups`, as idClicked feeds setCurrentIndex() directly.
    // The captions and the three addWidget() calls for the groups must therefore keep the same
    // order.
    group->addButton(choice, i);
    choices->addWidget(choice);
  }
  choices->addStretch();
  widen_ = new QPushButton(Caption("◀"));
  widen_->setObjectName("widen_panel");
  widen_->setToolTip(Caption(kWidenHint));
  widen_->setFixedWidth(widen_->sizeHint().height() + 4);
  connect(widen_, &QPushButton::clicked, this, [this] { WidenDebugPanel(!widened_); });
  choices->addWidget(widen_);
  connect(group, &QButtonGroup::idClicked, groups, &QStackedWidget::setCurrentIndex);
  groups->addWidget(BuildMailGroup());
  groups->addWidget(BuildWebGroup());
  groups->addWidget(BuildMenuGroup());
  layout->addLayout(choices);
  layout->addWidget(groups);
  layout->addWidget(binder_.Check("デバッグKPX実行後画面切替", "実行後画面切替"));
  layout->addWidget(BuildPanelTools());
  // The aids take the editor and the debug inputs, which exist from here on.
  aids_ = new WorkshopAids(tovi_, *this);
  layout->addWidget(aids_->TemplateAndCategoryRows());
  layout->addStretch();
  layout->addLayout(HelpButtonRow(panel));
  return panel;
}

QWidget* ScriptWorkshopPage::BuildResultPage() {
  auto* page = new QGroupBox(Caption("デバッグ用モニタ"));
  auto* layout = new QVBoxLayout(page);
  result_splitter_ = new QSplitter(Qt::Vertical);
  result_splitter_->setObjectName("result_splitter");
  // The result can be changed by hand, and FilterResult() then filters what the pane holds.
  // Neither this pane nor the debug pane is tied to a setting, so their texts are not stored.
  result_ = Pane("result_pane", false);
  debug_ = Pane("debug_pane", true);
  auto* result_box = new QGroupBox(Caption("KPX実行結果"));
  (new QVBoxLayout(result_box))->addWidget(result_);
  auto* debug_box = new QGroupBox(Caption("デバッグ情報"));
  (new QVBoxLayout(debug_box))->addWidget(debug_);
  result_splitter_->addWidget(result_box);
  result_splitter_->addWidget(debug_box);
  result_splitter_->installEventFilter(this);
  auto* filter = new QPushButton(Caption("KPXの結果に内蔵ﾌｨﾙﾀ実行"));
  filter->setObjectName("filter_result");
  connect(filter, &QPushButton::clicked, this, [this] { FilterResult(); });
  auto* checks = new QHBoxLayout;
  checks->addWidget(
      binder_.Check("KPX実行後に自動的に内蔵フィルターを実行", "KPX実行後に内蔵フィルターを実行"));
  checks->addWidget(binder_.Check("実行時にデバッグ情報を消去", "実行時にデバッグ情報を消去"));
  checks->addStretch();
  layout->addWidget(result_splitter_, 1);
  layout->addWidget(filter, 0, Qt::AlignLeft);
  layout->addLayout(checks);
  return page;
}

QWidget* ScriptWorkshopPage::BuildWrapRow() {
  auto* row = new QWidget;
  QHBoxLayout* layout = BareRow(row);
  QSpinBox* width = binder_.Number("携帯電話の一行文字数", 1, 200);
  QCheckBox* wide = binder_.Check("ワードラップしない", "80文字で折り返す");
  // ApplyPreviewWrap() reads the settings and not these controls, so it counts on the new value
  // being stored already. Qt calls slots in the order of their connection, which is why these two
  // are connected after binder_ has made the controls.
  connect(width, &QSpinBox::valueChanged, this, [this] { ApplyPreviewWrap(); });
  connect(wide, &QCheckBox::toggled, this, [this] { ApplyPreviewWrap(); });
  layout->addWidget(new QLabel(Caption("一行のバイト数")));
  layout->addWidget(width);
  layout->addWidget(wide);
  layout->addStretch();
  return row;
}

QWidget* ScriptWorkshopPage::BuildFilteredPage() {
  auto* page = new QGroupBox(Caption("ﾌｨﾙﾀｰ通過後の内容"));
  auto* layout = new QVBoxLayout(page);
  filtered_ = Pane("filtered_pane", true);
  // A font whose full-width characters are exactly two half-width ones wide, so that a line of
  // the pane holds as many bytes as a line of the phone.
  QFont font;
  font.setFamilies({QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("Monospace")});
  font.setStyleHint(QFont::TypeWriter);
  filtered_->setFont(font);
  // ApplyPreviewWrap() reserves room for the scroll bar. A bar that came and went with the length
  // of the text would change the width of the lines.
  filtered_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  filtered_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(filtered_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& where) { filtered_menu_->exec(filtered_->mapToGlobal(where)); });
  // The user cannot type here, yet a text set by ShowPreview() still raises textChanged and so is
  // stored.
  BindPane(filtered_, EditorFile::kFiltered);
  filtered_length_ = new QLabel(LengthCaption(0));
  filtered_length_->setObjectName("filtered_length");
  piece_count_ = new QLabel(PieceCaption("0"));
  piece_count_->setObjectName("piece_count");
  // A text loaded with the settings has no count until it is filtered again.
  connect(filtered_, &QPlainTextEdit::textChanged, this, [this] {
    filtered_length_->setText(LengthCaption(FromQt(filtered_->toPlainText()).size()));
    piece_count_->setText(PieceCaption(filtered_->document()->isEmpty() ? "0" : "-"));
  });
  auto* row = new QHBoxLayout;
  row->addWidget(filtered_length_);
  row->addSpacing(16);
  row->addWidget(piece_count_);
  row->addStretch();
  auto* pane_row = new QHBoxLayout;
  pane_row->addWidget(filtered_, 1);
  // Takes the width that is left when the pane has reached its maximum, so the pane stays at the
  // left edge.
  pane_row->addStretch(0);
  layout->addLayout(pane_row, 1);
  layout->addLayout(row);
  layout->addWidget(BuildWrapRow());
  return page;
}

void ScriptWorkshopPage::BuildScriptMenu() {
  script_menu_ = new QMenu(this);
  script_menu_->setObjectName("script_menu");
  script_menu_->addAction(Caption("KPXの読み込み"), this, [this] { ChooseScriptToLoad(); });
  // Clearing raises textChanged, so the stored script becomes empty along with the pane.
  script_menu_->addAction(Caption("KPXを消去"), editor_, &QPlainTextEdit::clear);
  script_menu_->addAction(Caption("デバッグ用設定ウインドウの幅を戻す"), this,
                          [this] { ResetDebugPanelWidth(); });
  aids_->AddIconListEntries(*script_menu_);
}

void ScriptWorkshopPage::BuildFilteredMenu() {
  filtered_menu_ = new QMenu(this);
  filtered_menu_->setObjectName("filtered_menu");
  filtered_menu_->addAction(Caption("全文削除"), filtered_, &QPlainTextEdit::clear);
  filtered_menu_->addAction(Caption("原文に内蔵フィルターを実行"), this,
                            [this] { FilterSource(); });
}

// Brings the whole page in line with the settings, the splitter sizes included. Whatever the
// splitters were dragged to since the last StoreLayout() is replaced by the stored sizes.
void ScriptWorkshopPage::Refresh() {
  ShowStoredValues();
  binder_.Refresh();
  // The spin box raises no signal when it already shows the stored size, so the font is applied
  // here in any case.
  ApplyFontSize(font_size_->value());
  ApplyPreviewWrap();
  pending_panel_width_ = tovi_.settings().GetInt(kPanelWidthKey);
  // Zero or less counts as no stored width.
  if (pending_panel_width_ <= 0) pending_panel_width_ = DefaultDebugPanelWidth();
  panel_width_ = pending_panel_width_;
  // Zero or less makes ApplyResultHeight() do nothing, and the splitter then keeps the division it
  // has.
  pending_result_height_ = tovi_.settings().GetInt(kResultHeightKey);
  // A splitter that is laid out already takes its size now, the others when they are.
  if (script_splitter_->isVisible()) ApplyPanelWidth();
  if (result_splitter_->isVisible()) ApplyResultHeight();
}

void ScriptWorkshopPage::StoreLayout() {
  SettingsStore& settings = tovi_.settings();
  // Sizes never applied (the sub-page was never shown) are still the stored ones.
  if (pending_panel_width_ == 0) {
    // While widened, the panel fills the splitter and its present size says nothing about its
    // normal one. With sizes of 0 and 900 and a panel_width_ of 200, 200 is stored.
    settings.SetInt(kPanelWidthKey, widened_ ? panel_width_ : script_splitter_->sizes().value(1));
  }
  if (pending_result_height_ == 0) {
    settings.SetInt(kResultHeightKey, result_splitter_->sizes().value(0));
  }
}

bool ScriptWorkshopPage::eventFilter(QObject* watched, QEvent* event) {
  // The filter only looks on: the event still goes to the splitter, which needs it to lay out its
  // panes.
  if (event->type() == QEvent::Resize && watched == script_splitter_) ApplyPanelWidth();
  if (event->type() == QEvent::Resize && watched == result_splitter_) ApplyResultHeight();
  return FramePage::eventFilter(watched, event);
}

void ScriptWorkshopPage::ApplyPanelWidth() {
  if (pending_panel_width_ <= 0 || script_splitter_->width() <= 0) return;
  const int width = pending_panel_width_;
  // Zero marks the width as applied. Later resizes then leave alone what the user has dragged, and
  // StoreLayout() knows that the splitter's own sizes count from now on.
  pending_panel_width_ = 0;
  // Narrowed first, so that widened_ and the button's arrow agree with the sizes set next.
  if (widened_) WidenDebugPanel(false);
  // With a splitter of 1005, a handle of 5 and a stored width of 200, the editor gets 800 and the
  // panel 200.
  script_splitter_->setSizes({Room(script_splitter_, script_splitter_->width()) - width, width});
}

void ScriptWorkshopPage::ApplyResultHeight() {
  if (pending_result_height_ <= 0 || result_splitter_->height() <= 0) return;
  const int height = pending_result_height_;
  // Applied once, for the same reasons as the panel's width in ApplyPanelWidth().
  pending_result_height_ = 0;
  result_splitter_->setSizes({height, Room(result_splitter_, result_splitter_->height()) - height});
}

// Runs the refreshers with storing muted, so that loading a value does not write it back. The flag
// is a plain bool and not a counter: a refresher must not call this method or ShowOptionItems(),
// which would end the muting too early.
void ScriptWorkshopPage::ShowStoredValues() {
  refreshing_ = true;
  for (auto& refresh : refreshers_) refresh();
  refreshing_ = false;
}

void ScriptWorkshopPage::showEvent(QShowEvent* event) {
  FramePage::showEvent(event);
  // The web reader writes the pages it loads into the source pane's setting.
  ShowStoredValues();
}

// The stored default is narrower than the inputs need: the panel then has its narrowest width
// that shows them whole.
int ScriptWorkshopPage::DefaultDebugPanelWidth() const {
  // A panel that needs 210 pixels gets 210; one that needs 100 gets 129.
  return std::max(kDefaultPanelWidth, debug_panel_->minimumSizeHint().width());
}

void ScriptWorkshopPage::WidenDebugPanel(bool widen) {
  // Without this test a second widening would remember the full width as the panel's normal one,
  // and there would be no way back to the old width.
  if (widen == widened_) return;
  const QList<int> sizes = script_splitter_->sizes();
  const int total = sizes.value(0) + sizes.value(1);
  if (widen) {
    panel_width_ = sizes.value(1);
    // Width 0 hides the editor; the panel's width before this was kept in panel_width_ for the way
    // back.
    script_splitter_->setSizes({0, total});
  } else {
    // Of a total of 1000 and a remembered 200, the editor gets 800. If the window has become
    // narrower than the remembered width, the editor gets 0 and not a negative size.
    script_splitter_->setSizes({std::max(total - panel_width_, 0), panel_width_});
  }
  widened_ = widen;
  widen_->setText(Caption(widen ? "▶" : "◀"));
  widen_->setToolTip(Caption(widen ? kNarrowHint : kWidenHint));
}

void ScriptWorkshopPage::ResetDebugPanelWidth() {
  // This goes back to the remembered width first and so sets the flag and the button right; the
  // default width then takes its place.
  WidenDebugPanel(false);
  panel_width_ = DefaultDebugPanelWidth();
  const QList<int> sizes = script_splitter_->sizes();
  const int total = sizes.value(0) + sizes.value(1);
  if (total > 0) {
    // The sizes add up to something only when the splitter has been laid out. Otherwise the width
    // waits, as a stored one does, until ApplyPanelWidth() can use it.
    script_splitter_->setSizes({std::max(total - panel_width_, 0), panel_width_});
  } else {
    pending_panel_width_ = panel_width_;
  }
}

void ScriptWorkshopPage::ApplyFontSize(int size) {
  QFont font = editor_->font();
  font.setPointSize(size);
  editor_->setFont(font);
}

void ScriptWorkshopPage::ApplyPreviewWrap() {
  // The pane is as wide as a phone line (a half-width character is one byte) where the window
  // leaves room.
  const int text_width = PreviewWrapWidth(tovi_.settings()) *
                         filtered_->fontMetrics().horizontalAdvance(QLatin1Char('0'));
  // The frame, the document's margin and the scroll bar take their share of the widget's width, so
  // they are added to the text's; without them a full line would wrap too early. For 20 bytes at 8
  // pixels, a frame of 1, a margin of 4 and a bar of 14, the maximum is 160 + 10 + 14 = 184.
  const int margins =
      2 * (filtered_->frameWidth() + static_cast<int>(filtered_->document()->documentMargin()));
  // A narrower window narrows it; it then wraps at its own width.
  filtered_->setMaximumWidth(text_width + margins +
                             filtered_->verticalScrollBar()->sizeHint().width());
}

void ScriptWorkshopPage::ShowSubPage(SubPage page) {
  sub_pages_->setCurrentIndex(page);
  // The buttons are in no exclusive group, so the old one has to be unchecked and made plain here
  // too.
  for (int i = 0; i < kSubPageCount; ++i) {
    QPushButton* button = sub_page_buttons_[i];
    button->setChecked(i == page);
    QFont font = button->font();
    font.setBold(i == page);
    button->setFont(font);
  }
}

bool ScriptWorkshopPage::HandleKey(int key) {
  switch (key) {
    case Qt::Key_F2:
      ShowSubPage(kSource);
      return true;
    case Qt::Key_F3:
      ShowSubPage(kScript);
      return true;
    case Qt::Key_F4:
      ShowSubPage(kResult);
      return true;
    case Qt::Key_F5:
      ShowSubPage(kFiltered);
      return true;
    case Qt::Key_F9:
    case Qt::Key_F10:
      Run(key == Qt::Key_F10);
      return true;
    default:
      // The caller learns that the key is still free for another use.
      return false;
  }
}

void ScriptWorkshopPage::ShowPreview(const PhonePreview& preview) {
  filtered_->setPlainText(ToQt(preview.text));
  // These two lines must follow setPlainText(): its textChanged handler writes a length counted
  // from the pane and "-" for the pieces, and the preview's own figures then replace them.
  filtered_length_->setText(LengthCaption(preview.length));
  piece_count_->setText(PieceCaption(QString::number(preview.pieces)));
  ShowSubPage(kFiltered);
}

void ScriptWorkshopPage::ShowPreviewOf(const QPlainTextEdit* pane) {
  ShowPreview(PreviewForPhone(FromQt(pane->toPlainText()), tovi_.settings(), tovi_.current(),
                              tovi_.monitor(), tovi_.ui()));
}

void ScriptWorkshopPage::FilterResult() { ShowPreviewOf(result_); }

void ScriptWorkshopPage::FilterSource() { ShowPreviewOf(source_); }

void ScriptWorkshopPage::ShowOptionItems(const std::vector<std::string>& items) {
  const QString kept = option_->currentText();
  // Emptying and filling the box changes its text several times; muted, these passing values do
  // not reach the setting. The final choice is stored once at the end.
  refreshing_ = true;
  option_->clear();
  for (const std::string& item : items) option_->addItem(ToQt(item));
  refreshing_ = false;
  // The option chosen before stays when the script still offers it.
  const int index = option_->findText(kept);
  // With "B" kept, the items "A", "B", "C" select index 1; if the script no longer offers "B", the
  // first item is taken.
  option_->setCurrentIndex(index >= 0 ? index : 0);
  // The edit field can differ from the item even when the index did not change, so it is set as
  // well.
  option_->setEditText(option_->itemText(option_->currentIndex()));
  tovi_.settings().SetText(kOptionKey, FromQt(option_->currentText()));
}

void ScriptWorkshopPage::TakeDebugInputs() {
  WorkshopInputs& inputs = relay_.commands().scripts().context().workshop;
  inputs.sender_address = FromQt(sender_address_->text());
  inputs.sender_name = FromQt(sender_name_->text());
  inputs.subject = FromQt(subject_->text());
  // The fields of several lines go over with CR LF breaks, as the editor files have them.
  inputs.url = PaneText(url_);
  inputs.title = PaneText(title_);
  inputs.menu = FromQt(menu_->text());
  inputs.option_text = FromQt(option_->currentText());
  // Emptied before each run, so that items found afterwards come from this run. ShowRunOutcome()
  // takes an empty list as a sign to leave the option box alone.
  inputs.option_items.clear();
}

void ScriptWorkshopPage::ShowDebugOutput() {
  QStringList lines;
  for (const std::string& line : relay_.commands().scripts().debug().lines()) {
    lines.push_back(ToQt(line));
  }
  debug_->setPlainText(lines.join('\n'));
}

void ScriptWorkshopPage::Run(bool without_web) {
  RelayScripts& scripts = relay_.commands().scripts();
  binder_.Refresh();
  TakeDebugInputs();
  // ShowRunOutcome() marks lines only when there is an error to mark, so the marks of an earlier
  // run are reset before this one starts.
  editor_->MarkLines(0, 0);
  // The script and the source come from the panes and not from a file, so changes not yet saved
  // take part in the run.
  const WorkshopRunOutcome outcome = scripts.RunInWorkshop(
      {FromQt(editor_->toPlainText()), FromQt(source_->toPlainText()), without_web});
  // The page may have been closed while the script let messages through.
  ShowRunOutcome(outcome);
}

void ScriptWorkshopPage::ShowRunOutcome(const WorkshopRunOutcome& outcome) {
  RelayScripts& scripts = relay_.commands().scripts();
  ShowDebugOutput();
  // A run that did not start leaves the result of the last one in its pane. The pane must be
  // filled before FilterResult() below reads it.
  if (outcome.started) result_->setPlainText(ToQt(outcome.result_text));
  const ErrorMarks& marks = scripts.error_marks();
  if (marks.marked) editor_->MarkLines(marks.first_line, marks.last_line);
  if (!scripts.context().workshop.option_items.empty()) {
    ShowOptionItems(scripts.context().workshop.option_items);
  }
  // A page the script loaded is the source pane's text now.
  ShowStoredValues();
  // The order of these three lines decides which sub-page ends up in front. With filtering on and
  // no error, the preview that FilterResult() opens covers the result page; a marked error brings
  // the result page back.
  if (outcome.show_result_page) ShowSubPage(kResult);
  if (outcome.ran && outcome.filter_result) FilterResult();
  if (outcome.error_marked) ShowSubPage(kResult);
  // The message comes last, when the panes behind it already show this run.
  if (!outcome.message.empty()) tovi_.ui().ShowMessage(outcome.message);
}

void ScriptWorkshopPage::Save() {
  const std::string text = PaneText(editor_);
  // The plan is made before any file dialog opens: a refusal or an error ends the save with a
  // message, and otherwise the plan gives the file name to propose.
  const SavePlan plan = PlanSave(text, relay_.commands().scripts().selection());
  if (!plan.refusal.empty()) {
    tovi_.ui().ShowMessage(plan.refusal);
    return;
  }
  if (!plan.error.empty()) {
    tovi_.ui().ShowError(plan.error);
    return;
  }
  const std::filesystem::path folder = tovi_.folder().script_dir();
  QFileDialog dialog(this, Caption("KPXの保存"),
                     QString::fromStdString((folder / SjisToUtf8(plan.proposed_name)).string()),
                     Caption("Toviフィルタースクリプト (*.KPX);;すべてのファイル (*.*)"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("KPX"));
  dialog.setObjectName("save_dialog");
  // The list is tested as well as the answer, because front() needs at least one file.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  SaveTo(dialog.selectedFiles().front().toStdString());
}

void ScriptWorkshopPage::Upload() {
  // The same splitting and joining as in SaveTo(), so the upload gets the text just as a saved
  // file would hold it.
  UploadDialog::Run(tovi_, relay_, JoinLines(SplitLines(PaneText(editor_))), this);
}

bool ScriptWorkshopPage::SaveTo(const std::filesystem::path& file) {
  // False means that nothing usable was written and that the user has already been told.
  if (WriteWholeFile(file, JoinLines(SplitLines(PaneText(editor_))))) return true;
  // Messages are Shift_JIS, while the path is UTF-8 here and has to be converted before the two
  // are joined.
  tovi_.ui().ShowError(Sjis("スクリプトを保存できませんでした: ") + Utf8ToSjis(file.string()));
  return false;
}

void ScriptWorkshopPage::ChooseScriptToLoad() {
  ScriptLoadDialog dialog(relay_.commands().scripts().registration().registry(), tovi_.ui(), this);
  if (dialog.exec() == QDialog::Accepted && dialog.chosen()) LoadScript(*dialog.chosen());
}

bool ScriptWorkshopPage::LoadScript(const std::string& name) {
  const std::optional<std::string> text =
      ReadWholeFile(tovi_.folder().script_dir() / ScriptFileName(name));
  // The editor is touched only after the file was read, so a failed load leaves the present script
  // in place.
  if (!text) {
    tovi_.ui().ShowError(Sjis("スクリプトを読み込めませんでした: ") + ScriptFileName(name));
    return false;
  }
  // This replaces the text with its undo history, and through textChanged the loaded script also
  // becomes the stored one.
  editor_->setPlainText(ToQt(*text));
  ShowSubPage(kScript);
  return true;
}

}  // namespace tovi::gui
