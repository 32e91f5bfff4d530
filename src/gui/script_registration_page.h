#pragma once
// Page "スクリプト登録": the registration list with its check marks and eight columns. The list
// is the live registry: ticking, sorting by a heading, "削除" (and the Delete key) and "登録"
// change it through the core at once.

#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>
#include <vector>

#include "commands/script_registration.h"
#include "gui/empty_page.h"

namespace tovi::gui {

class ScriptRegistrationPage : public FramePage {
 public:
  explicit ScriptRegistrationPage(ScriptRegistration& registration);

  bool HandleKey(int key) override;

  // Shows the registry's rows again.
  void Refresh();
  // "登録" with the files the file dialog chose (none: nothing happens).
  void Register(const std::vector<std::filesystem::path>& files);
  // "削除": the selected rows leave the list; their files stay.
  void DeleteSelected();

  QTreeWidget* list() { return list_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ChooseAndRegister();

  ScriptRegistration& registration_;
  QTreeWidget* list_;
  bool refreshing_ = false;
};

}  // namespace tovi::gui
