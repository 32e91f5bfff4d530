// The OAuth2 token command: run without a shell, its one line of output is the token, and every
// way it can fail is said without the output.

#include "platform/token_command.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace tovi {
namespace {

TEST(TokenCommandTest, TheProgramsOneLineOfOutputIsTheToken) {
  const AccessToken token = FetchAccessToken("printf 'ya29.a0-token_x\\n'");
  ASSERT_TRUE(token.ok) << token.error;
  EXPECT_EQ(token.token, "ya29.a0-token_x");
}

TEST(TokenCommandTest, ShellTextIsPassedAsItStandsAndNeverRun) {
  testing::TempDir dir;
  const std::string marker = (dir / "ran").string();
  // A shell would run the touch; the program gets the words as they are.
  const AccessToken token = FetchAccessToken("echo token; touch " + marker);
  EXPECT_FALSE(token.ok);  // "token; touch ..." has blanks: no token
  EXPECT_FALSE(std::filesystem::exists(marker));
  const AccessToken quoted = FetchAccessToken("echo '$(id)'");
  ASSERT_TRUE(quoted.ok);
  EXPECT_EQ(quoted.token, "$(id)");
}

TEST(TokenCommandTest, EveryFailureIsNamedWithoutWhatThePrinted) {
  const struct {
    std::string command;
    std::string error;
  } cases[] = {
      {"sh -c 'echo secret-output; echo refresh token expired >&2; exit 3'",
       "OAuthTokenCommand (sh) failed with exit status 3: refresh token expired"},
      {"/nonexistent/helper", "OAuthTokenCommand could not start /nonexistent/helper"},
      {"printf ''", "OAuthTokenCommand (printf) printed no access token"},
      {"printf 'two\\nlines\\n'", "OAuthTokenCommand (printf) printed no access token"},
      {"helper 'open", "OAuthTokenCommand has a quotation mark that is not closed"},
      {"", "OAuthTokenCommand is empty"},
  };
  for (const auto& c : cases) {
    const AccessToken token = FetchAccessToken(c.command);
    EXPECT_FALSE(token.ok) << c.command;
    EXPECT_TRUE(token.token.empty());
    EXPECT_EQ(token.error.substr(0, c.error.size()), c.error) << token.error;
    EXPECT_EQ(token.error.find("secret-output"), std::string::npos);
  }
}

TEST(TokenCommandTest, AProgramThatTakesTooLongIsStopped) {
  const AccessToken token = FetchAccessToken("sleep 30", std::chrono::milliseconds(200));
  EXPECT_FALSE(token.ok);
  EXPECT_NE(token.error.find("gave no token within"), std::string::npos) << token.error;
}

}  // namespace
}  // namespace tovi
