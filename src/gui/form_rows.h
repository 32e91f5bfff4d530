#pragma once
// The small layout pieces the settings pages share: a labelled row with an optional unit or
// hint after the control, a group, and a scrolling page body.

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>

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
// A value shown read-only with its "設定" button beside it (returned in `button`).
QWidget* WithSetButton(const QList<QWidget*>& shown, QPushButton** button);
// A framed label for such a value.
QLabel* FramedValue();
// Shows or hides a form row (its label and its control).
void ShowRow(QFormLayout* form, QWidget* control, bool visible);

}  // namespace tovi::gui
