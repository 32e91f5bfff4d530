/*
 * Builds the form pieces as widgets without a parent; they get an owner when the caller places
 * them in a layout or scroll area. AddRow may wrap a control in a row widget, and ShowRow undoes
 * that by finding the widget the form really holds.
 */
#include "gui/form_rows.h"

#include <QHBoxLayout>

#include "gui/qt_text.h"

namespace tovi::gui {

// Without a suffix the control itself becomes the form's field. With one, the form holds a wrapper
// widget, and the control takes the spare width inside it.
QLabel* AddRow(QFormLayout* form, const char* caption, QWidget* control, const char* suffix) {
  auto* label = new QLabel(Caption(caption));
  if (!suffix) {
    form->addRow(label, control);
    return label;
  }
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(control, 1);
  layout->addWidget(new QLabel(Caption(suffix)));
  form->addRow(label, row);
  return label;
}

QGroupBox* FormGroup(const char* caption, QFormLayout** form) {
  auto* group = new QGroupBox(Caption(caption));
  *form = new QFormLayout(group);
  (*form)->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  return group;
}

QScrollArea* Scrolling(QWidget* body) {
  auto* area = new QScrollArea;
  area->setWidget(body);
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  return area;
}

QLabel* Hint(const QString& text) {
  auto* label = new QLabel(text);
  label->setStyleSheet("color: #666666;");
  label->setWordWrap(true);
  return label;
}

// For a control that AddRow wrapped with a unit, indexOf gives -1, so the search moves to its
// parent, the wrapper, and hides that row. The control must already be in the form.
void ShowRow(QFormLayout* form, QWidget* control, bool visible) {
  // The control may sit inside a row widget of AddRow's making.
  QWidget* field = control;
  while (form->indexOf(field) < 0 && field->parentWidget()) field = field->parentWidget();
  form->setRowVisible(field, visible);
}

QDialogButtonBox* OkCancelButtons(QDialog* dialog, const std::function<void()>& ok,
                                  const char* cancel_caption, bool ok_is_default) {
  auto* buttons = new QDialogButtonBox;
  QPushButton* ok_button = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok_button->setObjectName("ok");
  ok_button->setDefault(ok_is_default);
  buttons->addButton(Caption(cancel_caption), QDialogButtonBox::RejectRole);
  // OK does not close the dialog by itself; `ok` has to accept it. Using `dialog` as context ends
  // the connection when the dialog is destroyed.
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, ok);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

QWidget* WithSetButton(const QList<QWidget*>& shown, QPushButton** button) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  for (QWidget* widget : shown) layout->addWidget(widget);
  layout->addStretch(1);
  *button = new QPushButton(Caption("設定"));
  layout->addWidget(*button);
  return row;
}

QLabel* FramedValue() {
  auto* label = new QLabel;
  label->setFrameShape(QFrame::StyledPanel);
  label->setMinimumWidth(90);
  return label;
}

}  // namespace tovi::gui
