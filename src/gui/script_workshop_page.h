#pragma once
// Page "スクリプト工房": the script workshop (F2-F5 show its pages, F9/F10 run).
// Its controls come with their own change; until then the page is empty.

#include "gui/empty_page.h"

namespace tovi::gui {

class ScriptWorkshopPage : public FramePage {
 public:
  using FramePage::FramePage;
};

}  // namespace tovi::gui
