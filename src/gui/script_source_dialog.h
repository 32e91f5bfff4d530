#pragma once
// "KPXのソースリスト表示": a registered script's file, read-only, with the workshop editor's
// highlighting.

#include <QDialog>
#include <string_view>

#include "gui/script_editor.h"

namespace tovi::gui {

class ScriptSourceDialog : public QDialog {
 public:
  // `source`: the file as it is stored (Shift_JIS).
  explicit ScriptSourceDialog(std::string_view source, QWidget* parent = nullptr);

  ScriptEditor* viewer() { return viewer_; }

 private:
  ScriptEditor* viewer_;
};

// A read-only script editor showing `source` (Shift_JIS).
ScriptEditor* ScriptViewer(std::string_view source);

}  // namespace tovi::gui
