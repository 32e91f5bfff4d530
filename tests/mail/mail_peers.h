#pragma once
// Real mail servers on 127.0.0.1 for the integration tests and the relay benchmark, started and
// stopped by the test itself: Dovecot's POP3 server with a private configuration and a
// passwd-file user, an SMTP sink (aiosmtpd) that keeps every mail it accepts, and a proxy that
// cuts a connection in the middle. Header-only, so that the benchmark program can use it too.
//
// Runs as root, as CI does: Dovecot's mail process reads the Maildir as the "mail" user inside
// a chroot of the test folder.

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tovi::testing::peers {

namespace fs = std::filesystem;

inline bool CanBind(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// A port for a server to listen on. It is taken below the kernel's ephemeral range, where the
// client side of every connection gets its port, and at random, so that neither a connection
// nor the fixture of a test running alongside takes it before the server binds it.
inline int FreePort() {
  static std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> pick(20000, 32000);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const int port = pick(random);
    if (CanBind(port)) return port;
  }
  throw std::runtime_error("no free port for a test server");
}

inline bool PortAccepts(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

inline void WaitForPort(int port, const char* what) {
  for (int i = 0; i < 200; ++i) {
    if (PortAccepts(port)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  throw std::runtime_error(std::string(what) + " did not start listening");
}

inline void WriteText(const fs::path& path, const std::string& text, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << text;
  ::chmod(path.c_str(), mode);
}

inline std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

inline void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// The interpreter that can import Debian's aiosmtpd (a python3 first on PATH may not).
inline std::string Python() {
  return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

inline fs::path HelperScript() { return fs::path(__FILE__).parent_path() / "mail_peer_helper.py"; }

// A self-signed certificate for "localhost" and 127.0.0.1, trusted through CAFile.
struct Certificate {
  explicit Certificate(const fs::path& dir) : cert(dir / "cert.pem"), key(dir / "key.pem") {
    Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost "
        "-addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout " +
        key.string() + " -out " + cert.string() + " >/dev/null 2>&1");
    ::chmod(key.c_str(), 0644);
  }
  fs::path cert;
  fs::path key;
};

// A child process started with fork/exec, ended with SIGTERM.
class Child {
 public:
  Child() = default;
  explicit Child(std::vector<std::string> argv, const fs::path& output) {
    pid_ = ::fork();
    if (pid_ == 0) {
      int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      std::vector<char*> args;
      for (auto& arg : argv) args.push_back(arg.data());
      args.push_back(nullptr);
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
  }
  ~Child() { Stop(); }
  Child(Child&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
  Child& operator=(Child&& other) noexcept {
    Stop();
    pid_ = other.pid_;
    other.pid_ = -1;
    return *this;
  }
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// Dovecot POP3 (plain, STLS and POP3S) with one user, "tovi" / "secret".
class Dovecot {
 public:
  static constexpr const char* kUser = "tovi";
  static constexpr const char* kPassword = "secret";

  explicit Dovecot(const fs::path& dir, const Certificate* certificate = nullptr)
      : dir_(dir), pop3_port_(FreePort()), pop3s_port_(FreePort()) {
    const passwd* mail_user = ::getpwnam("mail");
    if (!mail_user) throw std::runtime_error("no user mail");
    uid_ = mail_user->pw_uid;
    gid_ = mail_user->pw_gid;
    fs::create_directories(dir_ / "run");
    fs::create_directories(dir_ / "state");
    for (const char* sub : {"new", "cur", "tmp"}) fs::create_directories(maildir() / sub);
    // The auth process runs as "dovecot", the mail process as "mail" with root's group: both
    // must be let through the test's own folders.
    for (const fs::path& p : {dir_.parent_path(), dir_, dir_ / "home"}) {
      struct stat st {};
      ::stat(p.c_str(), &st);
      ::chmod(p.c_str(), (st.st_mode & 07777) | 0011);
    }
    for (const auto& entry : fs::recursive_directory_iterator(dir_ / "home")) {
      ::chown(entry.path().c_str(), uid_, gid_);
    }
    ::chown((dir_ / "home").c_str(), uid_, gid_);
    WriteText(dir_ / "passwd", std::string(kUser) + ":{PLAIN}" + kPassword + ":" +
                                   std::to_string(uid_) + ":" + std::to_string(gid_) +
                                   "::" + (dir_ / "home").string() + "/./::\n");
    std::string ssl = "ssl = no\n";
    if (certificate) {
      ssl = "ssl = yes\nssl_cert = <" + certificate->cert.string() + "\nssl_key = <" +
            certificate->key.string() + "\nssl_dh = </usr/share/dovecot/dh.pem\n";
    }
    WriteText(dir_ / "dovecot.conf",
              "base_dir = " + (dir_ / "run").string() + "\n" +
                  "state_dir = " + (dir_ / "state").string() + "\n" +
                  "log_path = " + (dir_ / "dovecot.log").string() + "\n" +
                  "protocols = pop3\nlisten = 127.0.0.1\n" + ssl +
                  "disable_plaintext_auth = no\n"
                  "auth_mechanisms = plain login\n"
                  "default_login_user = dovenull\n"
                  "default_internal_user = dovecot\n"
                  "first_valid_uid = " +
                  std::to_string(uid_) + "\n" + "first_valid_gid = " + std::to_string(gid_) + "\n" +
                  "valid_chroot_dirs = " + (dir_ / "home").string() + "\n" +
                  "mail_location = maildir:~/Maildir:INDEX=~/index\n"
                  "pop3_uidl_format = %08Xu%08Xv\n"
                  "passdb {\n  driver = passwd-file\n  args = " +
                  (dir_ / "passwd").string() +
                  "\n}\n"
                  "userdb {\n  driver = passwd-file\n  args = " +
                  (dir_ / "passwd").string() +
                  "\n}\n"
                  "service pop3-login {\n"
                  "  inet_listener pop3 {\n    port = " +
                  std::to_string(pop3_port_) + "\n  }\n" +
                  (certificate ? "  inet_listener pop3s {\n    port = " +
                                     std::to_string(pop3s_port_) + "\n    ssl = yes\n  }\n"
                               : std::string()) +
                  "}\n");
    Start();
  }
  ~Dovecot() { Stop(); }

  void Start() {
    Run("dovecot -c " + (dir_ / "dovecot.conf").string());
    WaitForPort(pop3_port_, "dovecot");
  }
  void Stop() {
    const fs::path pid_file = dir_ / "run" / "master.pid";
    if (!fs::exists(pid_file)) return;
    const pid_t pid = std::atoi(ReadText(pid_file).c_str());
    if (pid > 0 && ::kill(pid, SIGTERM) == 0) {
      for (int i = 0; i < 400 && ::kill(pid, 0) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    fs::remove(pid_file);
  }

  int pop3_port() const { return pop3_port_; }
  int pop3s_port() const { return pop3s_port_; }

  // Delivers a message as a mail server would: into tmp/, readable by the mail user, then
  // renamed into new/. Messages keep the order in which they were added.
  void AddMessage(const std::string& raw) {
    char name[64];
    std::snprintf(name, sizeof name, "%010d.M%06dP1.tovi", 1700000000 + next_, next_);
    ++next_;
    const fs::path tmp = maildir() / "tmp" / name;
    WriteText(tmp, raw);
    ::chown(tmp.c_str(), uid_, gid_);
    fs::rename(tmp, maildir() / "new" / name);
  }

  // The messages in the mailbox, in their order.
  std::vector<std::string> Messages() const {
    std::vector<fs::path> files;
    for (const char* sub : {"new", "cur"}) {
      for (const auto& entry : fs::directory_iterator(maildir() / sub))
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
    std::vector<std::string> messages;
    for (const auto& file : files) messages.push_back(ReadText(file));
    return messages;
  }

 private:
  fs::path maildir() const { return dir_ / "home" / "Maildir"; }

  fs::path dir_;
  int pop3_port_;
  int pop3s_port_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  int next_ = 0;
};

struct SinkOptions {
  const Certificate* starttls = nullptr;
  std::string auth_user;  // empty: no AUTH
  std::string auth_password;
  bool quickack = false;
  double idle_timeout_seconds = 0;  // 0: the server's own (five minutes)
};

// aiosmtpd keeping every accepted mail as folder/NNNNNN.eml; "refused@..." is answered 550.
class SmtpSink {
 public:
  SmtpSink(const fs::path& dir, SinkOptions options = {})
      : folder_(dir / "sink"), port_(FreePort()) {
    std::vector<std::string> argv = {Python(), HelperScript().string(), "sink",
                                     std::to_string(port_), folder_.string()};
    if (options.starttls) {
      argv.insert(argv.end(),
                  {"--tls", options.starttls->cert.string(), options.starttls->key.string()});
    }
    if (!options.auth_user.empty()) {
      argv.insert(argv.end(), {"--auth", options.auth_user, options.auth_password});
    }
    if (options.quickack) argv.push_back("--quickack");
    if (options.idle_timeout_seconds > 0) {
      argv.insert(argv.end(), {"--idle-timeout", std::to_string(options.idle_timeout_seconds)});
    }
    child_ = Child(argv, dir / "sink.log");
    WaitForPort(port_, "the SMTP sink");
  }

  int port() const { return port_; }
  // The connections that said EHLO so far.
  std::size_t Connections() const {
    std::istringstream log(ReadText(folder_ / "connections"));
    std::set<std::string> peers;
    for (std::string peer; std::getline(log, peer);) peers.insert(peer);
    return peers.size();
  }
  // The mails received so far, in order.
  std::vector<std::string> Received() const {
    std::vector<fs::path> files;
    if (fs::exists(folder_)) {
      for (const auto& entry : fs::directory_iterator(folder_)) {
        if (entry.path().extension() == ".eml") files.push_back(entry.path());
      }
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> mails;
    for (const auto& file : files) mails.push_back(ReadText(file));
    return mails;
  }
  void Stop() { child_.Stop(); }

 private:
  fs::path folder_;
  int port_;
  Child child_;
};

// Forwards to a server and drops the connection after `bytes` bytes of the server's answers.
class CuttingProxy {
 public:
  CuttingProxy(const fs::path& dir, int target_port, std::size_t bytes) : port_(FreePort()) {
    child_ = Child({Python(), HelperScript().string(), "cut", std::to_string(port_),
                    std::to_string(target_port), std::to_string(bytes)},
                   dir / "proxy.log");
    WaitForPort(port_, "the proxy");
  }
  int port() const { return port_; }

 private:
  int port_;
  Child child_;
};

}  // namespace tovi::testing::peers
