/*
 * Turns stored window, wrap and font settings into values the windows can apply.
 */
#include "settings/window_placement.h"

namespace tovi {
namespace {
constexpr int kWideWrap = 80;
}  // namespace

WindowPlacement ComputeWindowPlacement(const SettingsStore& settings) {
  WindowPlacement placement;
  const int state = settings.GetInt("FormWindowState");
  const bool remember = settings.GetBool("ウインドウの位置と大きさを記憶する");
  if (state == 2) placement.state = WindowPlacement::State::kMaximised;
  if (state == 1) placement.state = WindowPlacement::State::kMinimised;
  // Tests the stored number, not placement.state: a stored 5 leaves kNormal but still skips the
  // saved geometry.
  if (remember && state == 0) {
    placement.use_saved_geometry = true;
    placement.top = settings.GetInt("FormTop");
    placement.left = settings.GetInt("FormLeft");
    placement.height = settings.GetInt("FormHeight");
    placement.width = settings.GetInt("FormWidth");
  }
  return placement;
}

int PreviewWrapWidth(const SettingsStore& settings) {
  // With wrapping switched off the width is still limited, to 80 bytes.
  return settings.GetBool("ワードラップしない") ? kWideWrap
                                                : settings.GetInt("携帯電話の一行文字数");
}

int EditorFontSize(const SettingsStore& settings) {
  const int size = settings.GetInt("スクリプト用エディターのフォントサイズ");
  // Zero and negative sizes both give the default, 10.
  return size > 0 ? size : kDefaultEditorFontSize;
}

}  // namespace tovi
