#include "support/dovecot_server.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "support/loopback_port.h"
#include "support/temp_dir.h"
#include "support/test_peers.h"

namespace tovi::testing::peers {
namespace fs = std::filesystem;
namespace {

constexpr const char* kDhParameters = "/usr/share/dovecot/dh.pem";
constexpr ChildWait kStopGrace = std::chrono::seconds(3);

std::string Binary() { return fs::exists("/usr/sbin/dovecot") ? "/usr/sbin/dovecot" : "dovecot"; }

bool Installed() {
  if (fs::exists("/usr/sbin/dovecot")) return true;
  ChildProcess probe({"dovecot", "--version"});
  const std::optional<int> status = probe.WaitForExit(kChildStartLimit);
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

// The configuration cannot quote a path: one with blanks or quotes would change its meaning.
void CheckPlainPath(const fs::path& path) {
  const std::string text = path.string();
  if (text.find_first_of(" \t\n\"'#<{}=") != std::string::npos) {
    throw std::runtime_error("a folder Dovecot cannot be configured in: " + text);
  }
}

// Lets the server's users (dovenull, dovecot, mail) through a folder without letting them
// read it.
void LetThrough(const fs::path& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) ::chmod(dir.c_str(), (st.st_mode & 07777) | 0011);
}

}  // namespace

Mailbox::Mailbox(fs::path home, std::string user, uid_t uid, gid_t gid)
    : home_(std::move(home)), user_(std::move(user)), uid_(uid), gid_(gid) {
  for (const char* sub : {"new", "cur", "tmp"}) fs::create_directories(maildir() / sub);
  ::chown(home_.c_str(), uid_, gid_);
  for (const auto& entry : fs::recursive_directory_iterator(home_)) {
    ::chown(entry.path().c_str(), uid_, gid_);
  }
}

Mailbox::~Mailbox() {
  std::error_code ignored;
  fs::remove_all(home_, ignored);
}

void Mailbox::Add(const std::string& raw) {
  char name[64];
  std::snprintf(name, sizeof name, "%010d.M%06dP1.tovi", 1700000000 + next_, next_);
  ++next_;
  const fs::path tmp = maildir() / "tmp" / name;
  std::ofstream(tmp, std::ios::binary) << raw;
  // A message the mail user cannot read makes the whole mailbox answer -ERR.
  ::chmod(tmp.c_str(), 0644);
  ::chown(tmp.c_str(), uid_, gid_);
  fs::rename(tmp, maildir() / "new" / name);
}

std::vector<fs::path> Mailbox::Files() const {
  std::vector<fs::path> files;
  for (const char* sub : {"new", "cur"}) {
    for (const auto& entry : fs::directory_iterator(maildir() / sub)) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
  return files;
}

std::vector<std::string> Mailbox::Flags() const {
  std::vector<std::string> flags;
  for (const auto& file : Files()) {
    const std::string name = file.filename().string();
    const std::size_t info = name.rfind(":2,");
    flags.push_back(info == std::string::npos ? "" : name.substr(info + 3));
  }
  return flags;
}

std::vector<std::string> Mailbox::Messages() const {
  std::vector<std::string> messages;
  for (const auto& file : Files()) messages.push_back(ReadFile(file));
  return messages;
}

void Mailbox::RemoveFirst(std::size_t count) {
  const std::vector<fs::path> files = Files();
  for (std::size_t i = 0; i < count && i < files.size(); ++i) fs::remove(files[i]);
}

std::string Dovecot::Unavailable() {
  if (::geteuid() != 0) {
    return "the private Dovecot runs only as root (its login and mail processes change user)";
  }
  if (!Installed()) return "dovecot is not installed";
  for (const char* user : {"mail", "dovenull", "dovecot"}) {
    if (!::getpwnam(user)) return std::string("no user ") + user + " for Dovecot";
  }
  if (!fs::exists(kDhParameters)) return std::string("no ") + kDhParameters;
  return "";
}

Dovecot& Dovecot::Shared() {
  static Dovecot server(ProcessFolder() / "dovecot");
  return server;
}

Dovecot::Dovecot(const fs::path& dir) : dir_(dir) {
  if (const std::string why = Unavailable(); !why.empty()) throw PeerUnavailable(why);
  CheckPlainPath(dir_);
  const passwd* mail_user = ::getpwnam("mail");
  uid_ = mail_user->pw_uid;
  gid_ = mail_user->pw_gid;
  for (const char* sub : {"run", "state", "users"}) fs::create_directories(dir_ / sub);
  for (const fs::path& p : {dir_.parent_path(), dir_, dir_ / "users"}) LetThrough(p);
  // Another server may take the ports between the choice and the bind: then another pair.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (Start()) return;
  }
  throw std::runtime_error("dovecot did not start:\n" + ReadFile(dir_ / "master.log") +
                           ReadFile(dir_ / "dovecot.log"));
}

// Dovecot ends in about a second once its processes are up, but takes six when stopped while
// they still start: past its usual time the whole group is killed, which leaves nothing that a
// server started next in the folder could meet.
Dovecot::~Dovecot() { master_.Stop(kStopGrace); }

std::unique_ptr<Mailbox> Dovecot::NewMailbox() {
  const std::string user = "box" + std::to_string(++users_);
  return std::make_unique<Mailbox>(dir_ / "users" / user, user, uid_, gid_);
}

bool Dovecot::Kick(const std::string& user) {
  const fs::path doveadm = fs::exists("/usr/bin/doveadm") ? "/usr/bin/doveadm" : "doveadm";
  ChildProcess kick({doveadm.string(), "-c", (dir_ / "dovecot.conf").string(), "kick", user},
                    dir_ / "kick.log");
  const std::optional<int> status = kick.WaitForExit(kChildStartLimit);
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

// Started when the pid file is written, which the master does only once it holds its ports: a
// client that connects from then on waits in the listen queue for a login process. A master
// that could not bind a port exits instead.
bool Dovecot::Start() {
  std::vector<int> ports;
  while (ports.size() < 4) {
    const int port = UnusedPort();
    if (std::find(ports.begin(), ports.end(), port) == ports.end()) ports.push_back(port);
  }
  pop3_port_ = ports[0];
  pop3s_port_ = ports[1];
  imap_port_ = ports[2];
  imaps_port_ = ports[3];
  WriteConfig();
  const fs::path pid_file = dir_ / "run" / "master.pid";
  fs::remove(pid_file);
  master_ =
      ChildProcess({Binary(), "-F", "-c", (dir_ / "dovecot.conf").string()}, dir_ / "master.log");
  const pid_t pid = master_.pid();
  const bool up = WaitUntil([&] {
    if (!master_.running() || master_.WaitForExit(ChildWait(0))) return true;
    return std::atoi(ReadFile(pid_file).c_str()) == pid;
  });
  if (up && master_.running()) return true;
  master_.Stop();
  return false;
}

namespace {

// The checkpassword program (fd 3: user NUL password NUL ...) that takes the bearer token.
void WriteTokenCheck(const fs::path& file) {
  std::ofstream(file) << "#!/bin/bash\n"
                      << "IFS= read -r -d '' user <&3\nIFS= read -r -d '' password <&3\n"
                      << "[ \"$password\" = '" << Dovecot::kBearerToken << "' ] || exit 1\n"
                      << "export USER=\"$user\"\nexec \"$1\"\n";
  ::chmod(file.c_str(), 0755);
}

}  // namespace

void Dovecot::WriteConfig() const {
  const Certificate& certificate = SharedCertificate();
  const std::string dir = dir_.string(), uid = std::to_string(uid_), gid = std::to_string(gid_);
  WriteTokenCheck(dir_ / "token-check");
  std::ofstream(dir_ / "dovecot.conf")
      << "base_dir = " << dir << "/run\nstate_dir = " << dir << "/state\n"
      << "log_path = " << dir << "/dovecot.log\n"
      << "protocols = pop3 imap\nlisten = 127.0.0.1\n"
      << "ssl = yes\nssl_cert = <" << certificate.cert.string() << "\nssl_key = <"
      << certificate.key.string() << "\nssl_dh = <" << kDhParameters << "\n"
      << "disable_plaintext_auth = no\nauth_mechanisms = plain login xoauth2 oauthbearer\n"
      << "auth_failure_delay = 0\n"
      << "default_login_user = dovenull\ndefault_internal_user = dovecot\n"
      << "first_valid_uid = " << uid << "\nfirst_valid_gid = " << gid << "\n"
      << "valid_chroot_dirs = " << dir << "/users\n"
      << "mail_location = maildir:~/Maildir:INDEX=~/index\n"
      << "pop3_uidl_format = %08Xu%08Xv\n"
      // New mail reaches an IDLE at once (inotify); the interval is the fallback's.
      << "mailbox_idle_check_interval = 1 secs\n"
      << "passdb {\n  driver = static\n  args = password=" << kPassword << "\n}\n"
      << "passdb {\n  driver = checkpassword\n  args = " << dir << "/token-check\n}\n"
      << "userdb {\n  driver = static\n  args = uid=" << uid << " gid=" << gid << " home=" << dir
      << "/users/%u/./\n}\n"
      // A wrong password is answered at once and costs later logins nothing: the penalty that
      // would slow every login from 127.0.0.1 after one failure is off, its socket closed.
      << "service anvil {\n  unix_listener anvil-auth-penalty {\n    mode = 0\n  }\n}\n"
      << "service pop3-login {\n"
      << "  inet_listener pop3 {\n    port = " << pop3_port_ << "\n  }\n"
      << "  inet_listener pop3s {\n    port = " << pop3s_port_ << "\n    ssl = yes\n  }\n}\n"
      << "service imap-login {\n"
      << "  inet_listener imap {\n    port = " << imap_port_ << "\n  }\n"
      << "  inet_listener imaps {\n    port = " << imaps_port_ << "\n    ssl = yes\n  }\n}\n";
}

}  // namespace tovi::testing::peers
