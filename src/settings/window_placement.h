#pragma once
// Where the main window opens, decided from the stored geometry and window state; the desktop
// window applies it, and writes its geometry back into the same settings at shutdown.

#include "settings/settings_store.h"

namespace tovi {

struct WindowPlacement {
  enum class State { kNormal, kMinimised, kMaximised };
  State state = State::kNormal;
  bool use_saved_geometry = false;  // false: the default placement (or maximised at 0,0)
  int top = 0;
  int left = 0;
  int height = 0;
  int width = 0;
};

// "FormWindowState" 2 maximises and 1 minimises whatever the remember option says; the saved
// geometry is applied only when the option is on and the state is normal.
WindowPlacement ComputeWindowPlacement(const SettingsStore& settings);

// The wrap width of the workshop's filtered-text preview, in bytes.
int PreviewWrapWidth(const SettingsStore& settings);

// The point size of the workshop's script editor (and the editors that copy it): 10 when none
// was stored.
inline constexpr int kDefaultEditorFontSize = 10;
int EditorFontSize(const SettingsStore& settings);

}  // namespace tovi
