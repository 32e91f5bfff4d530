#pragma once
// An SMTP server on 127.0.0.1 (aiosmtpd, or our own small one; in mail_peer_helper.py) that
// keeps every mail it accepts, a small POP3 server that records what arrived in one write, and a
// proxy that cuts a connection in the middle. Each binds port 0 and reports the port it got, so
// that tests running alongside never compete for one.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace tovi::testing::peers {

struct Certificate;

// Which server the sink runs: aiosmtpd (which offers neither PIPELINING nor CHUNKING), or our own
// small one (no STARTTLS, no AUTH), with PIPELINING and CHUNKING (BDAT) offered or not.
enum class SinkServer { kAiosmtpd, kOwn, kOwnPipelining, kOwnChunking, kOwnPipeliningChunking };

struct SinkOptions {
  SinkServer server = SinkServer::kAiosmtpd;
  const Certificate* starttls = nullptr;
  std::string auth_user{};  // empty: no AUTH
  std::string auth_password{};
  // Set: AUTH only by XOAUTH2 or OAUTHBEARER, for this user with this token.
  std::string bearer_user{};
  std::string bearer_token{};
  bool quickack = false;
  double idle_timeout_seconds = 0;  // 0: the server's own (five minutes)
  // "rcpt:N:CODE" or "data:N:CODE": the Nth mail at that step is answered CODE, once.
  std::string fail{};
  std::string cut{};  // "rcpt:N" or "data:N": the connection is dropped there instead
};

// Keeps every accepted mail as folder/NNNNNN.eml; "refused@..." is answered 550.
class SmtpSink {
 public:
  // The test process's sink with the default options, started on first use; a test that
  // shares it calls Forget first.
  static SmtpSink& Shared();

  // Throws PeerUnavailable when Python cannot run aiosmtpd.
  explicit SmtpSink(const std::filesystem::path& dir, const SinkOptions& options = {});

  int port() const { return port_; }
  // The server's process (its processor time is read from /proc by the relay benchmark).
  pid_t pid() const { return child_.pid(); }
  // The mails and connections so far are no longer reported: a test's own begin here.
  void Forget();
  // The connections that said EHLO so far.
  std::size_t Connections() const;
  // Waits for the server to close a connection (its idle time out); whether it did in `limit`.
  bool WaitForClosedConnection(ChildWait limit = kChildStartLimit);
  // The mails received so far, in order.
  std::vector<std::string> Received() const;
  // How many, without reading them.
  std::size_t Count() const { return Mails().size(); }
  // The envelope of each accepted mail, in order: "MAIL FROM<TAB>RCPT TO".
  std::vector<std::string> Envelopes() const;
  // Our own server only: for each mail whose DATA command it reached, in order, whether MAIL,
  // RCPT and DATA came in one write ("together") or one by one ("apart"); for a mail sent by
  // BDAT, "BDAT together" when MAIL, RCPT, BDAT and the message came in one write, else
  // "BDAT apart".
  std::vector<std::string> Transactions() const;
  void Stop() { child_.Stop(); }

 private:
  std::vector<std::filesystem::path> Mails() const;
  std::vector<std::string> ConnectionLines() const;

  std::filesystem::path folder_;
  ChildProcess child_;
  int port_ = 0;
  std::size_t forgotten_mails_ = 0;
  std::size_t forgotten_connections_ = 0;
  std::size_t forgotten_transactions_ = 0;
};

struct Pop3Options {
  bool uidl = false;        // answers UIDL, with the file names as the ids
  bool pipelining = false;  // offers PIPELINING
  int refuse_dele = 0;      // the first DELE of this message is answered -ERR
  // "dele:N" or "retr:N": the connection is dropped on the Nth DELE or RETR (over the server's
  // life), before it is answered.
  std::string cut{};
};

// A small POP3 server over a folder of .eml files (any user, password "secret"), by default
// without UIDL and without PIPELINING.
class PlainPop3 {
 public:
  explicit PlainPop3(const std::filesystem::path& dir, const Pop3Options& options = {});
  int port() const { return port_; }
  void AddMessage(const std::string& raw);
  std::size_t Count() const;
  // The commands after the login, those of one read (sent in one write) joined by " + ", in the
  // order they came: {"UIDL", "LIST", "RETR 1", "DELE 1 + RETR 2", ...}.
  std::vector<std::string> Writes() const;

 private:
  std::filesystem::path folder_;
  std::filesystem::path log_;
  ChildProcess child_;
  int port_ = 0;
  int next_ = 0;
};

// Forwards to a server and drops the connection after `bytes` bytes of the server's answers.
class CuttingProxy {
 public:
  CuttingProxy(const std::filesystem::path& dir, int target_port, std::size_t bytes);
  int port() const { return port_; }

 private:
  ChildProcess child_;
  int port_ = 0;
};

}  // namespace tovi::testing::peers
