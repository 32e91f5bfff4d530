// The workshop's phone preview: the built-in filter, then a split with room for 50 pieces
// whatever 最大分割数 says, which stays as the user set it and never disturbs the relay's
// own pieces.

#include "workshop/phone_preview.h"

#include <gtest/gtest.h>

#include "settings/splitter_settings.h"
#include "support/folder_fixture.h"

namespace tovi {
namespace {

// No run of equal characters, so the repeat steps leave it alone.
std::string Digits(std::size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += static_cast<char>('0' + text.size() % 10);
  return text;
}

class PhonePreviewTest : public ::testing::Test, public testing::FolderFixture {
 protected:
  PhonePreviewTest() : monitor(ui, loop), store(ui, secrets, monitor) {
    store.SetText("最大文字数", "11");  // 10 bytes a piece
    store.SetText("最大分割数", "3");
    store.SetBool("詳細情報を記録したメールを追加して送信する", false);
  }

  PhonePreview Preview(std::string_view text) {
    return PreviewForPhone(text, store, current, monitor, ui);
  }

  MonitorLog monitor;
  SettingsStore store;
  CurrentItem current;
};

TEST_F(PhonePreviewTest, SplitsIntoUpToFiftyPiecesAndLeavesTheLimitAsItWas) {
  struct Case {
    std::size_t bytes;
    int pieces;
  };
  const Case kCases[] = {{0, 0}, {10, 1}, {25, 3}, {31, 4}, {490, 49}, {500, 50}, {2000, 50}};
  for (const Case& c : kCases) {
    const PhonePreview preview = Preview(Digits(c.bytes));
    EXPECT_EQ(preview.pieces, c.pieces) << c.bytes;
    EXPECT_EQ(preview.length, c.bytes);
    EXPECT_EQ(preview.text, Digits(c.bytes));
    EXPECT_EQ(store.GetText("最大分割数"), "3") << c.bytes;
  }
}

TEST_F(PhonePreviewTest, TheRelaysPiecesAndLimitSurviveAPreviewAndItsFallbackBox) {
  Splitter relay(store, current, monitor, ui);
  relay.SplitText(Digits(25));
  ASSERT_EQ(relay.PieceCount(), 3);
  const std::string third = relay.piece(3);
  // A size that leaves no room falls back to 10 with its box; the preview goes on.
  store.SetText("最大文字数", "2");
  EXPECT_EQ(Preview(Digits(100)).pieces, 12);
  EXPECT_TRUE(Logged("この設定では分割文字数が1文字以下になります。"));
  EXPECT_EQ(store.GetText("最大分割数"), "3");
  EXPECT_EQ(relay.PieceCount(), 3);
  EXPECT_EQ(relay.piece(3), third);
  // The relay's next split still stops at its own limit.
  relay.SplitText(Digits(100));
  EXPECT_EQ(relay.PieceCount(), 3);
  EXPECT_TRUE(relay.CutFlag());
}

TEST_F(PhonePreviewTest, RunsTheBuiltInFilterUnderTheSwitchesTheRunLeft) {
  store.SetBool("汎用全角半角変換", true);
  const std::string wide = Sjis("ＡＢＣ１２３");
  PhonePreview preview = Preview(wide);
  EXPECT_EQ(preview.text, "ABC123");
  EXPECT_EQ(preview.length, 6u);
  EXPECT_EQ(preview.pieces, 1);
  // DisableMailFilter of the last run: this text passes unchanged, and the skip is used up.
  current.switches.mail_filter_flag = false;
  preview = Preview(wide);
  EXPECT_EQ(preview.text, wide);
  EXPECT_EQ(preview.length, 12u);
  EXPECT_TRUE(current.switches.mail_filter_flag);
  EXPECT_EQ(Preview(wide).text, "ABC123");
}

}  // namespace
}  // namespace tovi
