#pragma once
// Dovecot's POP3 and IMAP servers on 127.0.0.1 with a private configuration: plain, STLS and
// POP3S, plain, STARTTLS and IMAPS, with the process's test certificate. One server serves every
// test of a test process, each test with a mailbox of its own (a user with an empty Maildir), so
// that the server starts and stops once per process, not once per test.
//
// Runs as root, as CI does: the login processes run as "dovenull", the mail process reads the
// Maildir as the "mail" user, chrooted into the user's own folder.

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace tovi::testing::peers {

// One user's mailbox on the server; the user and the Maildir go when this does.
class Mailbox {
 public:
  Mailbox(std::filesystem::path home, std::string user, uid_t uid, gid_t gid);
  ~Mailbox();
  Mailbox(const Mailbox&) = delete;
  Mailbox& operator=(const Mailbox&) = delete;

  const std::string& user() const { return user_; }
  std::filesystem::path maildir() const { return home_ / "Maildir"; }

  // Delivers a message as a mail server would: into tmp/, readable by the mail user, then
  // renamed into new/. Messages keep the order in which they were added.
  void Add(const std::string& raw);
  // The messages in the mailbox, in their order.
  std::vector<std::string> Messages() const;
  // The IMAP flags of each message as the Maildir keeps them ("S" seen, "T" deleted, ...), in
  // the messages' order; "" for a message no IMAP session has flagged.
  std::vector<std::string> Flags() const;
  // Removes the first `count` messages, as another mail program would between two logins.
  void RemoveFirst(std::size_t count);

 private:
  std::vector<std::filesystem::path> Files() const;

  std::filesystem::path home_;
  std::string user_;
  uid_t uid_;
  gid_t gid_;
  int next_ = 0;
};

class Dovecot {
 public:
  // Every user's password.
  static constexpr const char* kPassword = "secret";
  // The OAuth2 access token every user may sign in with instead (SASL XOAUTH2, OAUTHBEARER),
  // checked by a small checkpassword program of the tests beside the password.
  static constexpr const char* kBearerToken = "ya29.tovi-test-token";

  // Why Dovecot cannot run here; empty when it can.
  static std::string Unavailable();
  // The test process's server, started on first use and stopped when the process ends.
  static Dovecot& Shared();

  // A server of its own in `dir`. Throws PeerUnavailable where Unavailable() says so.
  explicit Dovecot(const std::filesystem::path& dir);
  ~Dovecot();
  Dovecot(const Dovecot&) = delete;
  Dovecot& operator=(const Dovecot&) = delete;

  // A new user with an empty mailbox, and the password kPassword.
  std::unique_ptr<Mailbox> NewMailbox();
  // Cuts every connection of `user` (doveadm kick), as a server restart or a network fault
  // would; true when the server said it did.
  bool Kick(const std::string& user);

  int pop3_port() const { return pop3_port_; }
  int pop3s_port() const { return pop3s_port_; }
  int imap_port() const { return imap_port_; }
  int imaps_port() const { return imaps_port_; }

 private:
  void WriteConfig() const;
  bool Start();

  std::filesystem::path dir_;
  int pop3_port_ = 0;
  int pop3s_port_ = 0;
  int imap_port_ = 0;
  int imaps_port_ = 0;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  int users_ = 0;
  ChildProcess master_;
};

}  // namespace tovi::testing::peers
