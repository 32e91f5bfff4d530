#pragma once
// The frame of a page that a later part of the window fills: it is a page of its own in the
// window, and keys meant for it do nothing until it handles them.

#include <QWidget>

namespace tovi::gui {

class FramePage : public QWidget {
 public:
  using QWidget::QWidget;
  // A function key or Delete meant for this page; true when the page used it (the window then
  // shows the page).
  virtual bool HandleKey(int key) { return false; }
  // The editor that the mouse wheel scrolls wherever it turns over the window while this page
  // is shown; nullptr: the wheel scrolls what it is over.
  virtual QWidget* WheelTarget() { return nullptr; }
};

}  // namespace tovi::gui
