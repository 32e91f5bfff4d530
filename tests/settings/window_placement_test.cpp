/*
 * These tests check three values the windows derive from stored settings: the placement of the
 * main window, the wrap width of the preview and the font size of the editor. Each test sets
 * values in a store that has loaded no file and asks the function for its result.
 */
#include "settings/window_placement.h"

#include <gtest/gtest.h>

#include "support/folder_fixture.h"

namespace tovi {
namespace {

class WindowPlacementTest : public ::testing::Test, public testing::FolderFixture {
 protected:
  WindowPlacementTest() : monitor(ui, loop), store(ui, secrets, monitor) {}
  MonitorLog monitor;
  SettingsStore store;
};

TEST_F(WindowPlacementTest, StoredStateWinsOverTheRememberOption) {
  // States 2, 1 and 0 mean maximised, minimised and normal, whether or not remembering is on. The
  // saved geometry is used just for a normal window with remembering on, as in the last case.
  struct Case {
    bool remember;
    int state;
    WindowPlacement::State expected;
    bool geometry;
  } cases[] = {
      {false, 2, WindowPlacement::State::kMaximised, false},
      {false, 1, WindowPlacement::State::kMinimised, false},
      {false, 0, WindowPlacement::State::kNormal, false},
      {true, 2, WindowPlacement::State::kMaximised, false},
      {true, 0, WindowPlacement::State::kNormal, true},
  };
  store.SetInt("FormTop", 11);
  store.SetInt("FormWidth", 640);
  for (const auto& c : cases) {
    store.SetBool("ウインドウの位置と大きさを記憶する", c.remember);
    store.SetInt("FormWindowState", c.state);
    WindowPlacement placement = ComputeWindowPlacement(store);
    EXPECT_EQ(placement.state, c.expected) << c.remember << c.state;
    EXPECT_EQ(placement.use_saved_geometry, c.geometry) << c.remember << c.state;
    if (c.geometry) {
      EXPECT_EQ(placement.width, 640);
    }
  }
}

TEST_F(WindowPlacementTest, PreviewWrapsAtTheLineWidthOrEighty) {
  store.SetInt("携帯電話の一行文字数", 24);
  store.SetBool("ワードラップしない", false);
  EXPECT_EQ(PreviewWrapWidth(store), 24);
  // The stored width of 24 is still there, but switching word wrap off makes the preview use 80.
  store.SetBool("ワードラップしない", true);
  EXPECT_EQ(PreviewWrapWidth(store), 80);
}

TEST_F(WindowPlacementTest, EditorFontSizeIsTenUntilOneIsStored) {
  EXPECT_EQ(EditorFontSize(store), 10);
  store.SetInt("スクリプト用エディターのフォントサイズ", 14);
  EXPECT_EQ(EditorFontSize(store), 14);
}

}  // namespace
}  // namespace tovi
