// Simple messages read without GMime's parser: a table of edge cases and random messages, each
// decoded both ways, must come out byte for byte as GMime's reading, and the table says which
// of them the simple reading takes at all.

#include "mailformat/simple_message.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "mailformat/header_block.h"
#include "mailformat/message_decode.h"
#include "mailformat/quoted_printable.h"
#include "text/base64.h"
#include "text/code_page.h"
#include "text/jconvert.h"

namespace tovi {
namespace {

// Ends after a field, with no blank line, so a case can add more fields, close the header with
// "\r\n" or leave it unclosed.
const std::string kHead = "From: a@example.jp\r\nSubject: s\r\nMIME-Version: 1.0\r\n";

struct EdgeCase {
  // Becomes the end of the test's name through the lambda below the table, so it has to be unique
  // and made of letters and digits.
  const char* name = "";
  std::string raw;
  bool simple = false;  // read without GMime's parser
};

// RawHeaderBlock fills in body_offset, so it has to run before the substr that cuts out the body.
bool IsReadSimply(std::string_view raw) {
  std::size_t body_offset = 0;
  const std::string header = RawHeaderBlock(raw, body_offset);
  return SimpleMessageBody(header, raw.substr(body_offset)).has_value();
}

// What the relay reads, beside GMime's reading of the same bytes.
void ExpectAsGMimeReadsIt(const std::string& raw) {
  const FetchedMail fast = DecodeReceivedMail(raw);
  const FetchedMail gmime = DecodeReceivedMailWithGMime(raw);
  EXPECT_EQ(fast.body, gmime.body) << "[" << raw << "]";
  EXPECT_EQ(fast.header, gmime.header);
  EXPECT_EQ(fast.subject, gmime.subject);
  EXPECT_EQ(fast.sender, gmime.sender);
}

// Closes the header itself. The type goes in as given, so a case can fold the field by passing a
// line break and a tab inside it.
std::string Typed(const std::string& type, const std::string& body) {
  return kHead + "Content-Type: " + type + "\r\n\r\n" + body;
}

// The encoding goes in as given too: DuplicatedEncoding passes a line break and a second field
// within it.
std::string Encoded(const std::string& encoding, const std::string& body,
                    const std::string& type = "text/plain; charset=utf-8") {
  return kHead + "Content-Type: " + type + "\r\nContent-Transfer-Encoding: " + encoding +
         "\r\n\r\n" + body;
}

// The same two lines as JIS with escape sequences and as Shift_JIS. ① and ㈱ are outside JIS X
// 0208, so a strict ISO-2022-JP reading would not bring them through.
const std::string kJis = SjisToJis(Utf8ToSjis("①㈱の会議\r\n二行目"));
const std::string kSjis = Utf8ToSjis("①㈱の会議\r\n二行目");

class SimpleMessageEdgeTest : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(SimpleMessageEdgeTest, ReadsAsGMimeDoes) {
  // Rows marked false are held to it: should the simple reading start to take one of them, this
  // fails even where both readings agree.
  EXPECT_EQ(IsReadSimply(GetParam().raw), GetParam().simple);
  ExpectAsGMimeReadsIt(GetParam().raw);
}

// Many rows come in pairs that mark where the simple reading stops. Base64 "QQ==" is taken and
// "QQ" is not; a line end between groups of four, as in "5pys\n5paH", is taken, but one inside a
// group, as in "5py\r\ns5paH", is not. Texts holding a NUL are built with an explicit length, 21
// bytes in NulInHeader, because a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimpleMessageEdgeTest,
    ::testing::Values(
        EdgeCase{"NoContentType", "From: a@example.jp\r\nSubject: s\r\n\r\nplain\r\ntext\r\n",
                 true},
        EdgeCase{"NoMimeVersion",
                 "From: a@b\r\nContent-Type: text/plain; charset=iso-2022-jp"
                 "\r\n\r\n" +
                     kJis,
                 true},
        EdgeCase{"UndeclaredJis", kHead + "\r\n" + kJis, true},
        EdgeCase{"UndeclaredShiftJis", kHead + "\r\n" + kSjis, true},
        EdgeCase{"UndeclaredEucJp", kHead + "\r\n" + SjisToEuc(kSjis), true},
        EdgeCase{"UndeclaredUtf8", kHead + "\r\n" + SjisToUtf8(kSjis), true},
        EdgeCase{"Iso2022Jp", Typed("text/plain; charset=ISO-2022-JP", kJis), true},
        EdgeCase{"QuotedCharset", Typed("text/plain; charset=\"ISO-2022-JP\"", kJis), true},
        EdgeCase{"LowerCaseCharset", Typed("text/plain; charset=shift_jis", kSjis), true},
        EdgeCase{"UpperCaseNames", Typed("TEXT/PLAIN; CHARSET=EUC-JP", SjisToEuc(kSjis)), true},
        EdgeCase{"UnknownCharset", Typed("text/plain; charset=x-no-such", kSjis), true},
        EdgeCase{"CharsetUsAscii", Typed("text/plain; charset=us-ascii", kSjis), true},
        EdgeCase{"NoCharset", Typed("text/plain", kJis), true},
        EdgeCase{"EmptyCharset", Typed("text/plain; charset=\"\"", kJis), false},
        EdgeCase{"ExtraParameters",
                 Typed("text/plain; format=flowed; delsp=yes; charset=utf-8", "a \r\nb\r\n"), true},
        EdgeCase{"QuotedParameter", Typed("text/plain; name=\"a b;c.txt\"; charset=utf-8", "x\r\n"),
                 true},
        EdgeCase{"BlanksAroundSemicolons", Typed("text/plain ;  charset=utf-8 ", "x\r\n"), true},
        EdgeCase{"FoldedContentType", Typed("text/plain;\r\n\tcharset=ISO-2022-JP", kJis), true},
        EdgeCase{"Html", Typed("text/html; charset=shift_jis", "<p>" + kSjis + "</p>"), true},
        EdgeCase{"Comment", Typed("text/plain; charset=utf-8 (comment)", "x\r\n"), false},
        EdgeCase{"Rfc2231Charset", Typed("text/plain; charset*=utf-8''utf-8", "x\r\n"), false},
        EdgeCase{"Rfc2231Continuation", Typed("text/plain; name*0=a; charset=utf-8", "x\r\n"),
                 false},
        EdgeCase{"EscapedQuote", Typed("text/plain; name=\"a\\\"b\"; charset=utf-8", "x\r\n"),
                 false},
        EdgeCase{"CommentAfterCharset", Typed("text/plain; charset=utf-8(c)", "x\r\n"), false},
        EdgeCase{"CommentAfterType", Typed("text/plain(c); charset=utf-8", "x\r\n"), false},
        EdgeCase{"CharsetInsideEscapedQuotes",
                 Typed("text/plain; a=\"\\\"; charset=euc-jp; b=\"\\\"", SjisToEuc(kSjis)), false},
        EdgeCase{"TwoCharsets", Typed("text/plain; charset=utf-8; charset=euc-jp", "x\r\n"), false},
        EdgeCase{"TrailingSemicolon", Typed("text/plain; charset=utf-8;", "x\r\n"), false},
        EdgeCase{"BlankBeforeEquals", Typed("text/plain; charset =utf-8", "x\r\n"), false},
        EdgeCase{"EncodedWordCharset", Typed("text/plain; charset=\"=?utf-8?q?a?=\"", "x\r\n"),
                 false},
        EdgeCase{"NoSubtype", Typed("text", "x\r\n"), false},
        EdgeCase{"DuplicatedContentType",
                 kHead +
                     "Content-Type: text/plain; charset=utf-8\r\n"
                     "Content-Type: text/plain; charset=iso-2022-jp\r\n\r\n" +
                     kJis,
                 false},
        EdgeCase{"DuplicatedEncoding",
                 Encoded("base64\r\nContent-Transfer-Encoding: 7bit", "5pys5paH\r\n"), false},
        EdgeCase{"Multipart",
                 Typed("multipart/mixed; boundary=b",
                       "--b\r\nContent-Type: text/plain\r\n\r\nx\r\n--b--\r\n"),
                 false},
        EdgeCase{"MultipartWithoutBoundary", Typed("multipart/mixed", "x\r\n"), false},
        EdgeCase{"AttachedMessage", Typed("message/rfc822", "From: b@c\r\n\r\ninner\r\n"), false},
        EdgeCase{"Application", Typed("application/octet-stream", "x\r\n"), false},
        EdgeCase{"Uuencode", Encoded("x-uuencode", "begin 644 a\r\n#86)C\r\n`\r\nend\r\n"), false},
        EdgeCase{"UnknownEncoding", Encoded("x-unknown", "x\r\n"), false},
        EdgeCase{"SevenBit", Encoded("7bit", "x\r\n"), true},
        EdgeCase{"EightBit", Encoded("8bit", SjisToUtf8(kSjis)), true},
        EdgeCase{"Binary", Encoded("binary", std::string("a\0b\r\n", 5)), true},
        EdgeCase{"UpperCaseEncoding", Encoded("BASE64", "5pys5paH\r\n"), true},
        EdgeCase{"QpSoftBreaks", Encoded("quoted-printable", "=E6=9C=\r\n=AC=E6=\n=96=87\r\n"),
                 true},
        EdgeCase{"QpLowerCaseHex", Encoded("Quoted-Printable", "=e6=9c=ac\r\n"), true},
        EdgeCase{"QpEqualsAtEnd", Encoded("quoted-printable", "abc="), true},
        EdgeCase{"QpHalfEscapeAtEnd", Encoded("quoted-printable", "abc=4"), true},
        EdgeCase{"QpEqualsCrAtEnd", Encoded("quoted-printable", "abc=\r"), true},
        EdgeCase{"QpInvalidEscapes", Encoded("quoted-printable", "=G1 =4G ==41 =\r= \r\n=\rx"),
                 true},
        EdgeCase{"QpTrailingBlanks", Encoded("quoted-printable", "a  \r\nb\t\r\n"), true},
        EdgeCase{"QpShiftJis",
                 Encoded("quoted-printable", "=87=40=8E=A9\r\n", "text/plain; charset=shift_jis"),
                 true},
        EdgeCase{"Base64Lines",
                 Encoded("base64", Base64Encode(std::string(100, 'x')).insert(76, "\r\n")), true},
        EdgeCase{"Base64LfLines", Encoded("base64", "5pys\n5paH\n\n"), true},
        EdgeCase{"Base64Padding", Encoded("base64", "QQ==\r\n"), true},
        EdgeCase{"Base64OnePad", Encoded("base64", "QUI=\r\n"), true},
        EdgeCase{"Base64MissingPadding", Encoded("base64", "QQ\r\n"), false},
        EdgeCase{"Base64Whitespace", Encoded("base64", " 5pys 5paH\r\n"), false},
        EdgeCase{"Base64Garbage", Encoded("base64", "5p*ys5paH\r\n"), false},
        EdgeCase{"Base64DataAfterPadding", Encoded("base64", "QQ==QUJD\r\n"), false},
        EdgeCase{"Base64OneCharBeforePadding", Encoded("base64", "QUJDQ=\r\n"), false},
        EdgeCase{"Base64AllPadding", Encoded("base64", "====\r\n"), false},
        EdgeCase{"Base64BrokenGroup", Encoded("base64", "5py\r\ns5paH\r\n"), false},
        EdgeCase{"LfLines", "From: a@b\nSubject: s\n\none\ntwo\n", true},
        EdgeCase{"LoneCrLines", kHead + "\r\none\rtwo\r\rthree", true},
        EdgeCase{"MixedLineEnds", kHead + "\r\na\r\nb\nc\rd\n\re", true},
        EdgeCase{"NoBody", kHead + "\r\n", true}, EdgeCase{"NoBlankLine", kHead, true},
        EdgeCase{"HeaderOnlyWithoutLineEnd", "From: a@b\r\nSubject: s", true},
        EdgeCase{"LoneCrInHeader", "From: a@b\rSubject: s\r\n\r\nbody\r\n", false},
        EdgeCase{"CrCrLfInHeader", "From: a@b\r\r\nSubject: s\r\n\r\nbody\r\n", false},
        EdgeCase{"StartsWithContinuation", " x\r\nFrom: a@b\r\n\r\nbody\r\n", false},
        EdgeCase{"LineWithoutColon", "From: a@b\r\njunk line\r\n\r\nbody\r\n", false},
        EdgeCase{"BlankBeforeColon", "From: a@b\r\nSubject : s\r\n\r\nbody\r\n", false},
        EdgeCase{"MboxFromLine", "From a@b Sat Jan  1 00:00:00 2000\r\nSubject: s\r\n\r\nx\r\n",
                 false},
        EdgeCase{"BlankContinuation", "From: a@b\r\n \r\nSubject: s\r\n\r\nbody\r\n", false},
        EdgeCase{"NulInHeader", std::string("From: a@b\0c\r\n\r\nbody\r\n", 21), false},
        EdgeCase{"NoHeader", "\r\nbody\r\n", false}, EdgeCase{"Empty", "", false},
        EdgeCase{"EightBitHeader",
                 "From: a@b\r\nSubject: " + kSjis.substr(0, 8) + "\r\n\r\n" + kSjis, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A random message near the simple form: header fields and values drawn from plain and odd
// forms, line ends of every kind, bodies of the bytes their encodings react to.
class MessageGenerator {
 public:
  explicit MessageGenerator(unsigned seed) : random_(seed) {}

  std::string Next() {
    // CRLF is listed twice, so it ends the lines of about half the messages, LF and a lone CR
    // those of a quarter each.
    const std::string eol = Pick({"\r\n", "\r\n", "\n", "\r"});
    std::string raw = "From: a@example.jp" + eol + "Subject: s" + eol;
    if (Chance(2)) raw += "MIME-Version: 1.0" + eol;
    // Drawn before the fields are written because both the encoding field and the form of the body
    // depend on it.
    const int encoding = static_cast<int>(random_() % 4);  // none, identity, QP, base64
    if (Chance(4) != 0) raw += "Content-Type: " + Type(eol) + eol;
    if (encoding > 0) raw += "Content-Transfer-Encoding: " + Encoding(encoding) + eol;
    // One message in twenty gets an odd line: a field that may repeat an earlier one, a blank
    // before the colon, no colon at all, or a lone blank.
    if (Chance(20) == 0)
      raw += Pick({"Content-Type: text/plain", "content-transfer-encoding: 7bit", "X-Odd : x",
                   "junk", " "}) +
             eol;
    // One message in twelve lacks the blank line, so its body runs straight on from the header.
    if (Chance(12) != 0) raw += eol;
    return raw + Body(encoding, eol);
  }

 private:
  // A number from 0 to n - 1, not a yes or no: Chance(2) alone holds half the time, Chance(4) != 0
  // three times in four, Chance(20) == 0 once in twenty. n must not be zero.
  std::size_t Chance(std::size_t n) { return random_() % n; }
  std::string Pick(std::initializer_list<const char*> choices) {
    return *(choices.begin() + Chance(choices.size()));
  }
  std::string Type(const std::string& eol) {
    std::string type = Pick({"text/plain", "TEXT/Plain", "text/html", "text/enriched",
                             "application/octet-stream", "multipart/mixed", "message/rfc822"});
    // None to three, each drawn on its own, so one type can carry two charsets that disagree.
    const int parameters = static_cast<int>(Chance(4));
    for (int i = 0; i < parameters; ++i) {
      type += Pick({"; ", ";", " ; ",
                    ";"
                    "\r\n\t"});
      // Only the folding separator ends in a tab. The two characters before that tab give way to
      // the message's own line end, so ";\r\n\t" becomes ";\n\t" in an LF message.
      if (eol != "\r\n" && type.back() == '\t') type.replace(type.size() - 3, 2, eol);
      type += Pick({"charset=ISO-2022-JP", "charset=\"iso-2022-jp\"", "charset=shift_jis",
                    "charset=euc-jp", "charset=utf-8", "charset=us-ascii", "charset=x-bogus",
                    "CHARSET=UTF-8", "charset=\"\"", "format=flowed", "name=\"a b\"",
                    "charset*=utf-8''x", "charset=utf-8 (c)", "charset=utf-8(c)", "boundary=b"});
    }
    return type;
  }
  // Next calls this with 1 to 3 only. For 1 the list also holds two names that are not identity
  // encodings, though the body stays plain bytes.
  std::string Encoding(int encoding) {
    if (encoding == 1) return Pick({"7bit", "8bit", "binary", "8BIT", "x-uuencode", "bogus"});
    if (encoding == 2) return Pick({"quoted-printable", "Quoted-Printable"});
    return Pick({"base64", "Base64"});
  }
  // Draws single bytes, so characters and escape sequences in the alphabet get torn apart, and a
  // byte listed more often turns up more often.
  std::string Bytes(const std::string& alphabet, std::size_t length) {
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) bytes += alphabet[Chance(alphabet.size())];
    return bytes;
  }
  std::string Body(int encoding, const std::string& eol) {
    const std::size_t length = Chance(120);
    // Rich in "=", hex digits and line ends, so whole escapes, broken ones and soft breaks all
    // arise by chance.
    if (encoding == 2) return Bytes("=ABCDEFabcdef0123456789G \t\r\n\x82\xa0xyz", length);
    if (encoding == 3) {
      std::string text = Base64Encode(Bytes(kJis + kSjis + "abc", length));
      // Each step counts the inserted line end as well as the 76 characters. The longest text, 119
      // bytes, encodes to 160 characters; with CRLF the breaks go in at 76 and 154 and leave lines
      // of 76, 76 and 8.
      for (std::size_t at = 76; at < text.size(); at += 76 + eol.size()) text.insert(at, eol);
      // A third of the texts get a stray insertion, which can break a group of four or the
      // padding. The + 1 lets it fall at the very end and keeps Chance from getting zero for an
      // empty text.
      if (Chance(3) == 0) text.insert(Chance(text.size() + 1), Pick({"=", " ", "*", "\r\n", "A"}));
      return text + (Chance(2) ? eol : "");
    }
    if (Chance(2)) return Bytes(kJis + kSjis + SjisToEuc(kSjis) + "\r\n\r\n\n", length);
    static constexpr char kControls[] = "ab \t\r\n\x1b$B(\0\x80\xff";
    // The length is given because the alphabet has a NUL inside, where a plain conversion would
    // stop after 10 of its 13 bytes; the - 1 leaves out the literal's closing NUL.
    return Bytes(std::string(kControls, sizeof kControls - 1), length);
  }

  // Every helper draws from this one state, so the seed fixes the whole run, and adding or
  // reordering a draw changes the messages after it.
  std::mt19937 random_;
};

TEST(SimpleMessageTest, RandomMessagesReadAsGMimeReadsThem) {
  MessageGenerator generator(19);
  int simple = 0;
  constexpr int kMessages = 4000;
  // Stops at the first message that reads differently, so the output shows that one and not a
  // flood of others.
  for (int i = 0; i < kMessages && !HasFailure(); ++i) {
    const std::string raw = generator.Next();
    simple += IsReadSimply(raw) ? 1 : 0;
    ExpectAsGMimeReadsIt(raw);
  }
  // Both readings are exercised.
  EXPECT_GT(simple, kMessages / 5);
  // Of 4000 messages, 801 to 3199 must be simple, so a change to the generator that leaves one
  // reading nearly unused is noticed. After an early stop the lower bound can fail too; the
  // mismatch before it is the cause to look for.
  EXPECT_LT(simple, kMessages * 4 / 5);
}

TEST(QuotedPrintableDecodeTest, ReadsEscapesAndSoftBreaks) {
  // Both "=3D" and "=3d" give "=", while "=" before CRLF or a bare LF vanishes together with the
  // line end and joins b, c and d.
  EXPECT_EQ(QuotedPrintableDecode("a=3Db=3db=\r\nc=\nd"), "a=b=bcd");
  // "=G1" stays because G is no hex digit. In "==41" the first "=" fails to form an escape and
  // takes the second with it, so "41" stays text and does not become "A".
  EXPECT_EQ(QuotedPrintableDecode("=G1==41x"), "=G1==41x");
  EXPECT_EQ(QuotedPrintableDecode("ab="), "ab");
  // An escape cut off by the end is dropped whole, unlike in an encoded header word, where a final
  // "=4" stays.
  EXPECT_EQ(QuotedPrintableDecode("ab=4"), "ab");
  EXPECT_EQ(QuotedPrintableDecode("a \r\n"), "a \r\n");
}

}  // namespace
}  // namespace tovi
