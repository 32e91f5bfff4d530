#pragma once
// The tests' FTP server (ftp_test_server.py, pyftpdlib) on 127.0.0.1 with one user, one
// password and one folder, started for one test and stopped with it, on the port the system
// gave it. Its log goes beside the folder.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ftp_client.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/test_peers.h"

namespace tovi::testing {

inline constexpr const char* kFtpUser = "scripts";
inline constexpr const char* kFtpPassword = "s3cret-pass";

class FtpTestServer {
 public:
  // Why the server cannot run here, for a test to skip with; empty when it can.
  static std::string Unavailable() { return peers::PythonModuleUnavailable("pyftpdlib"); }

  // `options` go to the script as they stand ("--layout", "fixed", "--extra-line", LINE...).
  explicit FtpTestServer(const std::filesystem::path& folder,
                         const std::vector<std::string>& options = {}) {
    std::filesystem::create_directories(folder);
    std::vector<std::string> args = {peers::Python(), TOVI_FTP_TEST_SERVER, folder.string(),
                                     kFtpUser, kFtpPassword};
    args.insert(args.end(), options.begin(), options.end());
    const std::filesystem::path log =
        folder.parent_path() / (folder.filename().string() + "-ftp.log");
    child_ = ChildProcess(args, log, Piped::kStdout);
    const std::optional<std::string> port = child_.ReadLine(kChildStartLimit);
    port_ = port ? std::atoi(port->c_str()) : 0;
    if (port_ <= 0) throw std::runtime_error("the test FTP server did not start: " + ReadFile(log));
  }

  int port() const { return port_; }

  // The server as the client is told of it, with the right login.
  FtpServer Server() const {
    FtpServer server;
    server.host = "127.0.0.1";
    server.port = port_;
    server.user = kFtpUser;
    server.password = kFtpPassword;
    server.time_limit = std::chrono::seconds(10);
    return server;
  }

 private:
  ChildProcess child_;
  int port_ = 0;
};

}  // namespace tovi::testing
