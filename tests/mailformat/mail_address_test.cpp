// Addresses on both sides: the bare envelope address, the received sender as the relay reads
// it, and the From and To of a mail to send.

#include "mailformat/mail_address.h"

#include <gmime/gmime.h>
#include <gtest/gtest.h>

#include <random>

#include "mailformat/gmime_handles.h"
#include "mailformat/rfc2047_decode.h"
#include "text/base64.h"
#include "text/code_page.h"
#include "text/jconvert.h"

namespace tovi {
namespace {

// The strings are owned because some cases build theirs at run time with Base64Encode; a pointer
// into such a temporary would dangle.
struct TextCase {
  std::string in;
  std::string out;
};

class EnvelopeAddressTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(EnvelopeAddressTest, IsTheBareAddress) {
  EXPECT_EQ(EnvelopeAddress(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Cases, EnvelopeAddressTest,
                         ::testing::Values(TextCase{"Taro <taro@example.jp>", "taro@example.jp"},
                                           TextCase{" taro@example.jp ", "taro@example.jp"},
                                           TextCase{"<  taro@example.jp  >", "taro@example.jp"},
                                           TextCase{"Taro <taro@example.jp", "taro@example.jp"},
                                           TextCase{"", ""}));

class SenderTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(SenderTextTest, IsNameAndAddressInShiftJis) {
  // SenderText answers in Shift_JIS; converting it back lets the expected names stand in the
  // source as UTF-8.
  EXPECT_EQ(SjisToUtf8(SenderText(GetParam().in)), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SenderTextTest,
    ::testing::Values(TextCase{"=?ISO-2022-JP?B?" + Base64Encode(SjisToJis(Utf8ToSjis("山田"))) +
                                   "?= <yamada@example.jp>",
                               "山田 <yamada@example.jp>"},
                      TextCase{"\"Yamada, Taro\" <taro@example.jp>",
                               "Yamada, Taro <taro@example.jp>"},
                      TextCase{"taro@example.jp", "taro@example.jp"},
                      TextCase{"taro@example.jp (Taro)", "Taro <taro@example.jp>"},
                      // No mailbox (a group, nothing): the decoded text as it stands.
                      TextCase{"=?utf-8?q?=E4=BB=B6?=: ;", "件: ;"}, TextCase{"", ""}));

// The sender as GMime's address parser alone reads it, which every From value went through
// before plain addresses were read without it.
std::string GMimeSenderText(const std::string& from_value) {
  // GMime must be initialised before its parser runs, and this helper does not rely on SenderText
  // having done so.
  InitGMime();
  // The parser hands over a new reference, which GRef releases, or null when it finds no address.
  // The address taken from the list below is borrowed and lives only as long as the list.
  GRef<InternetAddressList> list(internet_address_list_parse(nullptr, from_value.c_str()));
  if (list && internet_address_list_length(list.get()) > 0) {
    InternetAddress* address = internet_address_list_get_address(list.get(), 0);
    // Only the first address counts, and only if it is a mailbox. A group has no address of its
    // own, so it falls through to the decoded text at the end.
    if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
      const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
      const char* name = internet_address_get_name(address);
      // Either pointer may be null, and a std::string must not be built from a null pointer.
      const std::string sjis_addr = Utf8ToSjis(addr ? addr : "");
      const std::string sjis_name = Utf8ToSjis(name ? name : "");
      const std::string sender = sjis_name.empty() ? sjis_addr : sjis_name + " <" + sjis_addr + ">";
      if (!sender.empty()) return sender;
    }
  }
  return DecodeHeaderWords(from_value);
}

TEST(SenderTextTest, ReadsWhatGMimeReadsInAddressLikeValues) {
  std::vector<std::string> values = {
      "a@b",     "a.b@c.d", ".a@b",    "a.@b",        "a..b@c",         "a@b.",
      "a@.b",    "a@b..c",  "@b",      "a@",          "a@b@c",          "A.B@EXAMPLE.JP",
      "a+b@c",   "a@b-c.d", "a@-b",    "a@[1.2.3.4]", "xn--a@xn--b.jp", "a!#$%&'*/=?^_`{|}~-@b",
      "a@b ",    " a@b",    "a b@c",   "\"a\"@b",     "a@b,c@d",        "a@b;",
      "a@b (c)", "a\t@b",   "a@b\r\n", "a@b\r\n c",   "=?x?q?a?=@b",    "a@b=?x?q?a?="};
  std::mt19937 random(2449);
  const std::string alphabet = "ab.@-_+=?!#\"()<>,;: \t[]\\%'/";
  for (int i = 0; i < 3000; ++i) {
    std::string value;
    const int length = 1 + static_cast<int>(random() % 12);
    for (int k = 0; k < length; ++k) value += alphabet[random() % alphabet.size()];
    values.push_back(value);
  }
  // The expected text is whatever GMime makes of the value, malformed ones included, so a new
  // value needs no answer written beside it. This loop does not stop at the first failure and so
  // shows each value that differs.
  for (const std::string& value : values) {
    EXPECT_EQ(SenderText(value), GMimeSenderText(value)) << "[" << value << "]";
  }
}

TEST(SenderTextTest, ReadsWhatGMimeReadsInNamedAddresses) {
  std::vector<std::string> values = {"Taro <taro@example.jp>",
                                     "Taro Yamada <taro@example.jp>",
                                     "\"Yamada, Taro\" <t@e.jp>",
                                     "\"Taro\" <t@e.jp>",
                                     "\"\" <t@e.jp>",
                                     "\" \" <t@e.jp>",
                                     "\"a  b\" <t@e.jp>",
                                     "a  b <t@e.jp>",
                                     "a\tb <t@e.jp>",
                                     "T. Yamada <t@e.jp>",
                                     "a=?b <t@e.jp>",
                                     "=?utf-8?q?a?= <t@e.jp>",
                                     "\"=?utf-8?q?a?=\" <t@e.jp>",
                                     "a?b=c <t@e.jp>",
                                     "\"a\\\"b\" <t@e.jp>",
                                     "\"a <b\" <t@e.jp>",
                                     "a <t@e.jp> ",
                                     "a <t@e.jp>, b <u@e.jp>",
                                     "a <t@e.jp> (c)",
                                     "a<t@e.jp>",
                                     "a  <t@e.jp>",
                                     "a <t.@e.jp>",
                                     "a <@e.jp>",
                                     "a <t@e.jp",
                                     "\"a\" b <t@e.jp>",
                                     "a \"b\" <t@e.jp>",
                                     "!#$%&'*+-/^_`{|}~ <t@e.jp>",
                                     "a\t <t@e.jp>",
                                     "\ta <t@e.jp>",
                                     ". <t@e.jp>",
                                     "a. <t@e.jp>",
                                     ".a <t@e.jp>",
                                     "a..b <t@e.jp>",
                                     "a . b <t@e.jp>",
                                     "a b  <t@e.jp>",
                                     "\"a \" <t@e.jp>",
                                     "\"a\tb\" <t@e.jp>",
                                     "\"a\t\" <t@e.jp>",
                                     "\"(a) [b] <c> d;e:f@g\" <t@e.jp>"};
  std::mt19937 random(2822);
  // Quotes, backslashes and brackets are in the alphabet, so a name put in quotes below may close
  // them early or escape the closing one.
  const std::string name_alphabet = "aZ0 .,\"'()<>@;:!#=?\\_-\t";
  const std::string address_alphabet = "az09.@-+_";
  for (int i = 0; i < 3000; ++i) {
    std::string name;
    for (std::size_t k = 1 + random() % 10; k > 0; --k) {
      name += name_alphabet[random() % name_alphabet.size()];
    }
    if (random() % 2 == 0) name = "\"" + name + "\"";
    std::string address = "taro@example.jp";
    // Two in three values keep a good address, so that the name alone decides how they are read.
    // The others get 3 to 10 random characters, with or without an `@`.
    if (random() % 3 == 0) {
      address.clear();
      for (std::size_t k = 3 + random() % 8; k > 0; --k) {
        address += address_alphabet[random() % address_alphabet.size()];
      }
    }
    values.push_back(name + " <" + address + ">");
  }
  for (const std::string& value : values) {
    EXPECT_EQ(SenderText(value), GMimeSenderText(value)) << "[" << value << "]";
  }
}

// Random display names of encoded words: text of JIS X 0208, NEC and ASCII characters (and
// the ones iconv's tables map apart, such as the wave dash), in ISO-2022-JP or UTF-8, B or Q,
// cut into words anywhere, now and then spoilt.
class EncodedNameGenerator {
 public:
  // Each choice draws from the one generator, so the seed fixes the whole run of names, and adding
  // or removing a draw changes the names after it.
  explicit EncodedNameGenerator(unsigned seed) : random_(seed) {}

  std::string Next() {
    const bool jis = Chance(2) == 0;
    std::string bytes = Text();
    if (jis) bytes = SjisToJis(Utf8ToSjis(bytes));
    // Entries that stand twice are picked twice as often. `UTF-8*ja` carries a language tag after
    // the charset, as RFC 2231 allows.
    std::string charset =
        jis ? Pick({"ISO-2022-JP", "ISO-2022-JP", "iso-2022-jp", "ISO-2022-JP-2", "csISO2022JP"})
            : Pick({"UTF-8", "UTF-8", "utf-8", "utf8", "UTF-8*ja"});
    if (Chance(8) == 0) {
      charset = Pick({"Shift_JIS", "EUC-JP", "x-bogus"});
      bytes = charset == "EUC-JP" ? SjisToEuc(Utf8ToSjis(bytes)) : Utf8ToSjis(bytes);
    }
    std::string name;
    // `start == 0` lets the body run once even for empty bytes, which gives one encoded word
    // without content.
    for (std::size_t start = 0; start < bytes.size() || start == 0;) {
      const std::size_t left = bytes.size() - std::min(start, bytes.size());
      // The test for 0 must come first, since Chance(0) would divide by zero. Otherwise half the
      // words take all that is left and the others 1 to `left` bytes. The cut ignores characters:
      // a UTF-8 kanji of 3 bytes can leave one byte in this word and two in the next.
      const std::size_t cut = left == 0 || Chance(2) == 0 ? left : 1 + Chance(left);
      // Blanks between two encoded words are not part of the text, but an `x` is, and with nothing
      // between them the words touch.
      if (!name.empty()) name += Pick({" ", " ", " ", "  ", "\t", " \t", "", "x"});
      // One word in twelve may carry another charset label while its bytes stay as they are, so
      // neighbouring words can disagree.
      name += Word(Chance(12) == 0 ? Pick({"UTF-8", "ISO-2022-JP"}) : charset,
                   bytes.substr(start, cut));
      start += cut;
      // Without this, empty bytes would leave `start` at 0 and the loop would never end.
      if (cut == 0) break;
    }
    return Spoilt(name) + " <taro@example.jp>";
  }

 private:
  // Gives 0 to n - 1, so n must not be 0. `Chance(n) == 0` holds about once in n, while a bare
  // `Chance(3)` as a condition holds twice in three.
  std::size_t Chance(std::size_t n) { return random_() % n; }
  std::string Pick(std::initializer_list<const char*> choices) {
    return *(choices.begin() + Chance(choices.size()));
  }
  std::string Text() {
    // Mostly what names hold, now and then what the parser treats apart.
    static const std::vector<std::string> kPieces = {
        "山", "田", "太郎", "ア", "a", "B", "高", "髙", "～", "−", "‖", "￢", "¢", " ", "①", "㈱"};
    // Characters with a meaning in encoded words or address lists, and control characters; ESC
    // also begins the escape sequences of ISO-2022-JP.
    static const std::vector<std::string> kOdd = {"_",    "=",  "?",    "\"",  ",",
                                                  "\x7f", "\t", "\r\n", "\x1b"};
    std::string text;
    for (std::size_t k = 1 + Chance(6); k > 0; --k) {
      text += Chance(10) == 0 ? kOdd[Chance(kOdd.size())] : kPieces[Chance(kPieces.size())];
    }
    return text;
  }
  std::string Word(const std::string& charset, const std::string& bytes) {
    if (Chance(2) == 0)
      return "=?" + charset + "?" + Pick({"B", "b"}) + "?" + Base64Encode(bytes) + "?=";
    std::string text;
    for (const char c : bytes) {
      // Where char is signed, a byte such as 0xE5 would be negative and index before the start of
      // kHex.
      const auto byte = static_cast<unsigned char>(c);
      // In Q encoding `_` stands for a space. A space not written so falls through to `=20`, and a
      // real underscore always becomes `=5F`.
      if (c == ' ' && Chance(2) == 0) {
        text += '_';
      } else if (byte > 0x20 && byte < 0x7F && c != '=' && c != '?' && c != '_' && Chance(3)) {
        text += c;
      } else {
        static constexpr char kHex[] = "0123456789ABCDEF";
        text += '=';
        // The high half comes first: 0xE5 gives 14 and 5, written `=E5`.
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
      }
    }
    return "=?" + charset + "?" + Pick({"Q", "q"}) + "?" + text + "?=";
  }
  std::string Spoilt(std::string name) {
    if (Chance(6) != 0) return name;
    // The + 1 allows a place after the last character; insert throws for anything beyond that.
    const std::size_t at = Chance(name.size() + 1);
    return name.insert(at, Pick({"=", "?", " ", "*", "\"", "=4", "A", "\r\n "}));
  }

  std::mt19937 random_;
};

TEST(SenderTextTest, ReadsWhatGMimeReadsInEncodedNames) {
  EncodedNameGenerator generator(2047);
  for (int i = 0; i < 6000 && !HasFailure(); ++i) {
    const std::string value = generator.Next();
    EXPECT_EQ(SenderText(value), GMimeSenderText(value)) << "[" << value << "]";
  }
}

class AddressTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(AddressTextTest, WritesTheNameSoThatEveryMailerReadsIt) {
  // The result needs no conversion back, as the expected texts are plain ASCII, with kanji inside
  // an encoded word.
  EXPECT_EQ(AddressText(Utf8ToSjis(GetParam().in)), GetParam().out);
}

// Quotes are written only where the name needs them: dropped around Taro, added for a comma or a
// full stop. The encoded name is one word with its space inside, between a return to ASCII and a
// new switch to kanji.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddressTextTest,
    ::testing::Values(
        TextCase{"taro@example.jp", "taro@example.jp"},
        TextCase{"Taro <taro@example.jp>", "Taro <taro@example.jp>"},
        TextCase{"\"Taro\" <taro@example.jp>", "Taro <taro@example.jp>"},
        TextCase{"Yamada, Taro <taro@example.jp>", "\"Yamada, Taro\" <taro@example.jp>"},
        TextCase{"T. Yamada <taro@example.jp>", "\"T. Yamada\" <taro@example.jp>"},
        TextCase{"山田 太郎 <taro@example.jp>",
                 "=?ISO-2022-JP?B?" + Base64Encode("\x1b$B;3ED\x1b(B \x1b$BB@O:\x1b(B") +
                     "?= <taro@example.jp>"},
        TextCase{" <taro@example.jp>", "taro@example.jp"}));

TEST(AddressTextTest, ALongNameIsFoldedAndReadsBack) {
  // The name has 33 characters, 66 bytes in ISO-2022-JP and 72 with one pair of escapes, which
  // makes 96 in Base64. RFC 2047 allows an encoded word 75 characters, so the name has to be
  // split.
  const std::string name = "とても長い名前の送信者がここに続きます、とても長い名前の送信者です";
  const std::string text = AddressText(Utf8ToSjis(name + " <taro@example.jp>"));
  EXPECT_NE(text.find('\n'), std::string::npos);
  // The fold between the words must vanish again on reading; a blank left at the join would make
  // the names differ.
  EXPECT_EQ(SjisToUtf8(SenderText(text)), name + " <taro@example.jp>");
}

}  // namespace
}  // namespace tovi
