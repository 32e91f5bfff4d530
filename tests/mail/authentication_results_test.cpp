// The Authentication-Results fields a receiving server adds, and which of them a phone command
// may rely on when the From line names the phone.

#include "mail/authentication_results.h"

#include <gtest/gtest.h>

#include "mail/header_fields.h"

namespace tovi {
namespace {

// The id that marks a field as the receiving server's own, and the domain a pass has to name.
constexpr const char* kServer = "mx.home.example";
constexpr const char* kPhoneDomain = "mobile.example.jp";

TEST(AuthenticationResultsTest, ReadsIdMethodsResultsAndProperties) {
  // The value packs in the awkward syntax: a version after the id, nested comments, a folded line,
  // a method version, blanks round an equals sign, and semicolons inside a comment and inside a
  // quoted reason. Those inner semicolons must not end a result, so exactly three come out.
  const AuthResultsField field = ParseAuthenticationResults(
      "mx.home.example 1; (checked (twice)) dkim=pass (2048-bit key; \"unprotected\") "
      "header.d=Mobile.Example.JP header.i=@mobile.example.jp header.b=\"ab+c/d=\";\r\n"
      "\tspf=pass (mx.home.example: domain of a@b designates 192.0.2.1) smtp.mailfrom=a@b;"
      " dmarc/1 = pass reason=\"aligned; strict\" action=none header.from=mobile.example.jp;");
  ASSERT_TRUE(field.valid);
  EXPECT_EQ(field.authserv_id, "mx.home.example");
  ASSERT_EQ(field.results.size(), 3u);
  EXPECT_EQ(field.results[0].method, "dkim");
  EXPECT_EQ(field.results[0].result, "pass");
  using Properties = std::vector<std::pair<std::string, std::string>>;
  // Values keep their letter case, lose their quotes, and may contain an equals sign. Ignoring
  // case is left to the comparison in ShowsPassFor.
  EXPECT_EQ(field.results[0].properties, (Properties{{"header.d", "Mobile.Example.JP"},
                                                     {"header.i", "@mobile.example.jp"},
                                                     {"header.b", "ab+c/d="}}));
  // Nothing from the comment becomes a property, though it holds an address and a colon.
  EXPECT_EQ(field.results[1].properties, (Properties{{"smtp.mailfrom", "a@b"}}));
  // The version after the slash is not part of the method name.
  EXPECT_EQ(field.results[2].method, "dmarc");
  // Only header.from is listed: reason and action stand in the same result but are not kept as
  // properties.
  EXPECT_EQ(field.results[2].properties, (Properties{{"header.from", "mobile.example.jp"}}));
}

// One syntax error spoils the whole field, not just the result it stands in. Each invalid case has
// a single reason, so a parser that becomes more lenient fails on the matching line.
TEST(AuthenticationResultsTest, BrokenOrUnknownFieldsShowNothing) {
  struct Case {
    const char* value;
    const char* id;  // the id still read from a broken field
    bool valid;
  } cases[] = {
      {"mx.home.example; none", "mx.home.example", true},
      {"\"mx.home.example\" (quoted id); dkim=pass header.d=a.jp", "mx.home.example", true},
      {"mx.home.example", "mx.home.example", false},  // neither results nor "none"
      {"mx.home.example 2; dkim=pass header.d=a.jp", "mx.home.example", false},  // version 2
      {"mx.home.example; dkim=pass (never closed header.d=a.jp", "mx.home.example", false},
      {"mx.home.example; dkim pass header.d=a.jp", "mx.home.example", false},
      {"mx.home.example; dkim=pass header.d=\"a.jp", "mx.home.example", false},
      {"mx.home.example; dkim=pass header.d=", "mx.home.example", false},
      {"mx.home.example; =pass", "mx.home.example", false},
      {"mx.home.example dkim=pass header.d=a.jp", "mx.home.example", false},  // no ";"
      {"spf=pass (no id) smtp.mailfrom=a.jp; dkim=pass header.d=a.jp", "spf", false},
      {"", "", false},
      {"(only a comment)", "", false},
  };
  for (const Case& c : cases) {
    const AuthResultsField field = ParseAuthenticationResults(c.value);
    // The id has to survive a broken field, because AuthenticatedBy must still recognize such a
    // field as the server's and stop there. A field that starts without an id yields "spf", the
    // text before the equals sign, which matches no real server id.
    EXPECT_EQ(field.authserv_id, c.id) << c.value;
    EXPECT_EQ(field.valid, c.valid) << c.value;
    if (!c.valid) {
      // Results read before the error are dropped too. In the case with the unclosed quote,
      // "dkim=pass" was readable but must not remain.
      EXPECT_TRUE(field.results.empty()) << c.value;
    }
  }
}

TEST(AuthenticationResultsTest, APassMustBeForThePhonesDomain) {
  struct Case {
    const char* results;
    bool pass;
  } cases[] = {
      {"dmarc=pass header.from=mobile.example.jp", true},
      {"dmarc=pass (p=none) header.from=MOBILE.example.JP.", true},
      {"dmarc=pass header.from=phone@mobile.example.jp", true},
      {"dkim=pass header.d=mobile.example.jp", true},
      {"dkim=pass header.i=@mobile.example.jp", true},
      {"spf=pass smtp.mailfrom=mobile.example.jp; dkim=pass header.d=mobile.example.jp", true},
      {"dmarc=fail header.from=mobile.example.jp", false},
      {"dkim=fail header.d=mobile.example.jp", false},
      {"dkim=neutral header.d=mobile.example.jp", false},
      {"dmarc=pass header.from=attacker.example", false},
      {"dkim=pass header.d=attacker.example", false},
      {"dkim=pass header.d=sub.mobile.example.jp", false},
      {"dkim=pass header.d=example.jp", false},
      {"dkim=pass header.d=attacker.example header.i=@mobile.example.jp", false},
      {"dkim=pass", false},
      {"dmarc=pass", false},
      {"spf=pass smtp.mailfrom=mobile.example.jp", false},  // SPF alone vouches for no From
      {"arc=pass header.from=mobile.example.jp", false},
      {"dkim=pass (header.d=mobile.example.jp) header.d=attacker.example", false},
      {"dkim=pass header.d=\"mobile.example.jp\"", true},
      {"none", false},
  };
  for (const Case& c : cases) {
    // Each case is placed behind the server's own id, so the results alone decide the outcome.
    const AuthResultsField field =
        ParseAuthenticationResults(std::string(kServer) + "; " + c.results);
    EXPECT_EQ(ShowsPassFor(field, kPhoneDomain), c.pass) << c.results;
  }
}

// Fields with another server's id are passed over, and the first one with the server's id decides
// alone. With another server's pass above the server's fail, the first is skipped and the second
// gives false. Whatever stands below the deciding field is not consulted.
TEST(AuthenticationResultsTest, OnlyTheTopmostFieldOfTheServersIdCounts) {
  const std::string genuine_pass = "mx.home.example; dmarc=pass header.from=mobile.example.jp";
  const std::string genuine_fail = "mx.home.example; dmarc=fail header.from=mobile.example.jp";
  const std::string genuine_none = "mx.home.example; none";
  // The id differs from the server's in letter case only, so a comparison that ignores case would
  // take this field for the server's own.
  const std::string forged_pass = "MX.Home.Example; dkim=pass header.d=mobile.example.jp";
  const std::string other_pass = "mx.elsewhere.example; dkim=pass header.d=mobile.example.jp";
  // The pass is complete, but the comment opened at the end never closes, which makes the field
  // invalid.
  const std::string broken_ours = "mx.home.example; dkim=pass header.d=mobile.example.jp (";
  struct Case {
    const char* what;
    std::vector<std::string> fields;  // top first
    bool authenticated;
  } cases[] = {
      {"the server's pass", {genuine_pass}, true},
      {"the server's pass above a forged one", {genuine_pass, forged_pass}, true},
      {"a forged pass below the server's fail", {genuine_fail, forged_pass}, false},
      {"a forged pass below the server's none", {genuine_none, forged_pass}, false},
      {"another server's pass above the server's fail", {other_pass, genuine_fail}, false},
      {"another server's pass alone", {other_pass}, false},
      {"the server's pass below another server's field", {other_pass, genuine_pass}, true},
      {"a broken field of the server's id hides what is below", {broken_ours, genuine_pass}, false},
      {"no field at all", {}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AuthenticatedBy(c.fields, kServer, kPhoneDomain), c.authenticated) << c.what;
  }
  // An empty server id or phone domain must not match anything, so even a genuine pass is refused
  // while either is unset.
  EXPECT_FALSE(AuthenticatedBy({genuine_pass}, "", kPhoneDomain));
  EXPECT_FALSE(AuthenticatedBy({genuine_pass}, kServer, ""));
}

// A name matches only as a whole and in any letter case, so the X- form, the longer -Other name
// and the text inside the Subject stay out. Lines may end in CRLF or a bare LF, and the blank
// after the colon is optional.
TEST(HeaderFieldsTest, EveryFieldOfTheNameUnfoldedTopFirst) {
  const std::string header =
      "Authentication-Results: mx.home.example;\r\n"
      "\tdmarc=pass header.from=a.jp\r\n"
      "Received: from x\r\n"
      "authentication-results:forged; dkim=pass\n"
      "X-Authentication-Results: no\r\n"
      "Authentication-Results-Other: no\r\n"
      "Subject: Authentication-Results: no\r\n";
  // Unfolding removes the line break but keeps the tab that began the next line, so the first
  // value still contains it.
  EXPECT_EQ(HeaderFieldValues(header, "Authentication-Results"),
            (std::vector<std::string>{"mx.home.example;\tdmarc=pass header.from=a.jp",
                                      "forged; dkim=pass"}));
  EXPECT_TRUE(HeaderFieldValues("", "Authentication-Results").empty());
}

}  // namespace
}  // namespace tovi
