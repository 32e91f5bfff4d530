// The window tests run inside one QApplication, on Qt's offscreen platform unless the
// environment names another.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "gui/browser_view.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  tovi::gui::PrepareBrowserEngine();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
