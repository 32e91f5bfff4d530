#pragma once
// Mail lines end in CR LF on the wire and in what the relay reads, whatever a mailer sent.

#include <string>
#include <string_view>

namespace tovi {

// Every line ended by CR LF, a last line without an end too; LF, a lone CR and CR LF alike.
std::string NormaliseLineBreaks(std::string_view text);

}  // namespace tovi
