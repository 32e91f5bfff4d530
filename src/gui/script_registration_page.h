#pragma once
// Page "スクリプト登録": the registration list with its check marks and eight columns. The list
// is the live registry: ticking, sorting by a heading, "削除" (and the Delete key), "登録" and
// the properties dialog change it through the core at once. "ソース表示" shows a script's file;
// "更新" fetches what is new on the distribution server and registers it.

#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/tovi.h"
#include "assembly/relay_assembly.h"
#include "commands/script_registration.h"
#include "gui/empty_page.h"
#include "workshop/distribution.h"

namespace tovi::gui {

class ScriptRegistrationPage : public FramePage {
 public:
  ScriptRegistrationPage(Tovi& tovi, RelayAssembly& relay);

  bool HandleKey(int key) override;

  // Shows the registry's rows again.
  void Refresh();
  // "登録" with the files the file dialog chose (none: nothing happens).
  void Register(const std::vector<std::filesystem::path>& files);
  // "削除": the selected rows leave the list; their files stay.
  void DeleteSelected();
  // "プロパティ" (and a double click): the properties dialog of the current row.
  void OpenProperties();
  // "ソース表示": the current row's script, read-only.
  void ShowSource();
  // "更新": the update from the distribution server, on the monitor page.
  void Update();

  // The update shows the monitor page while it works.
  std::function<void()> on_show_monitor;

  QTreeWidget* list() { return list_; }
  QPushButton* update_button() { return update_; }
  // What the last "更新" came to; nullopt before one.
  const std::optional<UpdateResult>& last_update() const { return last_update_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLayout* BuildButtons();
  void ShowContextMenu(const QPoint& where);
  void ChooseAndRegister();
  // The name of the row the buttons act on: the current one, else the first selected.
  std::optional<std::string> ChosenName() const;
  ScriptRegistration& registration();

  Tovi& tovi_;
  RelayAssembly& relay_;
  QTreeWidget* list_;
  QPushButton* update_ = nullptr;
  std::optional<UpdateResult> last_update_;
  bool refreshing_ = false;
  bool updating_ = false;
};

}  // namespace tovi::gui
