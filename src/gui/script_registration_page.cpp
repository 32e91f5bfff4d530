/*
 * Shows the script registry as a table and turns clicks on it into registry calls. Sorting,
 * registering, deleting and the properties dialog go through registration() and then call
 * Refresh(), which rebuilds the rows in registry order. Deleting uses row numbers as registry
 * indexes, while the other row actions find the script by the name in column 0. Two flags guard
 * against re-entry: refreshing_ mutes the signals that a rebuild raises, and updating_ keeps a
 * second update from starting inside the first.
 */
#include "gui/script_registration_page.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QVBoxLayout>

#include "gui/distribution_server.h"
#include "gui/qt_text.h"
#include "gui/script_properties_dialog.h"
#include "gui/script_source_dialog.h"

namespace tovi::gui {

ScriptRegistrationPage::ScriptRegistrationPage(Tovi& tovi, RelayAssembly& relay)
    : tovi_(tovi), relay_(relay), list_(new QTreeWidget) {
  auto* layout = new QVBoxLayout(this);
  list_->setObjectName("script_list");
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setColumnCount(kScriptColumnCount);
  QStringList headings;
  for (const std::string& heading : ScriptColumnHeadings()) headings.push_back(ToQt(heading));
  list_->setHeaderLabels(headings);
  // The registry does the sorting and the widget's own sorting stays off; otherwise the row
  // numbers would no longer match the registry's indexes.
  list_->header()->setSectionsClickable(true);
  list_->setColumnWidth(0, 130);
  list_->setColumnWidth(static_cast<int>(ScriptColumn::kDescription), 200);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int section) {
    // The columns are laid out in ScriptColumn order, so the section number converts directly.
    registration().registry().SortByColumn(static_cast<ScriptColumn>(section));
    Refresh();
  });
  connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    // itemChanged also comes for every text and check mark that Refresh() sets; without the flag a
    // rebuild would write into the registry it is reading. Only column 0 has a check box.
    if (refreshing_ || column != 0) return;
    registration().registry().SetEnabled(FromQt(item->text(0)), item->checkState(0) == Qt::Checked);
  });
  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { OpenProperties(); });
  connect(list_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& where) { ShowContextMenu(where); });
  layout->addWidget(list_, 1);
  layout->addLayout(BuildButtons());
}

ScriptRegistration& ScriptRegistrationPage::registration() {
  return relay_.commands().scripts().registration();
}

QLayout* ScriptRegistrationPage::BuildButtons() {
  auto* buttons = new QHBoxLayout;
  // The two arrays match by position, so a new button needs its action at the same place in the
  // second one. The update must stay last: the loop puts the stretch before the last button and
  // keeps that one in update_.
  const std::pair<const char*, const char*> kButtons[] = {{"登録", "register"},
                                                          {"削除", "delete"},
                                                          {"プロパティ", "properties"},
                                                          {"ソース表示", "source"},
                                                          {"更新", "update"}};
  const std::function<void()> actions[] = {
      [this] { ChooseAndRegister(); }, [this] { DeleteSelected(); }, [this] { OpenProperties(); },
      [this] { ShowSource(); }, [this] { Update(); }};
  for (std::size_t i = 0; i < std::size(kButtons); ++i) {
    auto* button = new QPushButton(Caption(kButtons[i].first));
    button->setObjectName(kButtons[i].second);
    connect(button, &QPushButton::clicked, this, actions[i]);
    // The update stands apart from the buttons that work on the list.
    if (i + 1 == std::size(kButtons)) {
      buttons->addStretch();
      update_ = button;
    }
    buttons->addWidget(button);
  }
  update_->setToolTip(Caption("KPX配布サーバーに接続して最新のKPXを取得します"));
  return buttons;
}

void ScriptRegistrationPage::ShowContextMenu(const QPoint& where) {
  QMenu menu(this);
  menu.addAction(Caption("プロパティ"), this, [this] { OpenProperties(); });
  menu.addAction(Caption("ソース表示"), this, [this] { ShowSource(); });
  menu.addSeparator();
  menu.addAction(Caption("削除"), this, [this] { DeleteSelected(); });
  // The position is given in the viewport's coordinates, below the header, and so is mapped from
  // there. exec() returns when the menu has closed, which lets the menu live on the stack.
  menu.exec(list_->viewport()->mapToGlobal(where));
}

void ScriptRegistrationPage::showEvent(QShowEvent* event) {
  Refresh();  // the relay and the phone's commands change the list too
  FramePage::showEvent(event);
}

void ScriptRegistrationPage::Refresh() {
  refreshing_ = true;
  // The row worked on stays the current one, wherever a sort or an update moved it.
  const std::optional<std::string> current =
      list_->currentItem() ? std::optional(FromQt(list_->currentItem()->text(0))) : std::nullopt;
  // This deletes the items, which is why the current name was copied out first.
  list_->clear();
  for (const ScriptEntry& entry : registration().registry().Entries()) {
    auto* item = new QTreeWidgetItem(list_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, entry.enabled ? Qt::Checked : Qt::Unchecked);
    for (int column = 0; column < kScriptColumnCount; ++column) {
      item->setText(column, ToQt(ColumnText(entry, static_cast<ScriptColumn>(column))));
    }
    // An empty optional equals no name, so without a current row before, none is set here.
    if (entry.name == current) list_->setCurrentItem(item);
  }
  refreshing_ = false;
}

void ScriptRegistrationPage::ChooseAndRegister() {
  // A cancelled dialog gives an empty list, which Register() ignores.
  const QStringList chosen = QFileDialog::getOpenFileNames(
      this, Caption("登録"), QString(), Caption("KPXファイル (*.KPX);;すべてのファイル (*.*)"));
  std::vector<std::filesystem::path> files;
  for (const QString& file : chosen) files.emplace_back(file.toStdString());
  Register(files);
}

void ScriptRegistrationPage::Register(const std::vector<std::filesystem::path>& files) {
  if (files.empty()) return;
  registration().RegisterFiles(files, false, false);
  Refresh();
}

void ScriptRegistrationPage::DeleteSelected() {
  std::vector<std::size_t> rows;
  for (int row = 0; row < list_->topLevelItemCount(); ++row) {
    if (list_->topLevelItem(row)->isSelected()) rows.push_back(static_cast<std::size_t>(row));
  }
  if (rows.empty()) return;
  // The rows go in ascending order and in one call, since removing them one by one would shift the
  // indexes of those after.
  registration().registry().Remove(rows);
  Refresh();
}

std::optional<std::string> ScriptRegistrationPage::ChosenName() const {
  QTreeWidgetItem* item = list_->currentItem();
  // A row can be current yet not selected, for instance after a Ctrl click took it out of the
  // selection; then the first selected row counts.
  if (!item || !item->isSelected()) {
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    item = selected.isEmpty() ? nullptr : selected.front();
  }
  if (!item) return std::nullopt;
  return FromQt(item->text(0));
}

void ScriptRegistrationPage::OpenProperties() {
  const std::optional<std::string> name = ChosenName();
  if (!name) return;
  std::optional<ScriptProperties> properties = registration().OpenProperties(*name);
  // Without properties for that name there is nothing to edit, and the list stays as it is.
  if (!properties) return;
  ScriptPropertiesDialog dialog(*properties, tovi_.settings().GetText("Tovi起動文字"), tovi_.ui(),
                                this);
  // The dialog edits the local copy, so after a cancel the changes are dropped with it. The rows
  // are rebuilt in both cases.
  if (dialog.exec() == QDialog::Accepted) registration().ApplyProperties(*properties);
  Refresh();
}

void ScriptRegistrationPage::ShowSource() {
  const std::optional<std::string> name = ChosenName();
  if (!name) return;
  const std::optional<std::string> source = registration().RegisteredSource(*name);
  if (!source) return;
  ScriptSourceDialog dialog(*source, this);
  dialog.exec();
}

void ScriptRegistrationPage::Update() {
  // The server's waits let clicks through; a second update must not start inside the first.
  if (updating_) return;
  updating_ = true;
  // The disabled button shows that the update runs; updating_ also stops calls of Update() that do
  // not come from the button.
  update_->setEnabled(false);
  // The callback is optional, and it comes first so that the monitor page is in front while the
  // update works.
  if (on_show_monitor) on_show_monitor();
  last_update_ = NewScriptDistribution(tovi_, relay_)->Update();
  update_->setEnabled(true);
  updating_ = false;
  // Newly registered scripts appear only after a rebuild.
  Refresh();
}

bool ScriptRegistrationPage::HandleKey(int key) {
  // False tells the caller that the page had no use for the key. Delete counts as used even when
  // no row is selected.
  if (key != Qt::Key_Delete) return false;
  DeleteSelected();
  return true;
}

}  // namespace tovi::gui
