// The composer against its old reading, kept here as it was before it was made faster: both
// compose the same mails, edge cases and random ones, and must give the same bytes (the random
// part of the Message-Id aside).

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "mailformat/header_block.h"
#include "mailformat/header_fold.h"
#include "mailformat/line_breaks.h"
#include "mailformat/mail_address.h"
#include "mailformat/mail_date.h"
#include "mailformat/message_compose.h"
#include "mailformat/message_id.h"
#include "mailformat/mime_charset.h"
#include "mailformat/rfc2047_encode.h"
#include "text/base64.h"
#include "text/code_page.h"
#include "text/sjis.h"

namespace tovi {
namespace old_reading {
namespace {

// The old composer, word for word, with the old header writer; the encoded words and addresses
// it writes with are the program's own, unchanged.

constexpr std::size_t kSubjectLineUsed = 9;

// A bare LF in the value marks a fold and goes out as CR LF. A value that already held CR LF would
// come out as CR CR LF, which is why ComposeWireMail passes the mail's texts through OneLine
// before they are encoded.
void AppendHeader(std::string& out, std::string_view name, std::string_view value) {
  out.append(name).append(": ");
  for (char c : value) {
    if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  out += "\r\n";
}

// Tries the narrowest charset first and leaves the body's bytes in `encoded`, returning the label
// for Content-Type. The two must stay in step: the label also decides the transfer encoding. When
// the strict conversion fails, the last assign overwrites whatever it left in `encoded`.
std::string CharsetFor(std::string_view utf8, std::string& encoded) {
  if (!HasHighBytes(utf8)) {
    encoded.assign(utf8);
    return "us-ascii";
  }
  if (ConvertStrictly("ISO-2022-JP", "UTF-8", utf8, encoded)) return "iso-2022-jp";
  encoded.assign(utf8);
  return "utf-8";
}

// Encodes the whole text first and cuts afterwards, so a cut may fall anywhere in the base64.
// append stops at the end of the text for a short last line. A length that is an exact multiple of
// the limit gives no empty line at the end, and an empty body gives no line at all.
std::string Base64Lines(std::string_view bytes) {
  const std::string encoded = Base64Encode(bytes);
  std::string out;
  for (std::size_t pos = 0; pos < encoded.size(); pos += kMaxEncodedLine) {
    out.append(encoded, pos, kMaxEncodedLine).append("\r\n");
  }
  return out;
}

// Turns control characters other than the tab into spaces, one for one, so "a\r\nBcc: x" becomes
// "a  Bcc: x" and stays in its field. It can go byte by byte through Shift_JIS because second
// bytes start at 0x40 and 0x7F is not among them.
std::string OneLine(std::string_view sjis) {
  std::string line(sjis);
  for (char& c : line) {
    // Where char is signed, a byte from 0x80 up is negative and would pass the test for being
    // below 0x20; the cast keeps Japanese text from being blanked.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t') || byte == 0x7F) c = ' ';
  }
  return line;
}

// Writes the fields in a fixed order and then the body. The differential tests compare whole
// mails, so the order of fields, their spelling and their spacing all count.
std::string ComposeWireMail(const WireMail& mail, std::chrono::system_clock::time_point date) {
  std::string out;
  AppendHeader(out, "Date", MailDate(date));
  AppendHeader(out, "From", AddressText(OneLine(mail.from)));
  AppendHeader(out, "To", AddressText(OneLine(mail.to)));
  // Control characters go while the text is still Shift_JIS, then it becomes UTF-8, then encoded
  // words. The last argument is the room already taken on the first line: "Subject: " is 9
  // characters.
  AppendHeader(out, "Subject", EncodeWords(SjisToUtf8(OneLine(mail.subject)), kSubjectLineUsed));
  for (const auto& [name, value] : HeaderLines(mail.header_lines)) {
    // The name's length plus 2 for the colon and space, the same sum that gives 9 for Subject. A
    // long name thus leaves less room on the value's first line.
    AppendHeader(out, name, EncodeWords(SjisToUtf8(OneLine(value)), name.size() + 2));
  }
  const std::string envelope = SjisToUtf8(EnvelopeAddress(mail.from));
  const std::size_t at = envelope.rfind('@');
  AppendHeader(out, "Message-Id",
               MessageId(date, at == std::string::npos ? "localhost" : envelope.substr(at + 1)));
  AppendHeader(out, "MIME-Version", "1.0");
  std::string body;
  // The body is encoded before the remaining fields are written, because Content-Type and
  // Content-Transfer-Encoding depend on the charset that turned out to fit. Line breaks are
  // normalised ahead of that, so the strict conversion sees the final text.
  const std::string charset = CharsetFor(NormaliseLineBreaks(SjisToUtf8(mail.body)), body);
  // us-ascii and iso-2022-jp hold nothing above 0x7F and can go out as 7bit; UTF-8 is chosen for
  // text that has high bytes, so it needs base64.
  const bool base64 = charset == "utf-8";
  AppendHeader(out, "Content-Type", "text/plain; charset=" + charset);
  AppendHeader(out, "Content-Transfer-Encoding", base64 ? "base64" : "7bit");
  out += "\r\n";
  out += base64 ? Base64Lines(body) : body;
  return out;
}

}  // namespace
}  // namespace old_reading

namespace {

// The Message-Id's random 16 hexadecimal digits, which differ from call to call, blanked.
std::string WithoutMessageIdRandom(std::string wire) {
  const std::size_t id = wire.find("\r\nMessage-Id: <");
  if (id == std::string::npos) return wire;
  const std::size_t dot = wire.find('.', id);
  // dot + 17 is the position just past the 16 digits. A wire too short to hold them is returned as
  // it is, and the comparison then shows the difference.
  if (dot != std::string::npos && dot + 17 <= wire.size()) wire.replace(dot + 1, 16, 16, 'x');
  return wire;
}

// Both composers get the same fixed date, so their Date fields must agree. A failed ASSERT_EQ
// leaves this helper but not the test that called it, so the remaining mails are still compared
// and one run can report several.
void ExpectSameAsOldReading(const WireMail& mail) {
  const auto date = std::chrono::system_clock::time_point(std::chrono::seconds(1'797'000'000));
  // Unqualified, the name finds the program's composer in tovi; the one to compare with is reached
  // through its namespace on the next line.
  const std::string now = WithoutMessageIdRandom(ComposeWireMail(mail, date));
  const std::string old = WithoutMessageIdRandom(old_reading::ComposeWireMail(mail, date));
  ASSERT_EQ(now, old) << "from " << SjisToUtf8(mail.from) << "\nto " << SjisToUtf8(mail.to)
                      << "\nsubject " << SjisToUtf8(mail.subject) << "\nheader lines "
                      << SjisToUtf8(mail.header_lines) << "\nbody " << SjisToUtf8(mail.body);
}

// The text fields of a WireMail are Shift_JIS, while the literals here are UTF-8.
std::string Sj(const std::string& utf8) { return Utf8ToSjis(utf8); }

TEST(ComposeWireMailDifferentialTest, EdgeCasesComposeAsTheOldReadingDid) {
  const std::string long_japanese =
      "長い件名がここに続きます、折り返しの位置を確かめるための日本語の件名です。まだ続きます";
  // Between them the bodies take every way out of CharsetFor: plain ASCII, Japanese that fits
  // ISO-2022-JP, and characters such as ① that force UTF-8. The other fields bring quoted and
  // commented names, line breaks inside a value, bytes cut from a character, header lines without
  // a colon or a name, and subjects long enough to fold. Fields not named stay at their defaults.
  const std::vector<WireMail> mails = {
      {.to = "phone@example.jp", .from = "a@example.jp"},
      {.to = "phone@example.jp", .from = "a@example.jp", .subject = "plain ascii", .body = "hi"},
      {.to = "phone@example.jp",
       .from = Sj("山田 太郎 <taro@example.jp>"),
       .subject = Sj("会議の件"),
       .body = Sj("明日です\r\n"),
       .header_lines = "X-Mailer: Tovi Version 1.15 \r\nErrors-To: \r\nX-Priority: 1"},
      {.to = Sj("\"携帯\" <phone@example.jp>"),
       .from = "\"Yamada, Taro\" <taro@example.jp>",
       .subject = Sj(long_japanese + long_japanese),
       .body = Sj("①ｶﾀｶﾅ\r\n")},
      {.to = "phone@example.jp",
       .from = "Taro (work) <taro@example.jp>",
       .subject = std::string(200, 'a'),
       .body = "\r\n\r\n"},
      {.to = "phone@example.jp",
       .from = "\"\" <empty@example.jp>",
       .subject = Sj("①番の件、とても長い件名がここに続きます") + std::string(60, 'a'),
       .body = Sj("～〜−‖¢£¬\r\nline two\rline three\nend")},
      {.to = "a\r\nBcc: x@example.jp",
       .from = "x\x01y\x7fz <x@example.jp>",
       .subject = "a\r\nBcc: evil@example.jp\tand\x1b",
       .body = "\x1b$B\x1b(B"},
      {.to = "phone@example.jp",
       .from = Sj("ﾊﾝｶｸ <h@example.jp>"),
       .subject = Sj("ｱｲｳｴｵ half-width"),
       .body = Sj("ｱｲｳ"),
       .header_lines = Sj("X-A: 日本語\r\nX-Long-Name-Of-A-Header-Field-For-Room: ") +
                       Sj(long_japanese) + "\r\nno colon\r\n: empty name\r\nX-B:no space"},
      {.to = "phone@example.jp",
       .from = "\x82\xa0\x81 <bad@example.jp>",  // a lone lead byte
       .subject = "\x82",
       .body = "\x82\xa0\x81"},
      {.to = "phone@example.jp",
       .from = "nodomain",
       .subject = Sj("😀 emoji"),
       .body = std::string(5000, 'x') + Sj("①")},
      {.to = "phone@example.jp", .from = "<a@example.jp>", .subject = " ", .body = Sj("あ")},
      {.to = "phone@example.jp",
       .from = Sj("  \"山田 \\\"太郎\\\"\"  <taro@example.jp>"),
       .subject = Sj("abc def ghi jkl mno pqr stu vwx yz0 123 456 789 あ abc def ghi jkl mno"),
       .body = Sj(long_japanese)},
  };
  for (const WireMail& mail : mails) ExpectSameAsOldReading(mail);
}

// A piece of text from a pool that mixes what a mail may hold.
std::string RandomText(std::mt19937& random, int max_pieces) {
  // Static, so the conversions run once. Pieces also combine across their joins: a lone \x82 can
  // take the backslash after it as its second byte, and "=?" and "?=" can make plain text look
  // like an encoded word.
  static const std::vector<std::string> pool = {"a",
                                                "Z",
                                                " ",
                                                "\t",
                                                "\r\n",
                                                "\n",
                                                "\r",
                                                "\"",
                                                "\\",
                                                "<",
                                                ">",
                                                "@",
                                                ",",
                                                ".",
                                                "(",
                                                ")",
                                                ":",
                                                "=?",
                                                "?=",
                                                "\x01",
                                                "\x7f",
                                                "\x1b",
                                                "\x82",
                                                "\x80",
                                                "\xff",
                                                Sj("あ"),
                                                Sj("漢"),
                                                Sj("ｱ"),
                                                Sj("①"),
                                                Sj("～"),
                                                Sj("ー"),
                                                Sj("髙"),
                                                Sj("＄"),
                                                "word",
                                                "x@y.jp",
                                                Sj("日本語のテキスト"),
                                                std::string(30, 'b')};
  std::string text;
  // The bound counts pieces, not bytes, and both ends are included, so an empty text comes up as
  // well.
  const int pieces = std::uniform_int_distribution<int>(0, max_pieces)(random);
  for (int i = 0; i < pieces; ++i) {
    text += pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(random)];
  }
  return text;
}

TEST(ComposeWireMailDifferentialTest, RandomMailsComposeAsTheOldReadingDid) {
  std::mt19937 random(19);
  for (int i = 0; i < 3000; ++i) {
    WireMail mail;
    // The order in which the two operands are drawn is left to the compiler, so the same seed may
    // give other mails elsewhere. The comparison does not mind, since both composers get the same
    // mail.
    mail.to = RandomText(random, 3) + " <" + RandomText(random, 2) + "@example.jp>";
    // Every third sender has no address added, so it may lack an @ or be empty, which exercises
    // the "localhost" domain.
    mail.from = i % 3 ? RandomText(random, 6) + " <f@example.jp>" : RandomText(random, 4);
    // One subject in five may run to 60 pieces, to reach the folding of long values.
    mail.subject = RandomText(random, i % 5 ? 12 : 60);
    mail.body = RandomText(random, 40);
    // The random text may hold line breaks of its own, so more header lines than these two can
    // result, some without a colon.
    mail.header_lines = "X-A: " + RandomText(random, 10) + "\r\nX-B: " + RandomText(random, 3);
    ExpectSameAsOldReading(mail);
  }
}

}  // namespace
}  // namespace tovi
