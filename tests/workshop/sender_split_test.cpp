// A typed sender name that holds a mail address is offered to be split into name and address.

#include "workshop/sender_split.h"

#include <gtest/gtest.h>

#include "text/code_page.h"
#include "workshop/answering_ui.h"

namespace tovi {
namespace {

// Calls OfferSenderSplit with a UI that answers Yes or No and checks both the parts returned and
// whether the question was put at all. The question depends on an address being in the text; the
// split then depends on the answer.
constexpr const char* kQuestion =
    "入力された文字には【メールアドレス】が含まれています\n差出人とメールアドレスを分離して自動的に"
    "入力しますか？";

TEST(SenderSplit, YesSplitsTheTypedTextAsASenderLineIsSplit) {
  struct Case {
    const char* typed;
    const char* name;
    const char* address;
  };
  // Quotes and outer blanks are dropped, but the comma inside the quotes stays in the name. A bare
  // address fills both parts.
  const Case kCases[] = {
      {"鈴木一郎 <suzuki@example.jp>", "鈴木一郎", "suzuki@example.jp"},
      {"\"Suzuki, Ichiro\" <suzuki@example.jp>", "Suzuki, Ichiro", "suzuki@example.jp"},
      {"suzuki@example.jp", "suzuki@example.jp", "suzuki@example.jp"},
      {"  suzuki@example.jp ", "suzuki@example.jp", "suzuki@example.jp"},
  };
  for (const Case& c : kCases) {
    testing::AnsweringUi ui(Choice::kYes);
    const std::optional<SenderParts> parts = OfferSenderSplit(ui, Utf8ToSjis(c.typed));
    ASSERT_TRUE(parts) << c.typed;
    EXPECT_EQ(SjisToUtf8(parts->name), c.name) << c.typed;
    EXPECT_EQ(SjisToUtf8(parts->address), c.address) << c.typed;
    EXPECT_EQ(ui.questions, std::vector<std::string>{kQuestion});
  }
}

TEST(SenderSplit, NoOrNoAddressLeavesTheInputAlone) {
  testing::AnsweringUi no(Choice::kNo);
  EXPECT_FALSE(OfferSenderSplit(no, "suzuki@example.jp"));
  // Asked and declined, which is a different path from the texts below that raise no question.
  EXPECT_EQ(no.questions.size(), 1u);
  testing::AnsweringUi yes(Choice::kYes);
  EXPECT_FALSE(OfferSenderSplit(yes, Utf8ToSjis("鈴木一郎")));
  EXPECT_FALSE(OfferSenderSplit(yes, ""));
  // A full-width at sign is no address.
  EXPECT_FALSE(OfferSenderSplit(yes, Utf8ToSjis("鈴木＠会社")));
  // Covers all three calls above: with Yes ready, they gave nothing because no address was found.
  EXPECT_TRUE(yes.questions.empty());
}

}  // namespace
}  // namespace tovi
