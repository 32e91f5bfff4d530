#pragma once
// The small layout pieces the settings pages share: a labelled row with an optional unit or
// hint after the control, a group, and a scrolling page body.

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>
#include <functional>

namespace tovi::gui {

// Adds "caption [control] suffix"; returns the row's label so visibility rules can hide it.
QLabel* AddRow(QFormLayout* form, const char* caption, QWidget* control,
               const char* suffix = nullptr);
// A group box with a form layout inside.
QGroupBox* FormGroup(const char* caption, QFormLayout** form);
// Wraps a page body so that a small window scrolls instead of squeezing the controls.
QScrollArea* Scrolling(QWidget* body);
// A hint in grey, such as "まだサポートされていません".
QLabel* Hint(const QString& text);
// "OK" and a cancel button for `dialog`: "OK" (named "ok", the default button unless
// `ok_is_default` is false) runs `ok`; the other rejects the dialog.
QDialogButtonBox* OkCancelButtons(QDialog* dialog, const std::function<void()>& ok,
                                  const char* cancel_caption = "キャンセル",
                                  bool ok_is_default = true);
// A value shown read-only with its "設定" button beside it (returned in `button`).
QWidget* WithSetButton(const QList<QWidget*>& shown, QPushButton** button);
// A framed label for such a value.
QLabel* FramedValue();
// Shows or hides a form row (its label and its control).
void ShowRow(QFormLayout* form, QWidget* control, bool visible);

}  // namespace tovi::gui
