#pragma once
// The tests' FTP server (ftp_test_server.py, pyftpdlib) on 127.0.0.1 with one user, one
// password and one folder, started for one test and killed with it.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ftp_client.h"

namespace tovi::testing {

inline constexpr const char* kFtpUser = "scripts";
inline constexpr const char* kFtpPassword = "s3cret-pass";

class FtpTestServer {
 public:
  // `options` go to the script as they stand ("--layout", "fixed", "--extra-line", LINE...).
  explicit FtpTestServer(const std::filesystem::path& folder,
                         const std::vector<std::string>& options = {}) {
    std::filesystem::create_directories(folder);
    std::vector<std::string> args = {"/usr/bin/python3", TOVI_FTP_TEST_SERVER, folder.string(),
                                     kFtpUser, kFtpPassword};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    FILE* from_server = fdopen(out[0], "r");
    if (std::fscanf(from_server, "%d", &port_) != 1) port_ = 0;
    std::fclose(from_server);
    if (port_ == 0) {
      Stop();
      throw std::runtime_error("the test FTP server did not start");
    }
  }
  ~FtpTestServer() { Stop(); }
  FtpTestServer(const FtpTestServer&) = delete;
  FtpTestServer& operator=(const FtpTestServer&) = delete;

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
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace tovi::testing
