/*
 * Shows a script's text in a read-only script editor inside a dialog with a single button.
 * ScriptViewer() returns the editor without a parent, so whoever calls it must place it in a
 * layout or own it, as the dialog does.
 */
#include "gui/script_source_dialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/qt_text.h"

namespace tovi::gui {

ScriptEditor* ScriptViewer(std::string_view source) {
  auto* viewer = new ScriptEditor;
  viewer->setObjectName("script_source");
  viewer->setPlainText(ToQt(source));
  viewer->setReadOnly(true);
  // Read-only, yet the keyboard still moves through the text and selects from it.
  viewer->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  return viewer;
}

ScriptSourceDialog::ScriptSourceDialog(std::string_view source, QWidget* parent)
    : QDialog(parent), viewer_(ScriptViewer(source)) {
  setWindowTitle(Caption("KPXのソースリスト表示"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(viewer_, 1);
  auto* buttons = new QDialogButtonBox;
  // The reject role makes this button end the dialog just as Escape does; there is no answer to
  // return.
  buttons->addButton(Caption("閉じる"), QDialogButtonBox::RejectRole)->setDefault(true);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(680, 520);
}

}  // namespace tovi::gui
