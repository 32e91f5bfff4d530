#pragma once
// What the libcurl mail sessions (POP3, IMAP, SMTP) share: one easy handle set up with the
// server's time limits, verified TLS and extra CA, the login (a password, or an OAuth2 token
// asked for right before it), the server's own words when it refuses, and how a libcurl failure
// counts for the relay.

#include <curl/curl.h>

#include <string>
#include <string_view>

#include "platform/curl_setup.h"
#include "platform/mail_transport.h"

namespace tovi {

// A host name or address literal: nothing that could change what the URL means.
bool IsPlainHost(std::string_view host);
// A failure of the TLS handshake, of the server's certificate or of the CA file.
bool IsSecurityFailure(CURLcode code);
MailFailure FailureOf(CURLcode code);
// Failures that a second connection straight after would meet the same way.
bool IsConnectionFailure(CURLcode code);
// "scheme://host:port" with the TLS scheme when the server speaks TLS from the first byte.
std::string ServerUrl(const MailServer& server, const char* plain, const char* tls);

class MailHandle {
 public:
  MailHandle() : curl_(NewCurlHandle()) { error_[0] = '\0'; }
  ~MailHandle() { Cleanup(); }
  MailHandle(const MailHandle&) = delete;
  MailHandle& operator=(const MailHandle&) = delete;

  CURL* get() const { return curl_; }
  // Ends the connection; libcurl says no farewell over one it opened for the caller alone
  // (CURLOPT_CONNECT_ONLY): the caller has said its own.
  void Cleanup() {
    if (curl_) curl_easy_cleanup(curl_);
    curl_ = nullptr;
  }
  // Ends a connection that is out of step with the server at once: libcurl's own farewell
  // would wait for an answer that never comes.
  void Abandon();

  // False (with the reason in `error`) when the extra CA file cannot be read.
  bool Configure(const MailServer& server, std::string& error);
  // The user and the password, or with a token command the token it prints, sent only by SASL
  // OAUTHBEARER or XOAUTH2. False (with the reason in `error`) when there is no token.
  bool SignIn(const Credentials& login, std::string& error);

  // What the server said while libcurl spoke for us.
  struct ServerAnswers {
    std::string refusal{};  // the last "-ERR ...", 4xx/5xx or IMAP NO/BAD line
    // The SMTP server's last EHLO answer (RFC 2920) or the POP3 server's last capability list
    // (RFC 2449) offers PIPELINING.
    bool offers_pipelining = false;
    bool offers_chunking = false;  // the SMTP server's last EHLO answer offers BDAT (RFC 3030)
  };
  // The server's own answer to the last refused command; empty when it refused nothing.
  const std::string& server_refusal() const { return server_answers_.refusal; }
  bool offers_pipelining() const { return server_answers_.offers_pipelining; }
  bool offers_chunking() const { return server_answers_.offers_chunking; }

  CURLcode Perform(std::string& error);

 private:
  CURL* curl_;
  char error_[CURL_ERROR_SIZE];
  std::string ca_bundle_;
  ServerAnswers server_answers_;
};

// Connects and logs in on `handle` (set up and signed in) to `url` with libcurl, which stops
// there (CURLOPT_CONNECT_ONLY), so that the commands after the login are the caller's; sets the
// login's status, error and failure kind when it fails.
bool ConnectOnly(MailHandle& handle, const std::string& url, MailboxLogin& result);

}  // namespace tovi
