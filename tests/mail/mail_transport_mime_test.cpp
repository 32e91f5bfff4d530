// Received mail decoded into Shift_JIS with its MIME structure in place, and mail to send
// composed in ISO-2022-JP where that loses nothing, else in UTF-8.

#include "platform/mail_transport_mime.h"

#include <gtest/gtest.h>

#include <regex>

#include "text/base64.h"
#include "text/code_page.h"
#include "text/jconvert.h"

namespace tovi {
namespace {

// Turns raw mails into Shift_JIS fields and Shift_JIS fields into wire mails, and checks both
// directions. This helper builds a single-part mail whose sender is always an ISO-2022-JP encoded
// word, whatever the body's charset. The literals here are UTF-8, so Japanese input to the
// composer goes through Utf8ToSjis and decoded results come back through SjisToUtf8 before they
// are compared. The two tests of the composer's charset choice also feed its output to
// DecodeReceivedMail, so a change on either side can break them.
std::string Mail(const std::string& content_type, const std::string& encoding,
                 const std::string& body, const std::string& subject = "x") {
  return "From: =?ISO-2022-JP?B?" + Base64Encode(SjisToJis(Utf8ToSjis("山田"))) +
         "?= <yamada@example.jp>\r\nSubject: " + subject +
         "\r\nMIME-Version: 1.0\r\n"
         "Content-Type: " +
         content_type + "\r\nContent-Transfer-Encoding: " + encoding + "\r\n\r\n" + body;
}

struct CharsetCase {
  const char* charset;
  std::string encoded;  // the body bytes as they come in the mail
};

class DecodeCharsetTest : public ::testing::TestWithParam<CharsetCase> {};

// The same text in four encodings must give the same Shift_JIS body. The characters ① and ㈱ are
// the hard part: they are vendor extensions outside JIS X 0208, so a strict decoder for the
// Japanese charsets would reject or replace them.
TEST_P(DecodeCharsetTest, BodyArrivesInShiftJisWithCodePage932Characters) {
  FetchedMail mail = DecodeReceivedMail(
      Mail(std::string("text/plain; charset=") + GetParam().charset, "8bit", GetParam().encoded));
  EXPECT_EQ(SjisToUtf8(mail.body), "①㈱の会議\r\n");
  EXPECT_EQ(SjisToUtf8(mail.sender), "山田 <yamada@example.jp>");
}

INSTANTIATE_TEST_SUITE_P(
    Charsets, DecodeCharsetTest,
    ::testing::Values(CharsetCase{"ISO-2022-JP", SjisToJis(Utf8ToSjis("①㈱の会議\r\n"))},
                      CharsetCase{"Shift_JIS", Utf8ToSjis("①㈱の会議\r\n")},
                      CharsetCase{"EUC-JP", SjisToEuc(Utf8ToSjis("①㈱の会議\r\n"))},
                      CharsetCase{"UTF-8", "①㈱の会議\r\n"}),
    [](const auto& info) {
      // Test names may not contain hyphens, so "ISO-2022-JP" becomes "ISO2022JP"; the underscore
      // goes as well, giving "ShiftJIS".
      std::string name = info.param.charset;
      std::erase(name, '-');
      std::erase(name, '_');
      return name;
    });

TEST(DecodeReceivedMailTest, KeepsTheStructureAndDecodesOnlyTextParts) {
  const std::string raw =
      "From: a@example.jp\r\nSubject: =?UTF-8?Q?=E4=BB=B6=E5=90=8D?= =?UTF-8?B?44Gn44GZ?=\r\n"
      "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
      "--b1\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: "
      "base64\r\n\r\n" +
      Base64Encode("本文です") +
      "\r\n--b1\r\nContent-Type: application/pdf\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK\r\n--b1--\r\n";
  FetchedMail mail = DecodeReceivedMail(raw);
  // The subject came as two encoded words, one Q and one B, with a space between them. White space
  // between adjacent encoded words is not part of the text, so the halves join directly.
  EXPECT_EQ(SjisToUtf8(mail.subject), "件名です");
  EXPECT_NE(mail.header.find("boundary=\"b1\""), std::string::npos);
  const std::string body = SjisToUtf8(mail.body);
  EXPECT_NE(body.find("--b1\r\nContent-Type: text/plain"), std::string::npos);
  // The decoded text sits exactly where its base64 stood, between the part's blank line and the
  // next delimiter, so the body can still be split at its boundaries afterwards.
  EXPECT_NE(body.find("\r\n\r\n本文です\r\n--b1\r\n"), std::string::npos);
  EXPECT_NE(body.find("JVBERi0xLjQK"), std::string::npos);  // as it came
  EXPECT_NE(body.find("--b1--"), std::string::npos);
}

TEST(ComposeWireMailTest, UsesIso2022JpWhenItLosesNothing) {
  const std::string wire = ComposeWireMail(
      {.to = "phone@example.jp",
       .from = Utf8ToSjis("山田 太郎 <taro@example.jp>"),
       .subject = Utf8ToSjis("会議の件"),
       .body = Utf8ToSjis("明日です\r\n"),
       .header_lines = "X-Mailer: Tovi Version 1.15 \r\nErrors-To: \r\nX-Priority: 1"},
      std::chrono::system_clock::now());
  EXPECT_NE(wire.find("Content-Type: text/plain; charset=iso-2022-jp"), std::string::npos);
  // The body starts directly with the escape sequence that switches to JIS X 0208, so it is sent
  // as plain 7-bit ISO-2022-JP and not as base64.
  EXPECT_NE(wire.find("\r\n\r\n\x1b$B"), std::string::npos);
  EXPECT_NE(wire.find("Subject: =?ISO-2022-JP?B?"), std::string::npos);
  EXPECT_NE(wire.find("X-Mailer: Tovi Version 1.15 \r\n"), std::string::npos);
  EXPECT_NE(wire.find("Errors-To: \r\n"), std::string::npos);
  // The header lines were passed in without a final CRLF, so the composer has to end the last one
  // itself.
  EXPECT_NE(wire.find("X-Priority: 1\r\n"), std::string::npos);
  EXPECT_NE(wire.find("Message-Id: <"), std::string::npos);
  EXPECT_NE(wire.find("Date: "), std::string::npos);
  FetchedMail back = DecodeReceivedMail(wire);
  EXPECT_EQ(SjisToUtf8(back.subject), "会議の件");
  EXPECT_EQ(SjisToUtf8(back.sender), "山田 太郎 <taro@example.jp>");
  EXPECT_EQ(SjisToUtf8(back.body), "明日です\r\n");
}

TEST(ComposeWireMailTest, FallsBackToUtf8SoThatNoCharacterIsDamaged) {
  // Sixty more letters push the subject past what one header line may hold, which forces it to be
  // folded.
  const std::string long_subject(60, 'a');
  const std::string wire = ComposeWireMail(
      {.to = "phone@example.jp",
       .from = "a@example.jp",
       .subject = Utf8ToSjis("①番の件、とても長い件名がここに続きます" + long_subject),
       .body = Utf8ToSjis("①ｶﾀｶﾅ\r\n")},
      std::chrono::system_clock::now());
  // ISO-2022-JP proper has neither ① nor half-width katakana, so these texts would not survive it.
  EXPECT_NE(wire.find("charset=utf-8"), std::string::npos);
  EXPECT_NE(wire.find("Subject: =?UTF-8?B?"), std::string::npos);
  for (const auto& line : {wire.substr(0, wire.find("\r\n\r\n"))}) {
    std::size_t start = 0;
    for (std::size_t end; (end = line.find("\r\n", start)) != std::string::npos; start = end + 2) {
      // The length leaves out the CRLF, and 76 is the limit RFC 2047 sets for a header line that
      // holds an encoded word.
      EXPECT_LE(end - start, 76u);
    }
  }
  FetchedMail back = DecodeReceivedMail(wire);
  // Folding must leave no trace: a stray space or a character cut between two encoded words would
  // show up here.
  EXPECT_EQ(SjisToUtf8(back.subject), "①番の件、とても長い件名がここに続きます" + long_subject);
  EXPECT_EQ(SjisToUtf8(back.body), "①ｶﾀｶﾅ\r\n");
}

TEST(ComposeWireMailTest, DatesAndMessageIdsAreWellFormedAndNeverRepeat) {
  const WireMail mail{.to = "phone@example.jp", .from = "a@example.jp", .body = "x"};
  // Both mails get the same time, so their ids have to differ by something other than the clock.
  const auto now = std::chrono::system_clock::now();
  const std::string first = ComposeWireMail(mail, now);
  const std::string second = ComposeWireMail(mail, now);
  const std::regex date(
      "(^|\r\n)Date: (Sun|Mon|Tue|Wed|Thu|Fri|Sat), [0-9]{2} "
      "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} "
      "[0-9]{2}:[0-9]{2}:[0-9]{2} [+-][0-9]{4}\r\n");
  EXPECT_TRUE(std::regex_search(first, date)) << first;
  std::smatch id1, id2;
  const std::regex message_id("\r\nMessage-Id: (<[0-9a-f.]+@example\\.jp>)\r\n");
  // The matches point into the two named strings, which must stay alive until the ids are
  // compared; the asserts keep an unmatched group from being read.
  ASSERT_TRUE(std::regex_search(first, id1, message_id)) << first;
  ASSERT_TRUE(std::regex_search(second, id2, message_id)) << second;
  EXPECT_NE(id1[1], id2[1]);
  EXPECT_NE(first.find("\r\n\r\nx\r\n"), std::string::npos);  // the body's last line ended
}

}  // namespace
}  // namespace tovi
