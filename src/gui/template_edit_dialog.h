#pragma once
// "テンプレート編集": the template file in an editor with the workshop editor's font size and
// highlighting; "OK" writes it back (the core's ScriptTemplate), "ｷｬﾝｾﾙ" leaves it, "KPX" and
// "PPA" open the help.

#include <QDialog>
#include <QPushButton>

#include "gui/script_editor.h"
#include "workshop/script_template.h"

namespace tovi::gui {

class TemplateEditDialog : public QDialog {
 public:
  TemplateEditDialog(ScriptTemplate& templates, const QFont& font, QWidget* parent = nullptr);

  // Opens the dialog modally; true when "OK" wrote the template.
  static bool Edit(ScriptTemplate& templates, const QFont& font, QWidget* parent);

  ScriptEditor* editor() { return editor_; }
  QPushButton* ok_button() { return ok_; }

 private:
  void Ok();

  ScriptTemplate& templates_;
  ScriptEditor* editor_ = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace tovi::gui
