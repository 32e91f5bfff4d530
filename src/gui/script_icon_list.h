#pragma once
// The list of every script file of the "Script" folder shown above the workshop, in one of
// four views; an item dragged onto the script editor puts that file into it, a click shows its
// name.

#include <QListView>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTreeView>
#include <filesystem>
#include <optional>

#include "platform/ui.h"
#include "workshop/script_file_list.h"

namespace tovi::gui {

// The drag's data type; the data is the file's path.
inline constexpr const char* kScriptFileMimeType = "application/x-tovi-script-file";

std::optional<std::filesystem::path> ScriptFileOf(const QMimeData& data);

class ScriptIconList : public QStackedWidget {
 public:
  ScriptIconList(std::filesystem::path script_dir, Ui& ui);

  // Refills the list from the folder and shows it in `view`.
  void ShowView(ScriptListView view);
  ScriptListView view() const { return view_; }

  QStandardItemModel* model() { return model_; }
  QListView* list_view() { return list_; }
  QTreeView* details_view() { return details_; }
  // The view that shows the list now.
  QAbstractItemView* current_view();

 private:
  void Refill();
  QSize LargeIconGrid() const;
  void ShowName(const QModelIndex& index);

  std::filesystem::path script_dir_;
  Ui& ui_;
  ScriptListView view_ = ScriptListView::kLargeIcons;
  QStandardItemModel* model_ = nullptr;
  QListView* list_ = nullptr;
  QTreeView* details_ = nullptr;
};

}  // namespace tovi::gui
