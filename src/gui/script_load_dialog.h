#pragma once
// "KPXの読み込み": the registered scripts in list order; "読み込み" or a double click takes the
// chosen one, "キャンセル" takes none. Loading without a choice is refused and the dialog stays.

#include <QDialog>
#include <QListWidget>
#include <optional>
#include <string>

#include "commands/script_registry.h"
#include "platform/ui.h"

namespace tovi::gui {

class ScriptLoadDialog : public QDialog {
 public:
  ScriptLoadDialog(const ScriptRegistry& registry, Ui& ui, QWidget* parent = nullptr);

  QListWidget* list() { return list_; }
  // The name to load once the dialog was accepted.
  const std::optional<std::string>& chosen() const { return chosen_; }

 private:
  void Load();

  const ScriptRegistry& registry_;
  Ui& ui_;
  QListWidget* list_;
  std::optional<std::string> chosen_;
};

}  // namespace tovi::gui
