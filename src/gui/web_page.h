#pragma once
// Page "ウェブ": the web page (F6).
// Its controls come with their own change; until then the page is empty.

#include "gui/empty_page.h"

namespace tovi::gui {

class WebPage : public FramePage {
 public:
  using FramePage::FramePage;
};

}  // namespace tovi::gui
