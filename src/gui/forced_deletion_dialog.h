#pragma once
// "強制的に削除するメールの設定": the forced-deletion rules (判定方法, 条件, メモ), several rows
// selectable, with "追加", "削除", "プロパティ" and "閉じる". The rules live in the core and are
// written with the settings at shutdown.

#include <QDialog>
#include <QTreeWidget>
#include <vector>

#include "platform/ui.h"
#include "settings/forced_deletion_store.h"

namespace tovi::gui {

class ForcedDeletionDialog : public QDialog {
 public:
  ForcedDeletionDialog(ForcedDeletion& deletion, Ui& ui, QWidget* parent = nullptr);

  void Add();
  void Delete();
  void Properties();

  QTreeWidget* rule_list() { return list_; }

 private:
  void ShowRules();
  std::vector<int> SelectedRows() const;
  void EditRule(const ForcedDeletionRule& rule, std::optional<int> row);

  ForcedDeletion& deletion_;
  Ui& ui_;
  QTreeWidget* list_;
};

}  // namespace tovi::gui
