#pragma once
// The OAuth2 access token of a login, from the program the user named (OAuthTokenCommand): run
// without a shell right before each login, its standard output is the token. The token lives
// only as long as the login it is for; nothing here writes it anywhere.

#include <chrono>
#include <string>
#include <string_view>

namespace tovi {

struct AccessToken {
  bool ok = false;
  std::string token;  // set when ok
  std::string error;  // why there is none (never holds what the program printed on stdout)
};

// How long the program may take, and the most it may print.
inline constexpr std::chrono::seconds kTokenCommandLimit{60};

// Runs `command_line` (UTF-8; a program and its arguments, split as SplitShellWords does).
AccessToken FetchAccessToken(std::string_view command_line,
                             std::chrono::milliseconds limit = kTokenCommandLimit);

}  // namespace tovi
