#pragma once
// Page "スクリプト登録": the script registration list (Delete removes the selected script).
// Its controls come with their own change; until then the page is empty.

#include "gui/empty_page.h"

namespace tovi::gui {

class ScriptRegistrationPage : public FramePage {
 public:
  using FramePage::FramePage;
};

}  // namespace tovi::gui
