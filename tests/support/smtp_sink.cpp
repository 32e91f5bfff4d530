/*
 * Runs the tests' mail servers as child processes of one Python helper script. A constructor turns
 * its options into command line arguments, and StartHelper blocks until the child prints its port,
 * so port() is valid once construction succeeds. After that, test and server share files: the
 * child writes its logs and the mails it accepts below the given folder, and the query methods
 * read them afresh on each call. SmtpSink counts what Forget has passed over, and its lists skip
 * that many entries.
 */
#include "support/smtp_sink.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <stdexcept>

#include "support/temp_dir.h"
#include "support/test_peers.h"

namespace tovi::testing::peers {
namespace fs = std::filesystem;
namespace {

// The helper exits with this when Python lacks a module it needs.
constexpr int kMissingModule = 77;

// Starts the helper and reads the port it reports once it listens.
int StartHelper(ChildProcess& child, std::vector<std::string> args, const fs::path& log) {
  // The interpreter and script go in front, so the mode word, such as "sink" or "pop3", lands at
  // args[2], which the error text below relies on.
  args.insert(args.begin(), {Python(), HelperScript().string()});
  child = ChildProcess(args, log, Piped::kStdout);
  const std::optional<std::string> line = child.ReadLine(kChildStartLimit);
  const int port = line ? std::atoi(line->c_str()) : 0;
  if (port > 0) return port;
  // The exit status tells a missing module, which a test may skip on, from other failures. A child
  // still running at the limit has no status and is stopped.
  const std::optional<int> status = child.WaitForExit(kChildStartLimit);
  if (status && WIFEXITED(*status) && WEXITSTATUS(*status) == kMissingModule) {
    throw PeerUnavailable(ReadFile(log));
  }
  child.Stop();
  throw std::runtime_error(args[2] + " did not start: " + ReadFile(log));
}

}  // namespace

SmtpSink::SmtpSink(const fs::path& dir, const SinkOptions& options) : folder_(dir / "sink") {
  // Makes only the parent, where sink.log goes; folder_ may not exist yet, so Mails checks for it.
  fs::create_directories(dir);
  const bool own = options.server != SinkServer::kAiosmtpd;
  if (own && (options.starttls || !options.auth_user.empty() || options.idle_timeout_seconds > 0)) {
    throw std::invalid_argument("our own SMTP sink has no STARTTLS, AUTH or idle time out");
  }
  std::vector<std::string> args = {own ? "own-sink" : "sink", folder_.string()};
  if (options.server == SinkServer::kOwnPipelining ||
      options.server == SinkServer::kOwnPipeliningChunking) {
    args.push_back("--pipelining");
  }
  if (options.server == SinkServer::kOwnChunking ||
      options.server == SinkServer::kOwnPipeliningChunking) {
    args.push_back("--chunking");
  }
  if (options.starttls) {
    args.insert(args.end(),
                {"--tls", options.starttls->cert.string(), options.starttls->key.string()});
  }
  if (!options.auth_user.empty()) {
    args.insert(args.end(), {"--auth", options.auth_user, options.auth_password});
  }
  if (!options.bearer_user.empty()) {
    args.insert(args.end(), {"--bearer", options.bearer_user, options.bearer_token});
  }
  if (options.quickack) args.push_back("--quickack");
  if (options.idle_timeout_seconds > 0) {
    args.insert(args.end(), {"--idle-timeout", std::to_string(options.idle_timeout_seconds)});
  }
  if (!options.fail.empty()) args.insert(args.end(), {"--fail", options.fail});
  if (!options.cut.empty()) args.insert(args.end(), {"--cut", options.cut});
  port_ = StartHelper(child_, args, dir / "sink.log");
}

namespace {

// The lines of a log file of the sink, without the first `forgotten`.
std::vector<std::string> LogLines(const fs::path& file, std::size_t forgotten) {
  std::istringstream log(ReadFile(file));
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  // The clamp keeps the erase within the list: 5 forgotten of 3 lines leaves none, 3 of 5 leaves
  // the last two.
  lines.erase(lines.begin(),
              lines.begin() + static_cast<std::ptrdiff_t>(std::min(forgotten, lines.size())));
  return lines;
}

}  // namespace

std::vector<std::string> SmtpSink::Envelopes() const {
  return LogLines(folder_ / "envelopes", forgotten_mails_);
}

std::vector<std::string> SmtpSink::Transactions() const {
  return LogLines(folder_ / "transactions", forgotten_transactions_);
}

PlainPop3::PlainPop3(const fs::path& dir, const Pop3Options& options)
    : folder_(dir / "mailbox"), log_(dir / "pop3-commands") {
  fs::create_directories(folder_);
  std::vector<std::string> args = {"pop3", folder_.string(), "--log", log_.string()};
  if (options.uidl) args.push_back("--uidl");
  if (options.pipelining) args.push_back("--pipelining");
  if (options.refuse_dele > 0) {
    args.insert(args.end(), {"--refuse-dele", std::to_string(options.refuse_dele)});
  }
  if (!options.cut.empty()) args.insert(args.end(), {"--cut", options.cut});
  port_ = StartHelper(child_, args, dir / "pop3.log");
}

std::vector<std::string> PlainPop3::Writes() const {
  std::vector<std::string> writes;
  std::string last_read;
  for (const std::string& line : LogLines(log_, 0)) {
    const std::size_t tab = line.find('\t');
    const std::string read = line.substr(0, tab);
    const std::string command = line.substr(tab + 1);
    const std::string verb = command.substr(0, command.find(' '));
    // Skipped before last_read is set, so a command read together with PASS still starts an entry
    // of its own.
    if (verb == "CAPA" || verb == "USER" || verb == "PASS") continue;
    // A log line is a read id, a tab and a command: "DELE 1" and then "RETR 2", both with id 4,
    // become "DELE 1 + RETR 2". The empty check covers a first line whose id is empty, as
    // last_read is at the start.
    if (read == last_read && !writes.empty()) {
      writes.back() += " + " + command;
    } else {
      writes.push_back(command);
    }
    last_read = read;
  }
  return writes;
}

void PlainPop3::AddMessage(const std::string& raw) {
  char name[32];
  // Numbers start at 000001.eml; the zero padding keeps name order equal to the order of adding,
  // up to 999999.
  std::snprintf(name, sizeof name, "%06d.eml", ++next_);
  WriteFile(folder_ / name, raw);
}

std::size_t PlainPop3::Count() const {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), {}));
}

SmtpSink& SmtpSink::Shared() {
  // ProcessFolder's static is complete before the sink is, so at exit the sink is destroyed first
  // and its folder outlives it.
  static SmtpSink sink(ProcessFolder() / "smtp");
  return sink;
}

void SmtpSink::Forget() {
  // A "closed" line left unread here would also end the next WaitForClosedConnection at once.
  while (child_.ReadLine(ChildWait(0))) {
    // The connections closed so far, read so that they never fill the pipe.
  }
  // Each list already leaves out what was forgotten, so its size is added: 3 forgotten and 2 new
  // make 5.
  forgotten_mails_ += Mails().size();
  forgotten_connections_ += ConnectionLines().size();
  forgotten_transactions_ += Transactions().size();
}

std::vector<std::string> SmtpSink::ConnectionLines() const {
  return LogLines(folder_ / "connections", forgotten_connections_);
}

std::size_t SmtpSink::Connections() const {
  const std::vector<std::string> lines = ConnectionLines();
  // Equal lines count once: a, a, b gives 2.
  return std::set<std::string>(lines.begin(), lines.end()).size();
}

bool SmtpSink::WaitForClosedConnection(ChildWait limit) {
  const std::optional<std::string> line = child_.ReadLine(limit);
  return line && line->starts_with("closed");
}

std::vector<fs::path> SmtpSink::Mails() const {
  std::vector<fs::path> files;
  if (fs::exists(folder_)) {
    for (const auto& entry : fs::directory_iterator(folder_)) {
      if (entry.path().extension() == ".eml") files.push_back(entry.path());
    }
  }
  // Directory order is unspecified, so sorting by the zero-padded name must come before the oldest
  // are dropped.
  std::sort(files.begin(), files.end());
  files.erase(files.begin(), files.begin() + static_cast<std::ptrdiff_t>(
                                                 std::min(forgotten_mails_, files.size())));
  return files;
}

std::vector<std::string> SmtpSink::Received() const {
  std::vector<std::string> mails;
  for (const auto& file : Mails()) mails.push_back(ReadFile(file));
  return mails;
}

CuttingProxy::CuttingProxy(const fs::path& dir, int target_port, std::size_t bytes) {
  fs::create_directories(dir);
  port_ = StartHelper(child_, {"cut", std::to_string(target_port), std::to_string(bytes)},
                      dir / "proxy.log");
}

}  // namespace tovi::testing::peers
