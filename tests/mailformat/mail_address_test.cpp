// Addresses on both sides: the bare envelope address, the received sender as the relay reads
// it, and the From and To of a mail to send.

#include "mailformat/mail_address.h"

#include <gtest/gtest.h>

#include "mailformat/rfc2047_decode.h"
#include "text/base64.h"
#include "text/code_page.h"
#include "text/jconvert.h"

namespace tovi {
namespace {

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

class AddressTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(AddressTextTest, WritesTheNameSoThatEveryMailerReadsIt) {
  EXPECT_EQ(AddressText(Utf8ToSjis(GetParam().in)), GetParam().out);
}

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
  const std::string name = "とても長い名前の送信者がここに続きます、とても長い名前の送信者です";
  const std::string text = AddressText(Utf8ToSjis(name + " <taro@example.jp>"));
  EXPECT_NE(text.find('\n'), std::string::npos);
  EXPECT_EQ(SjisToUtf8(SenderText(text)), name + " <taro@example.jp>");
}

}  // namespace
}  // namespace tovi
