#include "gui/script_registration_page.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "gui/qt_text.h"

namespace tovi::gui {

ScriptRegistrationPage::ScriptRegistrationPage(ScriptRegistration& registration)
    : registration_(registration), list_(new QTreeWidget) {
  auto* layout = new QVBoxLayout(this);
  list_->setObjectName("script_list");
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setColumnCount(kScriptColumnCount);
  QStringList headings;
  for (const std::string& heading : ScriptColumnHeadings()) headings.push_back(ToQt(heading));
  list_->setHeaderLabels(headings);
  list_->header()->setSectionsClickable(true);
  list_->setColumnWidth(0, 130);
  list_->setColumnWidth(static_cast<int>(ScriptColumn::kDescription), 200);
  connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int section) {
    registration_.registry().SortByColumn(static_cast<ScriptColumn>(section));
    Refresh();
  });
  connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    if (refreshing_ || column != 0) return;
    registration_.registry().SetEnabled(FromQt(item->text(0)), item->checkState(0) == Qt::Checked);
  });
  auto* buttons = new QHBoxLayout;
  auto* add = new QPushButton(Caption("登録"));
  auto* remove = new QPushButton(Caption("削除"));
  add->setObjectName("register");
  remove->setObjectName("delete");
  connect(add, &QPushButton::clicked, this, &ScriptRegistrationPage::ChooseAndRegister);
  connect(remove, &QPushButton::clicked, this, &ScriptRegistrationPage::DeleteSelected);
  buttons->addWidget(add);
  buttons->addWidget(remove);
  buttons->addStretch();
  layout->addWidget(list_, 1);
  layout->addLayout(buttons);
}

void ScriptRegistrationPage::showEvent(QShowEvent* event) {
  Refresh();  // the relay and the phone's commands change the list too
  FramePage::showEvent(event);
}

void ScriptRegistrationPage::Refresh() {
  refreshing_ = true;
  list_->clear();
  for (const ScriptEntry& entry : registration_.registry().Entries()) {
    auto* item = new QTreeWidgetItem(list_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, entry.enabled ? Qt::Checked : Qt::Unchecked);
    for (int column = 0; column < kScriptColumnCount; ++column) {
      item->setText(column, ToQt(ColumnText(entry, static_cast<ScriptColumn>(column))));
    }
  }
  refreshing_ = false;
}

void ScriptRegistrationPage::ChooseAndRegister() {
  const QStringList chosen = QFileDialog::getOpenFileNames(
      this, Caption("登録"), QString(), Caption("KPXファイル (*.KPX);;すべてのファイル (*.*)"));
  std::vector<std::filesystem::path> files;
  for (const QString& file : chosen) files.emplace_back(file.toStdString());
  Register(files);
}

void ScriptRegistrationPage::Register(const std::vector<std::filesystem::path>& files) {
  if (files.empty()) return;
  registration_.RegisterFiles(files, false, false);
  Refresh();
}

void ScriptRegistrationPage::DeleteSelected() {
  std::vector<std::size_t> rows;
  for (int row = 0; row < list_->topLevelItemCount(); ++row) {
    if (list_->topLevelItem(row)->isSelected()) rows.push_back(static_cast<std::size_t>(row));
  }
  if (rows.empty()) return;
  registration_.registry().Remove(rows);
  Refresh();
}

bool ScriptRegistrationPage::HandleKey(int key) {
  if (key != Qt::Key_Delete) return false;
  DeleteSelected();
  return true;
}

}  // namespace tovi::gui
