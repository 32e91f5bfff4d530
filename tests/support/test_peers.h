#pragma once
// What the test servers share: the Python interpreter and helper that run the SMTP sink and
// the proxy, one temporary folder and one TLS certificate per test process, and the reasons a
// server cannot run here (for a test to skip with, rather than fail).

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tovi::testing::peers {

// Thrown by a server that cannot run on this machine or as this user; a test that checks the
// *Unavailable functions first never meets it.
class PeerUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The interpreter that can import Debian's packages (a python3 first on PATH may not).
std::string Python();
// mail_peer_helper.py: the SMTP sink and the cutting proxy.
std::filesystem::path HelperScript();

// Why Python cannot import `module` (aiosmtpd, pyftpdlib); empty when it can. Asked once per
// module and process.
std::string PythonModuleUnavailable(std::string_view module);

// A folder removed when the test process ends, for what its tests share.
const std::filesystem::path& ProcessFolder();

// A self-signed certificate for "localhost" and 127.0.0.1, made on first use and shared by
// every server of the test process that offers TLS; trusted through CAFile.
struct Certificate {
  std::filesystem::path cert;
  std::filesystem::path key;
  std::filesystem::path key_and_cert;  // one file, for servers that want them together
};
const Certificate& SharedCertificate();

}  // namespace tovi::testing::peers
