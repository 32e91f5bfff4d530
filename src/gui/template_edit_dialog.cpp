/*
 * Loads the template's text into a script editor and writes it back when OK is pressed. Cancel
 * rejects the dialog without calling Save, so the stored template stays as it was. The dialog
 * keeps a reference to the ScriptTemplate, which must outlive it.
 */
#include "gui/template_edit_dialog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "gui/help_window.h"
#include "gui/qt_text.h"

namespace tovi::gui {

TemplateEditDialog::TemplateEditDialog(ScriptTemplate& templates, const QFont& font,
                                       QWidget* parent)
    : QDialog(parent), templates_(templates) {
  setWindowTitle(Caption("テンプレート編集"));
  auto* layout = new QVBoxLayout(this);
  editor_ = new ScriptEditor;
  editor_->setObjectName("template_editor");
  editor_->setFont(font);
  editor_->setPlainText(ToQt(templates_.TextToEdit()));
  layout->addWidget(editor_, 1);
  auto* row = new QHBoxLayout;
  row->addWidget(HelpButton(HelpBook::kLibrary, this));
  row->addWidget(HelpButton(HelpBook::kLanguage, this));
  row->addStretch();
  auto* cancel = new QPushButton(Caption("ｷｬﾝｾﾙ"));
  ok_ = new QPushButton(QStringLiteral("OK"));
  cancel->setObjectName("cancel");
  ok_->setObjectName("ok");
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // OK goes to the dialog's own Ok() rather than to accept(), because a failed save must not close
  // the window.
  connect(ok_, &QPushButton::clicked, this, &TemplateEditDialog::Ok);
  row->addWidget(cancel);
  row->addWidget(ok_);
  layout->addLayout(row);
  resize(640, 520);
}

void TemplateEditDialog::Ok() {
  // A template that could not be written keeps the dialog open, so the edit is not lost.
  if (templates_.Save(FromQt(editor_->toPlainText()))) accept();
}

bool TemplateEditDialog::Edit(ScriptTemplate& templates, const QFont& font, QWidget* parent) {
  TemplateEditDialog dialog(templates, font, parent);
  // Accepted is reached through Ok() after Save returned true, so true here means written, not
  // merely confirmed.
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace tovi::gui
