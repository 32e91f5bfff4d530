/*
 * Greets an SMTP server over the given exchange and logs in, ending in one of three ways: ready
 * for mail, failed with an error text, or left to libcurl. Run goes through connect, the 220
 * greeting, EHLO and AUTH in that order, with HELO in place of the last when EHLO is refused. All
 * replies are read through Next, which reduces them to a code. A failure closes the exchange and a
 * hand-over to the library quits it; only a successful login leaves it open for the mails.
 */
#include "platform/smtp_login.h"

#include <string>
#include <vector>

#include "platform/sasl_client.h"

namespace tovi {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// What EHLO offers, as libcurl reads it.
struct Extensions {
  bool auth = false;  // an "AUTH " line came
  // The text of the AUTH lines joined with blanks: "AUTH PLAIN" and "AUTH LOGIN" give " PLAIN
  // LOGIN".
  std::string mechanisms{};
  bool pipelining = false;
  bool chunking = false;
};

// One login attempt. It holds only references, so the exchange, the credentials and the outcome
// must outlive it.
class SmtpLogin {
 public:
  SmtpLogin(LoginExchange& exchange, const Credentials& login, SmtpPlainLogin& outcome)
      : exchange_(exchange), login_(login), outcome_(outcome) {}

  void Run(const MailServer& server);

 private:
  // The code of the next reply libcurl would take as one (a line "NNN text" or "NNN"); with
  // `ehlo`, a "NNN-text" line counts too, with the code 1. Lines of other shapes are passed over.
  bool Next(bool ehlo, int& code, std::string& line);
  // EHLO and its answer; false when the connection failed.
  bool Ehlo(int& code, Extensions& extensions);
  PlainLoginEnd Helo();
  PlainLoginEnd Authenticate(const Extensions& extensions);
  PlainLoginEnd Sasl(SaslMechanism mechanism);

  // The text is taken by value, so it is already a copy of the exchange's own error when Close
  // runs.
  PlainLoginEnd Failed(std::string error) {
    outcome_.error = std::move(error);
    exchange_.Close();
    return PlainLoginEnd::kFailed;
  }
  PlainLoginEnd ConnectionFailed() { return Failed(exchange_.error()); }
  PlainLoginEnd LeftToLibrary() {
    exchange_.Quit();
    return PlainLoginEnd::kLeftToLibrary;
  }

  LoginExchange& exchange_;
  const Credentials& login_;
  SmtpPlainLogin& outcome_;
};

bool SmtpLogin::Next(bool ehlo, int& code, std::string& line) {
  for (;;) {
    if (!exchange_.ReadLine(line)) return false;
    if (line.size() < 3 || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2])) continue;
    if (line.size() == 3 || line[3] == ' ') {
      code = std::stoi(line.substr(0, 3));
      if (code == 1) code = 0;  // a server never gives the continuation's own code
      return true;
    }
    // Without `ehlo` such a line is passed over by the loop, so a multi-line greeting is read
    // through to its last line and counts as one reply.
    if (ehlo && line[3] == '-') {
      code = 1;
      return true;
    }
  }
}

bool SmtpLogin::Ehlo(int& code, Extensions& extensions) {
  if (!exchange_.Send("EHLO " + LocalHostName())) return false;
  for (;;) {
    std::string line;
    if (!Next(true, code, line)) return false;
    // A refusal is still an answer, so the result is true and the caller looks at `code`. The
    // continuation code 1 needs its own test, as 1 / 100 is 0.
    if (code / 100 != 2 && code != 1) return true;
    if (OffersKeyword(line, "PIPELINING")) extensions.pipelining = true;
    if (OffersKeyword(line, "CHUNKING")) extensions.chunking = true;
    // Drops the "250-" or "250 " in front. A bare "250" has only three characters, and substr
    // throws when it starts past the end; the min then gives an empty keyword.
    const std::string_view keyword =
        std::string_view(line).substr(std::min<std::size_t>(4, line.size()));
    if (keyword.starts_with("AUTH ")) {
      extensions.auth = true;
      extensions.mechanisms += " " + std::string(keyword.substr(5));
    }
    if (code != 1) return true;
  }
}

PlainLoginEnd SmtpLogin::Helo() {
  int code = 0;
  std::string line;
  if (!exchange_.Send("HELO " + LocalHostName()) || !Next(false, code, line)) {
    return ConnectionFailed();
  }
  // After HELO no extensions are known, so the offers keep their defaults and no AUTH is tried,
  // even with a user set.
  if (code / 100 != 2) return Failed("Remote access denied: " + std::to_string(code));
  return PlainLoginEnd::kLoggedIn;
}

PlainLoginEnd SmtpLogin::Authenticate(const Extensions& extensions) {
  // libcurl logs in only with a user, and only where the server offers AUTH at all.
  if (login_.user.empty() || !extensions.auth) return PlainLoginEnd::kLoggedIn;
  const SaslChoice choice = ChooseSaslMechanism(BlankSeparatedWords(extensions.mechanisms));
  if (choice.kind == SaslChoice::Kind::kLibraryOnly) return LeftToLibrary();
  if (choice.kind == SaslChoice::Kind::kNoneUsable) return Failed("Login denied");
  return Sasl(choice.mechanism);
}

PlainLoginEnd SmtpLogin::Sasl(SaslMechanism mechanism) {
  // The callback turns each reply into what RunSasl acts on: 334 carries a challenge, 235 ends the
  // login well, and other codes are left for RunSasl to judge. The reply line goes back through
  // `line`.
  const SaslEnd end = RunSasl(exchange_, mechanism, login_, 4, [this](std::string& line) {
    int code = 0;
    if (!Next(false, code, line)) return SaslReply::kFailed;
    if (code == 334) return SaslReply::kChallenge;
    return code == 235 ? SaslReply::kSuccess : SaslReply::kOther;
  });
  switch (end) {
    case SaslEnd::kLoggedIn:
      return PlainLoginEnd::kLoggedIn;
    case SaslEnd::kDenied:
      return Failed("Login denied");
    case SaslEnd::kLeftToLibrary:
      return LeftToLibrary();
    case SaslEnd::kConnectionFailed:
      break;
  }
  return ConnectionFailed();
}

void SmtpLogin::Run(const MailServer& server) {
  if (!exchange_.Connect(server)) {
    outcome_.end = Failed(exchange_.error());
    return;
  }
  int code = 0;
  std::string greeting;
  if (!Next(false, code, greeting)) {
    outcome_.end = ConnectionFailed();
    return;
  }
  if (code != 220) {
    outcome_.end = Failed("Got unexpected smtp-server response: " + std::to_string(code));
    return;
  }
  Extensions extensions;
  if (!Ehlo(code, extensions)) {
    outcome_.end = ConnectionFailed();
    return;
  }
  // Ehlo returned true, so the connection still works and the server merely refused the command.
  if (code / 100 != 2) {
    outcome_.end = Helo();
    return;
  }
  outcome_.offers = {.pipelining = extensions.pipelining, .chunking = extensions.chunking};
  outcome_.end = Authenticate(extensions);
}

}  // namespace

SmtpPlainLogin LogInSmtp(LoginExchange& exchange, const MailServer& server,
                         const Credentials& login) {
  SmtpPlainLogin outcome;
  SmtpLogin(exchange, login, outcome).Run(server);
  return outcome;
}

}  // namespace tovi
