// The SASL pieces of a login without libcurl: the mechanism libcurl 7.88 would choose, each
// mechanism's answers against known ones, and the APOP digest and greeting timestamp.

#include "platform/sasl_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovi {
namespace {

using Kind = SaslChoice::Kind;

TEST(ChooseSaslMechanismTest, TakesTheFirstOfLibcurlsOrderThatIsOffered) {
  const struct {
    std::vector<std::string_view> offered;
    Kind kind;
    SaslMechanism mechanism;
  } cases[] = {
      {{"LOGIN", "PLAIN"}, Kind::kMechanism, SaslMechanism::kPlain},
      {{"PLAIN", "LOGIN"}, Kind::kMechanism, SaslMechanism::kPlain},
      {{"LOGIN"}, Kind::kMechanism, SaslMechanism::kLogin},
      {{"PLAIN", "LOGIN", "CRAM-MD5"}, Kind::kMechanism, SaslMechanism::kCramMd5},
      {{"NTLM", "CRAM-MD5"}, Kind::kMechanism, SaslMechanism::kCramMd5},
      // Whole words in capitals only, as libcurl compares them.
      {{"plain", "Login", "cram-md5"}, Kind::kNoneUsable, {}},
      {{"plain", "LOGIN"}, Kind::kMechanism, SaslMechanism::kLogin},
      {{"PLAINX", "XPLAIN", "PLAIN-2", "PLAIN_", "PLAI", "LOGIN=", "CRAM-MD"},
       Kind::kNoneUsable,
       {}},
      // Unknown words, and ones libcurl uses only when told to or when built with GNU SASL.
      {{"X-UNKNOWN", "", "SCRAM-SHA-256", "SCRAM-SHA-1", "XOAUTH2", "OAUTHBEARER", "LOGIN"},
       Kind::kMechanism,
       SaslMechanism::kLogin},
      // EXTERNAL is left out of libcurl's default mechanisms, password or none.
      {{"EXTERNAL"}, Kind::kNoneUsable, {}},
      {{"EXTERNAL", "PLAIN"}, Kind::kMechanism, SaslMechanism::kPlain},
      // Before any this code speaks, libcurl would try one it alone speaks.
      {{"GSSAPI", "PLAIN"}, Kind::kLibraryOnly, {}},
      {{"PLAIN", "CRAM-MD5", "DIGEST-MD5"}, Kind::kLibraryOnly, {}},
      {{"LOGIN", "NTLM"}, Kind::kLibraryOnly, {}},
      {{"NTLM"}, Kind::kLibraryOnly, {}},
      {{"GSSAPI", "DIGEST-MD5"}, Kind::kLibraryOnly, {}},
      {{}, Kind::kNoneUsable, {}},
  };
  for (const auto& c : cases) {
    std::string offered;
    for (const auto word : c.offered) offered.append(word).append(" ");
    const SaslChoice choice = ChooseSaslMechanism(c.offered);
    EXPECT_EQ(choice.kind, c.kind) << offered;
    if (c.kind == Kind::kMechanism) {
      EXPECT_EQ(choice.mechanism, c.mechanism) << offered;
    }
  }
}

TEST(SaslClientTest, NamesTheMechanismForTheAuthCommand) {
  EXPECT_EQ(SaslClient(SaslMechanism::kLogin, "u", "p").name(), "LOGIN");
  EXPECT_EQ(SaslClient(SaslMechanism::kPlain, "u", "p").name(), "PLAIN");
  EXPECT_EQ(SaslClient(SaslMechanism::kCramMd5, "u", "p").name(), "CRAM-MD5");
}

TEST(SaslClientTest, LoginAnswersTheUserThenThePasswordAndNothingMore) {
  SaslClient client(SaslMechanism::kLogin, "tim", "tanstaaf");
  EXPECT_FALSE(client.answered_all());
  EXPECT_EQ(client.Respond("VXNlcm5hbWU6"), "dGlt");
  EXPECT_FALSE(client.answered_all());
  EXPECT_EQ(client.Respond("UGFzc3dvcmQ6"), "dGFuc3RhYWY=");
  EXPECT_TRUE(client.answered_all());
  EXPECT_EQ(client.Respond("UGFzc3dvcmQ6"), std::nullopt);
}

TEST(SaslClientTest, LoginSendsAnEqualsSignForAnEmptyValue) {
  SaslClient client(SaslMechanism::kLogin, "", "");
  // The prompts are not read: neither an empty one nor one that is no base64 stops the login.
  EXPECT_EQ(client.Respond(""), "=");
  EXPECT_EQ(client.Respond("not base64!"), "=");
}

TEST(SaslClientTest, PlainSendsUserAndPasswordAfterAnEmptyAuthorisationIdentity) {
  SaslClient client(SaslMechanism::kPlain, "tim", "tanstaaf");
  EXPECT_EQ(client.Respond(""), "AHRpbQB0YW5zdGFhZg==");  // "\0tim\0tanstaaf"
  EXPECT_TRUE(client.answered_all());
  EXPECT_EQ(client.Respond(""), std::nullopt);
}

TEST(SaslClientTest, CramMd5AnswersTheExampleOfRfc2195) {
  const char* const challenge = "PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+";
  const char* const answer = "dGltIGI5MTNhNjAyYzdlZGE3YTQ5NWI0ZTZlNzMzNGQzODkw";
  for (const std::string& sent :
       {std::string(challenge), " \t" + std::string(challenge) + " \r\n"}) {
    SaslClient client(SaslMechanism::kCramMd5, "tim", "tanstaaftanstaaf");
    EXPECT_EQ(client.Respond(sent), answer) << sent;
    EXPECT_TRUE(client.answered_all());
    EXPECT_EQ(client.Respond(challenge), std::nullopt);
  }
}

// The digests were computed once with Python's hmac module.
TEST(SaslClientTest, CramMd5TakesAnEmptyOrEqualsChallengeAsEmptyAndKeysWithEveryByte) {
  for (const char* empty : {"", "  ", "=", "==garbage"}) {
    SaslClient client(SaslMechanism::kCramMd5, "tim", "tanstaaftanstaaf");
    EXPECT_EQ(client.Respond(empty), "dGltIGJhMDAxNjU5MWQ2MTI2NjIzNDhiMjBiY2Q3ZjQ0Mzlh") << empty;
  }
  SaslClient client(SaslMechanism::kCramMd5, "tim",
                    "\x82\xa0\x93\xfa"
                    "pw");
  EXPECT_EQ(client.Respond("PDEuMkBob3N0Pg=="), "dGltIDRiMDBhNTNjOWYxYmM1OWU4MzhiYjM2MWNhYjNiOGRl");
}

TEST(SaslClientTest, CramMd5RefusesAChallengeLibcurlCannotDecode) {
  for (const char* bad : {
           "PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ",  // padding left off
           "PDE4*TYu",                                                 // outside the alphabet
           "PDE4 TYu",                                                 // a blank inside
           "AB=C",                                                     // "=" before data
           "A===",                                                     // three "="
           "AB==CD==",                                                 // "=" inside
           "ABC",                                                      // a group cut short
       }) {
    SaslClient client(SaslMechanism::kCramMd5, "tim", "tanstaaftanstaaf");
    EXPECT_EQ(client.Respond(bad), std::nullopt) << bad;
    EXPECT_FALSE(client.answered_all()) << bad;
  }
}

TEST(ApopDigestTest, MatchesTheExampleOfRfc1939AndKeepsEveryByte) {
  EXPECT_EQ(ApopDigest("<1896.697170952@dbc.mtview.ca.us>", "tanstaaf"),
            "c4c9334bac560ecc979e58001b3e22fb");
  EXPECT_EQ(ApopDigest("<1.2@host>",
                       "\x82\xa0\x93\xfa"
                       "pw"),
            "2b2604c3a3442630f651b81cb1a45630");
}

TEST(GreetingTimestampTest, FindsTheTimestampAsLibcurlDoes) {
  const struct {
    const char* greeting;
    const char* timestamp;
  } cases[] = {
      {"+OK POP3 server ready <1896.697170952@dbc.mtview.ca.us>",
       "<1896.697170952@dbc.mtview.ca.us>"},
      {"+OK<a@b>", "<a@b>"},
      {"+OK POP3 server ready", ""},
      {"", ""},
      {"+OK ready <1896.697170952@dbc.mtview", ""},  // never closed
      {"+OK <1896.697170952@dbc> ready", ""},        // not at the end
      {"+OK ready <1896.697170952>", ""},            // no "@"
      {"+OK ready 1896.697170952@dbc>", ""},         // never opened
      {"<a@b>", ""},                                 // looked for only after "+OK"
      // From the first "<" on, whatever lies between, as libcurl takes it.
      {"+OK <a@b> and <c@d>", "<a@b> and <c@d>"},
      {"+OK <ready> <c@d>", "<ready> <c@d>"},
      {"+OK <ready> <cd>", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GreetingTimestamp(c.greeting), c.timestamp) << c.greeting;
}

}  // namespace
}  // namespace tovi
