/*
 * Finds or makes what the test servers need and keeps each costly result for the life of the
 * process: probe answers, the shared folder and the certificate are function statics filled on
 * first use. SharedCertificate builds on ProcessFolder, so its files go with that folder at exit.
 */
#include "support/test_peers.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <map>
#include <mutex>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace tovi::testing::peers {
namespace fs = std::filesystem;

std::string Python() { return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

fs::path HelperScript() { return TOVI_PEER_HELPER; }

std::string PythonModuleUnavailable(std::string_view module) {
  static std::mutex mutex;
  static std::map<std::string, std::string, std::less<>> answers;
  // Held through the probe too, so threads asking at the same time run one import per module and
  // the later ones find its answer.
  std::lock_guard lock(mutex);
  if (auto known = answers.find(module); known != answers.end()) return known->second;
  ChildProcess probe({Python(), "-c", "import " + std::string(module)});
  const std::optional<int> status = probe.WaitForExit(kChildStartLimit);
  std::string why;
  // A probe that outlasts the limit or dies of a signal counts as unavailable too.
  if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
    why = Python() + " cannot import " + std::string(module);
  }
  // An empty answer, meaning the import worked, is stored as well.
  return answers.emplace(module, why).first->second;
}

const fs::path& ProcessFolder() {
  static const TempDir folder;
  return folder.path();
}

const Certificate& SharedCertificate() {
  static const Certificate certificate = [] {
    const fs::path dir = ProcessFolder() / "certificate";
    fs::create_directories(dir);
    Certificate made{dir / "cert.pem", dir / "key.pem", dir / "key-and-cert.pem"};
    // An EC key takes milliseconds where RSA takes a good part of a second.
    ChildProcess openssl({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                          "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj",
                          "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1",
                          "-keyout", made.key.string(), "-out", made.cert.string()},
                         dir / "openssl.log");
    const std::optional<int> status = openssl.WaitForExit(kChildStartLimit);
    // A throw from here leaves the static unset, so the next call tries again.
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
      throw std::runtime_error("openssl could not make the test certificate");
    }
    // Read by servers that run as other users.
    ::chmod(made.key.c_str(), 0644);
    WriteFile(made.key_and_cert, ReadFile(made.key) + ReadFile(made.cert));
    return made;
  }();
  return certificate;
}

}  // namespace tovi::testing::peers
