#pragma once
// The desktop window over a program folder in a temporary directory, with a private password
// key; settings are read back from the saved file with `tovi config get`, as a user would.

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <QtTest/QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gui/main_window.h"
#include "gui/window_runtime.h"
#include "modal_answerer.h"
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "text/code_page.h"

namespace tovi::testing {

class WindowFixture {
 public:
  WindowFixture() {
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    // An existing Web folder: not a first run, so no first-run box.
    std::filesystem::create_directories(home() / "Web");
  }
  ~WindowFixture() {
    runtime.reset();
    QApplication::processEvents();
  }

  std::filesystem::path home() const { return dir / "home"; }

  void Open() {
    runtime = std::make_unique<gui::WindowRuntime>(ProgramFolder(home()), RealPlatformParts());
    ASSERT_EQ(runtime->Start(), std::nullopt);
  }

  // Open, with the window shown, active and on `page`, as a person finds it.
  void OpenOn(gui::Page page) {
    Open();
    window().show();
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    window().ShowPage(page);
  }

  gui::MainWindow& window() { return runtime->window(); }
  Tovi& tovi() { return runtime->tovi(); }
  SettingsStore& settings() { return runtime->tovi().settings(); }

  template <typename Widget>
  Widget* Find(const char* utf8_name) {
    auto* widget = window().findChild<Widget*>(QString::fromUtf8(utf8_name));
    EXPECT_NE(widget, nullptr) << utf8_name;
    return widget;
  }

  // `tovi ARGS...` on the saved program folder: its output, without the last line break.
  std::string ToviOutput(const std::vector<std::string>& args) {
    std::vector<std::string> command = {TOVI_EXECUTABLE, "--home", home().string()};
    command.insert(command.end(), args.begin(), args.end());
    ProcessResult result = RunProcess(command, "", {{"XDG_DATA_HOME", (dir / "data").string()}});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    std::string out = result.out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  // `tovi config get KEY`.
  std::string ConfigGet(const std::string& key) { return ToviOutput({"config", "get", key}); }

  // Pumps the core's loop (and with it the window) until `done` or `seconds` passed.
  bool PumpUntil(const std::function<bool()>& done, int seconds = 30) {
    return runtime->loop().PumpUntil(done, std::chrono::seconds(seconds));
  }

  TempDir dir;
  ModalAnswerer answers;
  std::unique_ptr<gui::WindowRuntime> runtime;
};

inline std::string Sj(const char* utf8) { return Utf8ToSjis(utf8); }

}  // namespace tovi::testing
