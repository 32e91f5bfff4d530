#include "mail/network_error_text.h"

#include <gtest/gtest.h>

#include "text/code_page.h"

namespace tovi {
namespace {

// Each cause the transports give for a mistake a person can mend gets the hint that names the
// settings to look at; any other cause stands alone.
TEST(NetworkErrorTextTest, ACauseGetsTheHintForItsLikelyMistake) {
  const struct {
    const char* cause;
    const char* hint;                                   // nullptr: none
    const char* setting = "POP-Security and POP-PORT";  // the hint names it
  } kCases[] = {
      {"SSL certificate problem: self-signed certificate", "the server's certificate is not",
       "CAFile"},
      {"error:0A00010B:SSL routines::wrong version number", "TLS was spoken to a port"},
      {"server response timeout", "the server may expect TLS on this port"},
      {"Operation timed out after 30001 milliseconds", "the server may expect TLS on this port"},
      {"Weird server reply", "the server may expect TLS on this port"},
      {"Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server", nullptr},
      {"Could not resolve host: x.invalid", nullptr},
  };
  for (const auto& c : kCases) {
    const std::string text =
        SjisToUtf8(NetworkErrorText(Utf8ToSjis("接続できません"), c.cause, kReceiveServerKeys));
    EXPECT_EQ(text.rfind(std::string("接続できません: ") + c.cause, 0), 0u) << text;
    if (c.hint) {
      EXPECT_NE(text.find(std::string("(hint: ") + c.hint), std::string::npos) << text;
      EXPECT_NE(text.find(c.setting), std::string::npos) << text;
    } else {
      EXPECT_EQ(text.find("hint"), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace tovi
