#pragma once
// The tests' HTTP server (test_server.py) on 127.0.0.1 (or another loopback address such as
// 127.0.0.2), started for one fixture and stopped with it. It serves the files of `folder` and
// the special paths the script lists, on the port the system gave it; its log goes beside the
// folder.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/test_peers.h"

namespace tovi::testing {

class HttpTestServer {
 public:
  explicit HttpTestServer(const std::filesystem::path& folder, std::string host = "127.0.0.1")
      : host_(std::move(host)),
        log_(folder.parent_path() / (folder.filename().string() + "-http.log")),
        child_({peers::Python(), TOVI_WEB_TEST_SERVER, folder.string(), host_}, log_,
               Piped::kStdout) {
    const std::optional<std::string> port = child_.ReadLine(kChildStartLimit);
    port_ = port ? std::atoi(port->c_str()) : 0;
    if (port_ <= 0)
      throw std::runtime_error("the test HTTP server did not start: " + ReadFile(log_));
  }

  std::string Url(const std::string& path) const {
    return "http://" + host_ + ":" + std::to_string(port_) + path;
  }

 private:
  std::string host_;
  std::filesystem::path log_;
  ChildProcess child_;
  int port_ = 0;
};

}  // namespace tovi::testing
