#pragma once
// The tests' HTTP server (test_server.py) on 127.0.0.1 (or another loopback address such as
// 127.0.0.2), started for one fixture and killed with it. It serves the files of `folder` and
// the special paths the script lists.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

namespace tovi::testing {

class HttpTestServer {
 public:
  explicit HttpTestServer(const std::filesystem::path& folder, std::string host = "127.0.0.1")
      : host_(std::move(host)) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      execl("/usr/bin/python3", "python3", TOVI_WEB_TEST_SERVER, folder.c_str(), host_.c_str(),
            nullptr);
      _exit(127);
    }
    close(out[1]);
    FILE* from_server = fdopen(out[0], "r");
    if (std::fscanf(from_server, "%d", &port_) != 1) port_ = 0;
    std::fclose(from_server);
    if (port_ == 0) throw std::runtime_error("the test HTTP server did not start");
  }
  ~HttpTestServer() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  std::string Url(const std::string& path) const {
    return "http://" + host_ + ":" + std::to_string(port_) + path;
  }

 private:
  std::string host_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace tovi::testing
