#pragma once
// The script workshop's editor aids, beside the page's run and panes: the template buttons
// "読込" and "修正", the category selector "分類", the snippet drops onto the editor, the
// question that splits a typed sender name, and the script icon list above the page.

#include <QComboBox>
#include <QMenu>
#include <QObject>
#include <QPushButton>
#include <QWidget>
#include <string>
#include <vector>

#include "app/tovi.h"
#include "gui/editor_drop_target.h"
#include "gui/script_icon_list.h"
#include "gui/template_edit_dialog.h"

namespace tovi::gui {

class ScriptWorkshopPage;

class WorkshopAids : public QObject {
 public:
  // Call once the page's editor and debug inputs exist.
  WorkshopAids(Tovi& tovi, ScriptWorkshopPage& page);

  // The template buttons and the category selector, for the debug panel.
  QWidget* TemplateAndCategoryRows();

  // "読込": the template into the editor, after asking.
  void LoadTemplate();
  // "修正": the dialog "テンプレート編集".
  void EditTemplate();
  // The snippet lines of a label, from the page's debug inputs now.
  std::vector<std::string> SnippetLinesOf(SnippetKind kind) const;

  ScriptIconList* icon_list() { return icon_list_; }
  // "画面上部にKPX一覧を表示する" with a view, and "画面上部のKPX一覧を消す".
  void ShowIconList(ScriptListView view) { icon_list_->ShowView(view); }
  void HideIconList() { icon_list_->hide(); }
  // The script menu's entries for the icon list: "画面上部にKPX一覧を表示する" with the four
  // views, and "画面上部のKPX一覧を消す".
  void AddIconListEntries(QMenu& menu);

  EditorDropTarget& editor_drops() { return *editor_drops_; }
  QComboBox* category_selector() { return category_; }

 private:
  void SplitTypedSender();

  Tovi& tovi_;
  ScriptWorkshopPage& page_;
  ScriptTemplate templates_;
  EditorDropTarget* editor_drops_ = nullptr;
  ScriptIconList* icon_list_ = nullptr;
  QComboBox* category_ = nullptr;
  bool sender_name_typed_ = false;
};

}  // namespace tovi::gui
