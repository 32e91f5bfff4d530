#include "platform/sasl_client.h"

#include <algorithm>
#include <array>

#include "platform/md5.h"
#include "platform/secret_wipe.h"
#include "text/base64.h"

namespace tovi {
namespace {

struct Preference {
  std::string_view word;
  SaslChoice choice;
};

constexpr SaslChoice kLibraryOnly{SaslChoice::Kind::kLibraryOnly};

constexpr SaslChoice Spoken(SaslMechanism mechanism) {
  return SaslChoice{SaslChoice::Kind::kMechanism, mechanism};
}

// libcurl's order for a password login without a token, with the mechanisms this build of it
// would never try (SCRAM without GNU SASL, EXTERNAL and the token ones unless told to) left out.
constexpr std::array<Preference, 6> kPreferences = {{
    {"GSSAPI", kLibraryOnly},
    {"DIGEST-MD5", kLibraryOnly},
    {"CRAM-MD5", Spoken(SaslMechanism::kCramMd5)},
    {"NTLM", kLibraryOnly},
    {"PLAIN", Spoken(SaslMechanism::kPlain)},
    {"LOGIN", Spoken(SaslMechanism::kLogin)},
}};

int StepCount(SaslMechanism mechanism) { return mechanism == SaslMechanism::kLogin ? 2 : 1; }

std::string_view TrimBlanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// As strict as libcurl's decoder: whole groups of four, "=" only as the last one or two.
bool IsStrictBase64(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return false;
  const std::size_t data_end = text.find_last_not_of('=') + 1;
  if (text.size() - data_end > 2) return false;
  return std::all_of(text.begin(), text.begin() + data_end, [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
  });
}

// libcurl sends "=" for an empty value, where an empty line would be no answer at all.
std::string LoginAnswer(std::string_view value) {
  return value.empty() ? std::string("=") : Base64Encode(value);
}

std::string PlainAnswer(std::string_view user, std::string_view password) {
  // No authorisation identity: "\0user\0password".
  std::string message;
  message.reserve(user.size() + password.size() + 2);
  message += '\0';
  message += user;
  message += '\0';
  message += password;
  std::string answer = Base64Encode(message);
  WipeSecret(message);
  return answer;
}

}  // namespace

SaslChoice ChooseSaslMechanism(const std::vector<std::string_view>& offered) {
  for (const Preference& preference : kPreferences) {
    if (std::find(offered.begin(), offered.end(), preference.word) != offered.end()) {
      return preference.choice;
    }
  }
  return SaslChoice{};
}

SaslClient::SaslClient(SaslMechanism mechanism, std::string_view user, std::string_view password)
    : mechanism_(mechanism), user_(user), password_(password) {}

SaslClient::~SaslClient() {
  WipeSecret(user_);
  WipeSecret(password_);
}

std::string_view SaslClient::name() const {
  switch (mechanism_) {
    case SaslMechanism::kLogin:
      return "LOGIN";
    case SaslMechanism::kPlain:
      return "PLAIN";
    case SaslMechanism::kCramMd5:
      return "CRAM-MD5";
  }
  return {};
}

bool SaslClient::answered_all() const { return steps_answered_ >= StepCount(mechanism_); }

std::optional<std::string> SaslClient::Respond(std::string_view challenge) {
  if (answered_all()) return std::nullopt;
  std::string answer;
  switch (mechanism_) {
    case SaslMechanism::kLogin:
      // The prompts ("Username:", "Password:") are not read, only counted.
      answer = LoginAnswer(steps_answered_ == 0 ? user_ : password_);
      break;
    case SaslMechanism::kPlain:
      answer = PlainAnswer(user_, password_);
      break;
    case SaslMechanism::kCramMd5: {
      const std::string_view text = TrimBlanks(challenge);
      // libcurl takes an empty challenge, or one that starts with "=", as empty.
      const bool empty = text.empty() || text.front() == '=';
      if (!empty && !IsStrictBase64(text)) return std::nullopt;
      answer = CramMd5Answer(empty ? std::string() : Base64Decode(text));
      break;
    }
  }
  ++steps_answered_;
  return answer;
}

std::string SaslClient::CramMd5Answer(std::string_view challenge) const {
  std::string message;
  message.reserve(user_.size() + 33);
  message += user_;
  message += ' ';
  message += LowerHex(HmacMd5(password_, challenge));
  std::string answer = Base64Encode(message);
  WipeSecret(message);
  return answer;
}

std::string ApopDigest(std::string_view timestamp, std::string_view password) {
  std::string message;
  message.reserve(timestamp.size() + password.size());
  message += timestamp;
  message += password;
  std::string digest = LowerHex(Md5(message));
  WipeSecret(message);
  return digest;
}

std::string_view GreetingTimestamp(std::string_view greeting) {
  if (greeting.empty() || greeting.back() != '>') return {};
  // libcurl starts looking after the three characters of "+OK".
  const std::size_t open = greeting.find('<', 3);
  if (open == std::string_view::npos) return {};
  const std::string_view timestamp = greeting.substr(open);
  // Without an "@" it is no message id as RFC 1939 asks, and libcurl does not use APOP.
  return timestamp.find('@') == std::string_view::npos ? std::string_view() : timestamp;
}

}  // namespace tovi
