#include "gui/script_workshop_page.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "commands/relay_scripts.h"
#include "gui/help_window.h"
#include "gui/qt_text.h"
#include "host/debug_output.h"
#include "host/error_locator.h"

namespace tovi::gui {
namespace {

constexpr const char* kSubPageCaptions[] = {"原文/F2", "ｽｸﾘﾌﾟﾄ/F3", "KPX実行結果/F4"};

QPlainTextEdit* Pane(const char* name, bool read_only) {
  auto* pane = new QPlainTextEdit;
  pane->setObjectName(name);
  pane->setReadOnly(read_only);
  return pane;
}

}  // namespace

ScriptWorkshopPage::ScriptWorkshopPage(Tovi& tovi, RelayAssembly& relay)
    : tovi_(tovi), relay_(relay), binder_(tovi.settings()) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  sub_pages_ = new QStackedWidget;
  sub_pages_->addWidget(BuildSourcePage());
  sub_pages_->addWidget(BuildScriptPage());
  sub_pages_->addWidget(BuildResultPage());
  layout->addWidget(BuildButtonRow());
  layout->addWidget(sub_pages_, 1);
  ShowSubPage(kScript);
}

QWidget* ScriptWorkshopPage::BuildButtonRow() {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < 3; ++i) {
    sub_page_buttons_[i] = new QPushButton(Caption(kSubPageCaptions[i]));
    sub_page_buttons_[i]->setCheckable(true);
    sub_page_buttons_[i]->setObjectName(QString("sub_page_%1").arg(i));
    connect(sub_page_buttons_[i], &QPushButton::clicked, this,
            [this, i] { ShowSubPage(static_cast<SubPage>(i)); });
    layout->addWidget(sub_page_buttons_[i]);
  }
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

QWidget* ScriptWorkshopPage::BuildSourcePage() {
  auto* page = new QGroupBox(Caption("原文"));
  auto* layout = new QVBoxLayout(page);
  source_ = Pane("source_pane", false);
  source_->setPlaceholderText(Caption("原文をここに貼り付けてください"));
  source_length_ = new QLabel;
  auto* clear = new QPushButton(Caption("全文消去"));
  clear->setObjectName("clear_source");
  connect(clear, &QPushButton::clicked, source_, &QPlainTextEdit::clear);
  connect(source_, &QPlainTextEdit::textChanged, this, [this] {
    source_length_->setText(Caption("%1 bytes").arg(FromQt(source_->toPlainText()).size()));
  });
  auto* row = new QHBoxLayout;
  row->addWidget(source_length_);
  row->addStretch();
  row->addWidget(clear);
  layout->addWidget(source_, 1);
  layout->addLayout(row);
  source_length_->setText(Caption("0 bytes"));
  return page;
}

QWidget* ScriptWorkshopPage::BuildScriptPage() {
  auto* splitter = new QSplitter(Qt::Horizontal);
  auto* editor_box = new QGroupBox(Caption("スクリプト"));
  auto* layout = new QVBoxLayout(editor_box);
  editor_ = new ScriptEditor;
  editor_->setObjectName("script_editor");
  layout->addWidget(editor_);
  splitter->addWidget(editor_box);
  splitter->addWidget(BuildDebugPanel());
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  return splitter;
}

QLineEdit* ScriptWorkshopPage::DebugInput(const char* name, const char* hint) {
  auto* field = new QLineEdit;
  field->setObjectName(name);
  if (hint) field->setToolTip(Caption(hint));
  return field;
}

QWidget* ScriptWorkshopPage::BuildDebugPanel() {
  auto* panel = new QGroupBox(Caption("デバッグ用設定"));
  auto* layout = new QVBoxLayout(panel);
  auto* choices = new QHBoxLayout;
  auto* group = new QButtonGroup(panel);
  auto* groups = new QStackedWidget;
  const char* kGroupCaptions[] = {"ﾒｰﾙ", "ｳｪﾌﾞ", "ﾒﾆｭｰ"};
  for (int i = 0; i < 3; ++i) {
    auto* choice = new QRadioButton(Caption(kGroupCaptions[i]));
    choice->setChecked(i == 0);
    group->addButton(choice, i);
    choices->addWidget(choice);
  }
  connect(group, &QButtonGroup::idClicked, groups, &QStackedWidget::setCurrentIndex);
  sender_address_ =
      DebugInput("sender_address", "差出人のメールアドレスは変数MailAddressに格納されています");
  sender_name_ = DebugInput("sender_name", "差出人の名前は変数PersonNameに格納されています");
  subject_ = DebugInput("subject", "メールの件名は変数MailSubjectに格納されています");
  url_ = DebugInput("url", nullptr);
  title_ = DebugInput("title", nullptr);
  menu_ = DebugInput("menu", "デバッグ時には変数menuに、ここの文字列が代入されてKPXが実行されます");
  const std::vector<std::vector<std::pair<const char*, QLineEdit*>>> rows = {
      {{"メールアドレス", sender_address_}, {"差出人", sender_name_}, {"件名", subject_}},
      {{"URL", url_}, {"タイトル", title_}},
      {{"ﾒﾆｭｰ起動用ｺﾏﾝﾄﾞ\n(,@を除いたもの)", menu_}}};
  for (const auto& fields : rows) {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    for (const auto& [caption, field] : fields) form->addRow(Caption(caption), field);
    groups->addWidget(page);
  }
  layout->addLayout(choices);
  layout->addWidget(groups);
  layout->addWidget(binder_.Check("デバッグKPX実行後画面切替", "実行後画面切替"));
  layout->addStretch();
  layout->addLayout(HelpButtonRow(panel));
  return panel;
}

QWidget* ScriptWorkshopPage::BuildResultPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* splitter = new QSplitter(Qt::Vertical);
  result_ = Pane("result_pane", false);
  debug_ = Pane("debug_pane", true);
  auto* result_box = new QGroupBox(Caption("KPX実行結果"));
  (new QVBoxLayout(result_box))->addWidget(result_);
  auto* debug_box = new QGroupBox(Caption("デバッグ情報"));
  (new QVBoxLayout(debug_box))->addWidget(debug_);
  splitter->addWidget(result_box);
  splitter->addWidget(debug_box);
  layout->addWidget(splitter, 1);
  layout->addWidget(binder_.Check("実行時にデバッグ情報を消去", "実行時にデバッグ情報を消去"));
  binder_.Refresh();
  return page;
}

void ScriptWorkshopPage::ShowSubPage(SubPage page) {
  sub_pages_->setCurrentIndex(page);
  for (int i = 0; i < 3; ++i) sub_page_buttons_[i]->setChecked(i == page);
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
    case Qt::Key_F9:
    case Qt::Key_F10:
      Run(key == Qt::Key_F10);
      return true;
    default:
      return false;
  }
}

void ScriptWorkshopPage::TakeDebugInputs() {
  WorkshopInputs& inputs = relay_.commands().scripts().context().workshop;
  inputs.sender_address = FromQt(sender_address_->text());
  inputs.sender_name = FromQt(sender_name_->text());
  inputs.subject = FromQt(subject_->text());
  inputs.url = FromQt(url_->text());
  inputs.title = FromQt(title_->text());
  inputs.menu = FromQt(menu_->text());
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
  editor_->MarkLines(0, 0);
  const WorkshopRunOutcome outcome = scripts.RunInWorkshop(
      {FromQt(editor_->toPlainText()), FromQt(source_->toPlainText()), without_web});
  // The page may have been closed while the script let messages through.
  ShowDebugOutput();
  if (outcome.ran) result_->setPlainText(ToQt(outcome.result_text));
  const ErrorMarks& marks = scripts.error_marks();
  if (marks.marked) editor_->MarkLines(marks.first_line, marks.last_line);
  if (outcome.show_result_page) ShowSubPage(kResult);
  if (!outcome.message.empty()) tovi_.ui().ShowMessage(outcome.message);
}

}  // namespace tovi::gui
