// Received mail decoded into Shift_JIS with its MIME structure in place.

#include "mailformat/message_decode.h"

#include <gtest/gtest.h>

#include "text/base64.h"
#include "text/code_page.h"
#include "text/jconvert.h"

namespace tovi {
namespace {

// The sender is an ISO-2022-JP encoded word whatever the body's charset is, so a test sees the two
// decoded independently. The body is put in as given: the caller must already have encoded it to
// match `content_type` and `encoding`.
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

// The same text comes in four encodings and must give one result. ① and ㈱ are the telling
// characters: they belong to code page 932 and not to the basic JIS set, so a strict converter for
// the named charset could lose them.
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
      // GoogleTest accepts only letters, digits and underscores in these names, and advises
      // against underscores: "ISO-2022-JP" becomes "ISO2022JP".
      std::string name = info.param.charset;
      std::erase(name, '-');
      std::erase(name, '_');
      return name;
    });

TEST(DecodeReceivedMailTest, ReadsAMultipartWithoutBoundaryAsOneText) {
  // With no boundary given there is nothing to split at. No charset is named either, yet the
  // Shift_JIS bytes have to come through as text.
  const std::string raw = "From: a@example.jp\r\nContent-Type: multipart/mixed\r\n\r\n" +
                          Utf8ToSjis("本文です") + "\r\nline 2\r\n";
  FetchedMail mail = DecodeReceivedMail(raw);
  EXPECT_EQ(SjisToUtf8(mail.body), "本文です\r\nline 2\r\n");
}

TEST(DecodeReceivedMailTest, KeepsTheStructureAndDecodesOnlyTextParts) {
  // The two encoded words use different encodings, Q for 件名 and B for です. White space between
  // neighbouring encoded words does not count, so the subject has no gap.
  const std::string raw =
      "From: a@example.jp\r\nSubject: =?UTF-8?Q?=E4=BB=B6=E5=90=8D?= =?UTF-8?B?44Gn44GZ?=\r\n"
      "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
      "--b1\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: "
      "base64\r\n\r\n" +
      Base64Encode("本文です") +
      "\r\n--b1\r\nContent-Type: application/pdf\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK\r\n--b1--\r\n";
  FetchedMail mail = DecodeReceivedMail(raw);
  EXPECT_EQ(SjisToUtf8(mail.subject), "件名です");
  EXPECT_NE(mail.header.find("boundary=\"b1\""), std::string::npos);
  const std::string body = SjisToUtf8(mail.body);
  EXPECT_NE(body.find("--b1\r\nContent-Type: text/plain"), std::string::npos);
  // The base64 is replaced by its text in place, between the part's own blank line and the next
  // boundary line, so the body can still be split at its boundaries.
  EXPECT_NE(body.find("\r\n\r\n本文です\r\n--b1\r\n"), std::string::npos);
  EXPECT_NE(body.find("JVBERi0xLjQK"), std::string::npos);  // as it came
  EXPECT_NE(body.find("--b1--"), std::string::npos);
}

TEST(DecodeReceivedMailTest, TransferDecodesQuotedPrintableAndNestedParts) {
  // The text part sits two levels deep, so boundaries have to be followed inward. In code page
  // 932, 87 40 is ① and 8E A9 is 自; the = at the end of the line is a soft break that joins them.
  const std::string raw =
      "From: a@example.jp\r\nContent-Type: multipart/mixed; boundary=outer\r\n\r\n"
      "--outer\r\nContent-Type: multipart/alternative; boundary=inner\r\n\r\n"
      "--inner\r\nContent-Type: text/plain; charset=shift_jis\r\n"
      "Content-Transfer-Encoding: quoted-printable\r\n\r\n=87=40=\r\n=8E=A9\r\n"
      "--inner--\r\n--outer--\r\n";
  const std::string body = SjisToUtf8(DecodeReceivedMail(raw).body);
  EXPECT_NE(body.find("--outer\r\nContent-Type: multipart/alternative; boundary=inner\r\n\r\n"
                      "--inner\r\n"),
            std::string::npos)
      << body;
  // No line break may remain between the two characters, and the one before the closing inner
  // boundary must still be there.
  EXPECT_NE(body.find("\r\n\r\n①自\r\n--inner--\r\n"), std::string::npos) << body;
  EXPECT_NE(body.find("--outer--\r\n"), std::string::npos) << body;
}

TEST(DecodeReceivedMailTest, AnAttachedMessageStaysWhole) {
  // The attached mail has a From and a Subject of its own, which must stay in the outer body as
  // they were written.
  const std::string raw =
      "From: a@example.jp\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
      "--b\r\nContent-Type: message/rfc822\r\n\r\n"
      "From: inner@example.jp\r\nSubject: inner\r\n\r\ninner body\r\n--b--\r\n";
  const std::string body = DecodeReceivedMail(raw).body;
  EXPECT_NE(body.find("From: inner@example.jp\r\nSubject: inner\r\n"), std::string::npos) << body;
  EXPECT_NE(body.find("inner body"), std::string::npos) << body;
}

TEST(DecodeReceivedMailTest, AMailWithoutMimeHeadersIsReadByItsBytes) {
  // The lines end in a bare LF and no charset is named. The header holds Shift_JIS and the body
  // ISO-2022-JP, so one guess for the whole mail would not do.
  const FetchedMail mail = DecodeReceivedMail("From: a@example.jp\nSubject: " + Utf8ToSjis("件名") +
                                              "\n\n" + SjisToJis(Utf8ToSjis("本文")) + "\nnext");
  EXPECT_EQ(mail.header, "From: a@example.jp\r\nSubject: " + Utf8ToSjis("件名") + "\r\n");
  EXPECT_EQ(SjisToUtf8(mail.subject), "件名");
  EXPECT_EQ(mail.sender, "a@example.jp");
  // Bare LFs come back as CR LF, and the last line gains the ending it came without.
  EXPECT_EQ(SjisToUtf8(mail.body), "本文\r\nnext\r\n");
}

TEST(DecodeReceivedMailTest, CutsLongSubjectsWithoutSplittingACharacter) {
  // 8190 + 1 + 2 bytes once decoded: the cut at 8192 would fall inside the last character.
  const std::string head(8190, 'x');
  const FetchedMail mail = DecodeReceivedMail("Subject: " + head + " =?utf-8?b?" +
                                              Base64Encode("会") + "?=\r\n\r\nbody");
  // The character is dropped whole, which leaves 8191 bytes: the 8190 letters and the space.
  EXPECT_EQ(mail.subject, head + " ");
  // One letter fewer gives 8189 + 1 + 2 = 8192 bytes, exactly the limit, and nothing is cut.
  const FetchedMail fits = DecodeReceivedMail("Subject: " + head.substr(1) + " =?utf-8?b?" +
                                              Base64Encode("会") + "?=\r\n\r\nbody");
  EXPECT_EQ(fits.subject, head.substr(1) + " " + Utf8ToSjis("会"));
}

}  // namespace
}  // namespace tovi
