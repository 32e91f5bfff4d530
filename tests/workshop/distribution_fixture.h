#pragma once
// A program folder, its settings and monitor, and the distribution over the real FTP client,
// for the update and upload tests. Times are UTC in the tests and in the FTP server they start,
// so local dates are the same on both sides whatever the machine's zone.

#include <stdlib.h>

#include <chrono>
#include <ctime>
#include <memory>

#include "support/settings_fixture.h"
#include "text/code_page.h"
#include "text/sjis_literal.h"
#include "workshop/distribution.h"
#include "workshop/ftp_test_server.h"

namespace tovi::testing {

inline std::chrono::system_clock::time_point UtcNow() {
  setenv("TZ", "UTC", 1);
  tzset();
  return std::chrono::system_clock::now();
}

class DistributionFixture : public SettingsFixture {
 public:
  DistributionFixture()
      : SettingsFixture(UtcNow()),
        folder(dir / "home"),
        ftp(MakeCurlFtpClient(loop)),
        distribution(folder, settings, monitor, ui, loop, *ftp, [this] { return address; }) {
    std::filesystem::create_directories(folder.script_dir());
  }

  void UseServer(const FtpTestServer& server) {
    settings.SetText("DistributionPort", std::to_string(server.port()));
    settings.SetText("DistributionUser", kFtpUser);
    settings.SetText("DistributionPassword", kFtpPassword);
  }

  std::filesystem::path server_dir() const { return dir / "server"; }

  // True when a monitor line contains the UTF-8 text (in red when `red`).
  bool MonitorHas(std::string_view utf8, bool red = false) const {
    const std::string wanted = Utf8ToSjis(utf8);
    for (const auto& line : monitor.lines()) {
      if (line.text.find(wanted) != std::string::npos &&
          (!red || line.colour == NaviColour::kErr)) {
        return true;
      }
    }
    return false;
  }
  bool HasRow(std::string_view action, std::string_view content_utf8) const {
    for (const auto& row : monitor.rows()) {
      if (row.action == action && row.content == Utf8ToSjis(content_utf8)) return true;
    }
    return false;
  }
  bool Logged(std::string_view utf8) const {
    for (const auto& line : log.lines()) {
      if (line.find(Utf8ToSjis(utf8)) != std::string::npos) return true;
    }
    return false;
  }

  ProgramFolder folder;
  std::unique_ptr<FtpClient> ftp;
  std::string address = "127.0.0.1";
  Distribution distribution;
};

// Sets a file's modification time.
inline void SetFileTime(const std::filesystem::path& file,
                        std::chrono::system_clock::time_point t) {
  std::filesystem::last_write_time(file, std::chrono::file_clock::from_sys(t));
}

// Writes a file with the given modification time.
inline void WriteFileAt(const std::filesystem::path& file, std::string_view content,
                        std::chrono::system_clock::time_point t) {
  WriteFile(file, content);
  SetFileTime(file, t);
}

}  // namespace tovi::testing
