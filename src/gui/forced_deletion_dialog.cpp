/*
 * Lists the forced-deletion rules and lets the user add, change and delete them. The rules belong
 * to deletion_, and the list is only a picture of them, rebuilt by ShowRules after each successful
 * change. A row's index in the list is the index of its rule, and every edit or deletion relies on
 * that match. Add and Properties both go through EditRule, and Delete hands the selected rows to
 * the core.
 */
#include "gui/forced_deletion_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/forced_deletion_rule_dialog.h"
#include "gui/qt_text.h"

namespace tovi::gui {

ForcedDeletionDialog::ForcedDeletionDialog(ForcedDeletion& deletion, Ui& ui, QWidget* parent)
    : QDialog(parent), deletion_(deletion), ui_(ui) {
  setWindowTitle(Caption("強制的に削除するメールの設定"));
  resize(560, 340);
  list_ = new QTreeWidget;
  list_->setObjectName("rules");
  list_->setRootIsDecorated(false);
  list_->setHeaderLabels({Caption("判定方法"), Caption("条件"), Caption("メモ")});
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setColumnWidth(0, 110);
  list_->setColumnWidth(1, 220);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The clicked item is not passed on, since Properties works from the selection.
  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { Properties(); });
  connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& where) {
    QMenu menu(this);
    menu.addAction(Caption("プロパティ"), this, [this] { Properties(); });
    menu.addAction(Caption("追加"), this, [this] { Add(); });
    // The menu's "削除" does nothing; deleting goes through the button and its question.
    menu.addAction(Caption("削除"));
    // The position arrives in viewport coordinates for a scroll area, hence the mapping from the
    // viewport rather than from the list. The call blocks until the menu closes, so the menu can
    // live on the stack.
    menu.exec(list_->viewport()->mapToGlobal(where));
  });

  auto* buttons = new QHBoxLayout;
  for (auto [caption, action] : {std::pair<const char*, void (ForcedDeletionDialog::*)()>{
                                     "追加", &ForcedDeletionDialog::Add},
                                 {"削除", &ForcedDeletionDialog::Delete},
                                 {"プロパティ", &ForcedDeletionDialog::Properties}}) {
    auto* button = new QPushButton(Caption(caption));
    connect(button, &QPushButton::clicked, this, action);
    buttons->addWidget(button);
  }
  buttons->addStretch(1);
  auto* close = new QPushButton(Caption("閉じる"));
  // Changes are already in the core by now, so closing has nothing to confirm or undo.
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(close);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(Caption("KPXで処理されたメールは削除されません")));
  layout->addWidget(list_, 1);
  layout->addLayout(buttons);
  ShowRules();
}

// Must keep the order of rules() and add one row per rule, or the row numbers would point at the
// wrong rules. Clearing the list also drops the selection.
void ForcedDeletionDialog::ShowRules() {
  list_->clear();
  for (const ForcedDeletionRule& rule : deletion_.rules()) {
    list_->addTopLevelItem(
        new QTreeWidgetItem({ToQt(rule.field), ToQt(rule.condition), ToQt(rule.memo)}));
  }
}

std::vector<int> ForcedDeletionDialog::SelectedRows() const {
  std::vector<int> rows;
  for (QTreeWidgetItem* item : list_->selectedItems()) {
    rows.push_back(list_->indexOfTopLevelItem(item));
  }
  // Qt does not promise selected items in row order. Sorting makes the first entry the topmost
  // row, which Properties uses.
  std::sort(rows.begin(), rows.end());
  return rows;
}

// A row number means the rule at that index is being changed, and nullopt means a new one.
// ConfirmRule receives the edited rule through the callback while the dialog is open, so an
// accepted dialog only needs the list redrawn.
void ForcedDeletionDialog::EditRule(const ForcedDeletionRule& rule, std::optional<int> row) {
  ForcedDeletionRuleDialog editor(
      rule,
      [this, row](const ForcedDeletionRule& edited) {
        return deletion_.ConfirmRule(ui_, edited, row);
      },
      this);
  if (editor.exec() == QDialog::Accepted) ShowRules();
}

void ForcedDeletionDialog::Add() { EditRule(ForcedDeletionRule{}, std::nullopt); }

void ForcedDeletionDialog::Properties() {
  std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  // With several rows selected only the topmost is edited: rows 4 and 1 sort to 1 and 4, so rule 1
  // opens.
  EditRule(deletion_.rules()[rows.front()], rows.front());
}

void ForcedDeletionDialog::Delete() {
  // The core gets ui_ to talk to the user and reports whether the list has to be redrawn. An empty
  // selection is passed on as well.
  if (deletion_.DeleteSelectedRules(ui_, SelectedRows())) ShowRules();
}

}  // namespace tovi::gui
