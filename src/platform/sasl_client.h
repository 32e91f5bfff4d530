#pragma once
// The SASL logins a POP3 or SMTP session makes without libcurl, chosen and answered as libcurl
// 7.88 does them, so that a login goes the same way on either path.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovi {

enum class SaslMechanism { kLogin, kPlain, kCramMd5 };

// kMechanism: one this code speaks. kLibraryOnly: libcurl would start with one this code does not
// speak, so the login is left to libcurl. kNoneUsable: nothing offered that a password login can
// use (then POP3 falls back to APOP or USER/PASS, and SMTP goes on without AUTH, as libcurl does).
struct SaslChoice {
  enum class Kind { kMechanism, kLibraryOnly, kNoneUsable } kind = Kind::kNoneUsable;
  SaslMechanism mechanism = SaslMechanism::kPlain;
};

// What a password login makes of the mechanisms a server offers: the words of a POP3 "SASL"
// capability line or of an SMTP EHLO "AUTH" line. As libcurl 7.88 does, a word counts only when
// it equals a mechanism's name whole and in capitals, and the first of GSSAPI, DIGEST-MD5,
// CRAM-MD5, NTLM, PLAIN, LOGIN offered is taken. EXTERNAL, the token mechanisms and any other word
// are passed over: libcurl uses them only when told to. libcurl tries GSSAPI only for a user name
// that holds a domain; that is its decision, so an offered GSSAPI is always library-only here.
SaslChoice ChooseSaslMechanism(const std::vector<std::string_view>& offered);

// The client's side of one exchange, begun with a bare "AUTH <name>": libcurl sends no initial
// response with a password login. The secrets are wiped from memory when it is destroyed.
class SaslClient {
 public:
  SaslClient(SaslMechanism mechanism, std::string_view user, std::string_view password);
  ~SaslClient();
  SaslClient(const SaslClient&) = delete;
  SaslClient& operator=(const SaslClient&) = delete;

  // "LOGIN", "PLAIN", "CRAM-MD5": the word after "AUTH ".
  std::string_view name() const;

  // The line to send for a server challenge (the text after "+ " in POP3, after "334 " in SMTP;
  // blanks around it do not count; it may be empty), base64 encoded, without CR LF. The line
  // carries the secrets: wipe it once sent. nullopt when the challenge cannot be decoded (only
  // CRAM-MD5 decodes it): libcurl then cancels with "*" and, whatever the server answers, goes on
  // with the next mechanism offered, leaving this one out. nullopt too when every step was
  // answered already: libcurl then fails the login.
  std::optional<std::string> Respond(std::string_view challenge);

  // Every step answered: only now does a success reply mean the login succeeded (libcurl fails
  // the login on a success reply before, and on a further challenge after).
  bool answered_all() const;

 private:
  std::string CramMd5Answer(std::string_view challenge) const;

  SaslMechanism mechanism_;
  std::string user_;
  std::string password_;
  int steps_answered_ = 0;
};

// The APOP digest (RFC 1939): lower-case hex MD5 of the greeting's timestamp, angle brackets
// included, followed by the password.
std::string ApopDigest(std::string_view timestamp, std::string_view password);

// The "<...@...>" timestamp of a POP3 greeting line (given without its CR LF), with its brackets,
// as libcurl 7.88 finds it: the line must end in ">"; the timestamp runs from the first "<" after
// the status word to the end, and must hold an "@". Empty when there is none.
std::string_view GreetingTimestamp(std::string_view greeting);

}  // namespace tovi
