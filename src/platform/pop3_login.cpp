/*
 * Takes a connection from greeting to logged in, or to a failure or a handover to libcurl. Run
 * connects, reads the greeting and the capabilities, and lets Authenticate pick one method. Lines
 * are read through Next, which also stores a "-ERR" line in refusal_, so that Denied can report
 * the server's own words later. A failure fills the caller's result and closes the exchange; a
 * handover says QUIT and leaves the result alone. After a success the exchange stays open, for the
 * caller to take its stream.
 */
#include "platform/pop3_login.h"

#include <string>
#include <vector>

#include "platform/sasl_client.h"
#include "platform/secret_wipe.h"
#include "text/sjis.h"

namespace tovi {
namespace {

// An answer as libcurl's POP3 reader classes it.
enum class Answer {
  kOk,       // "+OK", or the "." that ends a capability list
  kRefused,  // "-ERR"
  kMore,     // a "+ " challenge, or a line of the capability list
};

bool StartsNoCase(std::string_view line, std::string_view word) {
  return line.size() >= word.size() && SjisEqualsNoCase(line.substr(0, word.size()), word);
}

// libcurl's words for a refused USER or PASS, which name the answer's first character.
std::string AccessDenied(Answer answer) {
  return answer == Answer::kMore ? "Access denied. *" : "Access denied. -";
}

struct Capabilities {
  bool user = false;  // USER and PASS may be used
  bool sasl = false;  // a SASL line came
  std::string sasl_words{};
  bool pipelining = false;
};

// Serves a single login: refusal_ is never cleared, and the references must outlive the object.
class Pop3Login {
 public:
  Pop3Login(LoginExchange& exchange, const Credentials& login, MailboxLogin& result)
      : exchange_(exchange), login_(login), result_(result) {}

  Pop3PlainLogin Run(const MailServer& server);

 private:
  // The next line libcurl would take as an answer; it passes over any other.
  bool Next(bool capability_list, Answer& answer, std::string& line);
  bool ReadCapabilities(Capabilities& capabilities);
  PlainLoginEnd Authenticate(const Capabilities& capabilities, std::string_view timestamp);
  PlainLoginEnd Sasl(SaslMechanism mechanism);
  PlainLoginEnd Apop(std::string_view timestamp);
  PlainLoginEnd UserAndPass();

  // The connection failed, or the server said what libcurl gives up on.
  PlainLoginEnd Failed(std::string error) {
    result_.error = std::move(error);
    result_.failure = MailFailure::kTemporary;
    exchange_.Close();
    return PlainLoginEnd::kFailed;
  }
  PlainLoginEnd ConnectionFailed() { return Failed(exchange_.error()); }
  // The login was refused: the server's own words when it gave any, else libcurl's.
  PlainLoginEnd Denied(std::string libcurl_words) {
    // Failed marks a refusal kTemporary just as it does a lost connection, so this status is what
    // tells the two apart.
    result_.status = MailboxLogin::Status::kLoginFailed;
    return Failed(refusal_.empty() ? std::move(libcurl_words) : refusal_);
  }
  PlainLoginEnd LeftToLibrary() {
    exchange_.Quit();
    return PlainLoginEnd::kLeftToLibrary;
  }

  LoginExchange& exchange_;
  const Credentials& login_;
  MailboxLogin& result_;
  std::string refusal_;  // the last "-ERR" line
};

bool Pop3Login::Next(bool capability_list, Answer& answer, std::string& line) {
  for (;;) {
    if (!exchange_.ReadLine(line)) return false;
    if (line.starts_with("-ERR")) {
      refusal_ = line;
      answer = Answer::kRefused;
      return true;
    }
    // Inside the list only "." and "-ERR" have a meaning of their own. The "+OK" that opens the
    // answer to CAPA therefore comes back as kMore, like a capability line, and the reading goes
    // on to the ".".
    if (capability_list) {
      answer = line == "." ? Answer::kOk : Answer::kMore;
      return true;
    }
    if (line.starts_with("+OK")) {
      answer = Answer::kOk;
      return true;
    }
    // "+OK" has to be tested before this, as it starts with "+" too.
    if (line.starts_with("+")) {
      answer = Answer::kMore;
      return true;
    }
  }
}

bool Pop3Login::ReadCapabilities(Capabilities& capabilities) {
  if (!exchange_.Send("CAPA")) return false;
  for (;;) {
    Answer answer = Answer::kOk;
    std::string line;
    if (!Next(true, answer, line)) return false;
    // A server that does not know CAPA still takes USER and PASS.
    if (answer == Answer::kRefused) capabilities.user = true;
    // Both the closing "." and a refusal end the list with true; false is left to mean that the
    // connection failed.
    if (answer != Answer::kMore) return true;
    if (OffersKeyword(line, "PIPELINING")) capabilities.pipelining = true;
    if (StartsNoCase(line, "USER")) {
      capabilities.user = true;
    } else if (StartsNoCase(line, "SASL ")) {
      capabilities.sasl = true;
      // The blank put in front keeps the words of several SASL lines apart: "SASL PLAIN" and then
      // "SASL LOGIN" give " PLAIN LOGIN", not "PLAINLOGIN".
      capabilities.sasl_words += " " + line.substr(5);
    }
  }
}

// Tries one method only, in the order SASL, APOP, USER and PASS; a refusal by the chosen one ends
// the login and the next is not tried. SASL is passed over when the choice is neither a mechanism
// nor kLibraryOnly.
PlainLoginEnd Pop3Login::Authenticate(const Capabilities& capabilities,
                                      std::string_view timestamp) {
  if (capabilities.sasl) {
    const SaslChoice choice = ChooseSaslMechanism(BlankSeparatedWords(capabilities.sasl_words));
    if (choice.kind == SaslChoice::Kind::kLibraryOnly) return LeftToLibrary();
    if (choice.kind == SaslChoice::Kind::kMechanism) return Sasl(choice.mechanism);
  }
  if (!timestamp.empty()) return Apop(timestamp);
  if (capabilities.user) return UserAndPass();
  // Reached, for example, when the list came without USER, offered no usable SASL mechanism, and
  // the greeting had no timestamp.
  return Denied("Login denied");
}

PlainLoginEnd Pop3Login::Sasl(SaslMechanism mechanism) {
  // The 2 is the length of "+ ", so "+ abc" yields the challenge "abc". Reading through Next keeps
  // a "-ERR" line for Denied below.
  const SaslEnd end = RunSasl(exchange_, mechanism, login_, 2, [this](std::string& line) {
    Answer answer = Answer::kOk;
    if (!Next(false, answer, line)) return SaslReply::kFailed;
    if (answer == Answer::kMore) return SaslReply::kChallenge;
    return answer == Answer::kOk ? SaslReply::kSuccess : SaslReply::kOther;
  });
  switch (end) {
    case SaslEnd::kLoggedIn:
      return PlainLoginEnd::kLoggedIn;
    case SaslEnd::kDenied:
      return Denied("Login denied");
    case SaslEnd::kLeftToLibrary:
      return LeftToLibrary();
    case SaslEnd::kConnectionFailed:
      break;
  }
  return ConnectionFailed();
}

PlainLoginEnd Pop3Login::Apop(std::string_view timestamp) {
  std::string digest = ApopDigest(timestamp, login_.password);
  std::string command = CommandLine({"APOP ", login_.user, " ", digest});
  // The command holds its own copy of the digest, which SendSecret wipes. Wiping this one before
  // the send covers the early return as well.
  WipeSecret(digest);
  if (!exchange_.SendSecret(command)) return ConnectionFailed();
  Answer answer = Answer::kOk;
  std::string line;
  if (!Next(false, answer, line)) return ConnectionFailed();
  if (answer == Answer::kOk) return PlainLoginEnd::kLoggedIn;
  // The character is printed as its number: '*' gives "Authentication failed: 42". The 45 of '-'
  // does not show, because after "-ERR" Denied prefers the stored refusal.
  return Denied("Authentication failed: " + std::to_string(answer == Answer::kMore ? '*' : '-'));
}

PlainLoginEnd Pop3Login::UserAndPass() {
  Answer answer = Answer::kOk;
  std::string line;
  if (!exchange_.Send("USER " + login_.user)) return ConnectionFailed();
  if (!Next(false, answer, line)) return ConnectionFailed();
  if (answer != Answer::kOk) return Denied(AccessDenied(answer));
  // The password goes out only after USER was answered with "+OK".
  std::string command = CommandLine({"PASS ", login_.password});
  if (!exchange_.SendSecret(command)) return ConnectionFailed();
  if (!Next(false, answer, line)) return ConnectionFailed();
  if (answer != Answer::kOk) return Denied(AccessDenied(answer));
  return PlainLoginEnd::kLoggedIn;
}

Pop3PlainLogin Pop3Login::Run(const MailServer& server) {
  Pop3PlainLogin outcome;
  if (!exchange_.Connect(server)) {
    outcome.end = Failed(exchange_.error());
    return outcome;
  }
  Answer answer = Answer::kOk;
  std::string greeting;
  if (!Next(false, answer, greeting)) {
    outcome.end = ConnectionFailed();
    return outcome;
  }
  // A greeting of "-ERR" goes to Failed and not to Denied: no login was tried yet, so the status
  // stays as it was and the server's words are not reported.
  if (answer != Answer::kOk) {
    outcome.end = Failed("Got unexpected pop3-server response");
    return outcome;
  }
  const std::string timestamp(GreetingTimestamp(greeting));
  Capabilities capabilities;
  if (!ReadCapabilities(capabilities)) {
    outcome.end = ConnectionFailed();
    return outcome;
  }
  outcome.offers_pipelining = capabilities.pipelining;
  outcome.end = Authenticate(capabilities, timestamp);
  return outcome;
}

}  // namespace

Pop3PlainLogin LogInPop3(LoginExchange& exchange, const MailServer& server,
                         const Credentials& login, MailboxLogin& result) {
  return Pop3Login(exchange, login, result).Run(server);
}

}  // namespace tovi
