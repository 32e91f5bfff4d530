// Mail to send composed in ISO-2022-JP where that loses nothing, else in UTF-8; read back by
// the decoder as the phone's mailer would.

#include "mailformat/message_compose.h"

#include <gtest/gtest.h>

#include "mailformat/mail_date.h"
#include "mailformat/message_decode.h"
#include "text/code_page.h"

namespace tovi {
namespace {

// The value of the wire's header line `name`; empty when there is none.
std::string HeaderValue(const std::string& wire, const std::string& name) {
  // The leading CR LF ties the match to the start of a line, so the mail's first field, Date,
  // cannot be looked up this way. The value ends at the next CR LF: of a folded field this gives
  // the first line.
  const std::string start = "\r\n" + name + ": ";
  const std::size_t pos = wire.find(start);
  if (pos == std::string::npos) return {};
  const std::size_t value = pos + start.size();
  return wire.substr(value, wire.find("\r\n", value) - value);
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
  // The blank line is followed at once by the escape sequence that switches to two-byte Japanese,
  // so the body went out as raw ISO-2022-JP and not as base64.
  EXPECT_NE(wire.find("\r\n\r\n\x1b$B"), std::string::npos);
  EXPECT_NE(wire.find("Subject: =?ISO-2022-JP?B?"), std::string::npos);
  // The space at the end of the given line must survive, and the next check wants a field with an
  // empty value kept.
  EXPECT_NE(wire.find("X-Mailer: Tovi Version 1.15 \r\n"), std::string::npos);
  EXPECT_NE(wire.find("Errors-To: \r\n"), std::string::npos);
  EXPECT_NE(wire.find("X-Priority: 1\r\n"), std::string::npos);
  EXPECT_NE(wire.find("Message-Id: <"), std::string::npos);
  EXPECT_NE(wire.find("Date: "), std::string::npos);
  FetchedMail back = DecodeReceivedMail(wire);
  EXPECT_EQ(SjisToUtf8(back.subject), "会議の件");
  EXPECT_EQ(SjisToUtf8(back.sender), "山田 太郎 <taro@example.jp>");
  EXPECT_EQ(SjisToUtf8(back.body), "明日です\r\n");
}

TEST(ComposeWireMailTest, FallsBackToUtf8SoThatNoCharacterIsDamaged) {
  // Together with the Japanese in front of it, this makes the subject too long for one line, so
  // the folding below has work to do.
  const std::string long_subject(60, 'a');
  const std::string wire = ComposeWireMail(
      {.to = "phone@example.jp",
       .from = "a@example.jp",
       .subject = Utf8ToSjis("①番の件、とても長い件名がここに続きます" + long_subject),
       .body = Utf8ToSjis("①ｶﾀｶﾅ\r\n")},
      std::chrono::system_clock::now());
  EXPECT_NE(wire.find("charset=utf-8"), std::string::npos);
  EXPECT_NE(wire.find("Subject: =?UTF-8?B?"), std::string::npos);
  // The list holds one text, the header up to the blank line. The inner loop steps from one CR LF
  // to the next, so end - start is a line's length without its break; 76 is the limit for a line
  // that carries an encoded word.
  for (const auto& line : {wire.substr(0, wire.find("\r\n\r\n"))}) {
    std::size_t start = 0;
    for (std::size_t end; (end = line.find("\r\n", start)) != std::string::npos; start = end + 2) {
      EXPECT_LE(end - start, 76u);
    }
  }
  FetchedMail back = DecodeReceivedMail(wire);
  EXPECT_EQ(SjisToUtf8(back.subject), "①番の件、とても長い件名がここに続きます" + long_subject);
  EXPECT_EQ(SjisToUtf8(back.body), "①ｶﾀｶﾅ\r\n");
}

// A received subject whose encoded word decoded to CR LF must not add header lines of the
// sender's choosing to the mail for the phone.
TEST(ComposeWireMailTest, LineBreaksInHeaderTextsStartNoHeaderLines) {
  // In Q encoding =0D=0A is CR LF and _ is a space, so both texts carry a line break that was not
  // visible in the received header itself.
  const FetchedMail received = DecodeReceivedMail(
      "From: =?utf-8?q?Eve=0D=0ABcc:_x@example.com?= <eve@example.com>\r\n"
      "Subject: =?utf-8?q?hi=0D=0AX-Injected:_yes?=\r\n\r\nbody\r\n");
  const std::string wire = ComposeWireMail({.to = "phone@example.jp",
                                            .from = received.sender,
                                            .subject = received.subject,
                                            .body = "x\r\n",
                                            .header_lines = "X-Note: a\rb"},
                                           std::chrono::system_clock::now());
  // The added 2 keeps the CR LF that ends the last field.
  const std::string header = wire.substr(0, wire.find("\r\n\r\n") + 2);
  // The words may remain inside a value; what must not appear is one of them right after a line
  // break. The third looks for the lone CR given in header_lines.
  for (const char* injected : {"\nX-Injected", "\nBcc", "\rb"}) {
    EXPECT_EQ(header.find(injected), std::string::npos) << injected << "\n" << header;
  }
  // CR and LF have each ended up as one space, hence two, and the rest is still part of the
  // subject.
  EXPECT_EQ(SjisToUtf8(DecodeReceivedMail(wire).subject), "hi  X-Injected: yes");
}

// Strict SMTP servers refuse a bare LF: a piece cut inside a character still ends in CR LF.
TEST(ComposeWireMailTest, ABodyEndingInACutCharacterStillEndsInCrLf) {
  // 0x81 starts a two-byte character. A reading that took the CR as its second byte would leave
  // the LF alone at the end.
  const std::string wire =
      ComposeWireMail({.to = "phone@example.jp", .from = "a@example.jp", .body = "abc\x81\r\n"},
                      std::chrono::system_clock::now());
  const std::string body = wire.substr(wire.find("\r\n\r\n") + 4);
  // Looks at every LF in the body, and one at position 0 fails too, having nothing before it.
  for (std::size_t at = body.find('\n'); at != std::string::npos; at = body.find('\n', at + 1)) {
    EXPECT_TRUE(at > 0 && body[at - 1] == '\r') << body;
  }
  EXPECT_TRUE(body.ends_with("\r\n")) << body;
}

TEST(ComposeWireMailTest, DatesAndMessageIdsAreWellFormedAndNeverRepeat) {
  const WireMail mail{.to = "phone@example.jp", .from = "a@example.jp", .body = "x"};
  const auto now = std::chrono::system_clock::now();
  // Both mails get the same instant, so the ids cannot differ through the date; the random digits
  // have to tell them apart.
  const std::string first = ComposeWireMail(mail, now);
  const std::string second = ComposeWireMail(mail, now);
  // The date's own shape is mail_date_test's.
  EXPECT_TRUE(first.starts_with("Date: " + MailDate(now) + "\r\n")) << first;
  const std::string id1 = HeaderValue(first, "Message-Id");
  const std::string id2 = HeaderValue(second, "Message-Id");
  for (const std::string& id : {id1, id2}) {
    ASSERT_TRUE(id.starts_with('<') && id.ends_with("@example.jp>")) << id;
    // Takes off "<" in front and "@example.jp>" behind, 13 characters in all, and leaves the part
    // made for this mail.
    const std::string local = id.substr(1, id.size() - std::string("<@example.jp>").size());
    EXPECT_FALSE(local.empty());
    EXPECT_EQ(local.find_first_not_of("0123456789abcdef."), std::string::npos) << id;
  }
  EXPECT_NE(id1, id2);
  EXPECT_NE(first.find("\r\n\r\nx\r\n"), std::string::npos);  // the body's last line ended
}

}  // namespace
}  // namespace tovi
