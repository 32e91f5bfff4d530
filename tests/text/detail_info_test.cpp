/*
 * Checks how details of a mail or web page are attached to its text, either as an inline prefix or
 * as a piece of its own among the numbered Pieces. AddInlineDetail returns the prefixed text and
 * shortens the subject and sender it is given; AddDetailInfo writes the extra piece into Pieces
 * and returns the resulting number of pieces. The remaining tests cover the numbered relay
 * address, the carrier size table and the outcome of the numbering dialog.
 */
#include "text/detail_info.h"

#include <gtest/gtest.h>

#include "text/code_page.h"
#include "text/sjis_literal.h"

namespace tovi {
namespace {

TEST(InlineDetailTest, PrefixesSenderSubjectAndAttachmentsAndShortensTheMail) {
  std::string subject = Sjis("会議の議事録について");  // 20 bytes
  std::string sender = Sjis("山田");
  InlineDetailOptions options{
      .attachments = true, .title = true, .title_limit = 9, .sender = true, .sender_limit = 10};
  // Attachment names lose surrounding spaces and line breaks and are then joined with CR LF.
  std::string text = AddInlineDetail("body", subject, sender, {" a.txt", "b.pdf\r\n"}, options);
  EXPECT_EQ(SjisToUtf8(text),
            "【送信者:山田】【件名:会議の議】【添付ファイル:a.txt\r\nb.pdf】body");
  EXPECT_EQ(subject, Sjis("会議の議"));  // 9 bytes would split a character: 8
  EXPECT_EQ(sender, Sjis("山田"));
  // Each part behind its own setting; the shortening happens regardless.
  std::string long_sender = "0123456789ab";
  std::string short_subject = "s";
  // The default options add no part, yet the 12-byte sender is still cut in place to 10.
  EXPECT_EQ(AddInlineDetail("body", short_subject, long_sender, {}, InlineDetailOptions{}), "body");
  EXPECT_EQ(long_sender, "0123456789");
  // Text that is not a number falls back to a limit of 10.
  EXPECT_EQ(DetailLimitFromText("x"), 10);
}

TEST(DetailPieceTest, MailPieceFirstWithScriptsAndCut) {
  const std::vector<std::string> attachments = {"a.txt"};
  const std::vector<std::string> scripts = {Sjis("広告カット")};
  const std::string subject = Sjis("件名");
  const std::string name = Sjis("山田");
  DetailSource source{subject, name, "y@example.jp", &attachments, "", "", &scripts};
  Pieces pieces;
  // Slot 1 stays free because the detail piece goes there by default. Three text pieces plus the
  // detail make the 4 that is returned and printed as "4分割".
  pieces.set_piece(2, "one");
  pieces.set_piece(3, "two");
  pieces.set_piece(4, "three");
  pieces.set_cut_flag(true);
  EXPECT_EQ(AddDetailInfo(source, DetailPieceOptions{}, pieces), 4);
  EXPECT_EQ(
      SjisToUtf8(pieces.piece(1)),
      "\n【タイトル】\r\n件名\r\n【送信者】\r\n山田 <y@example.jp>\r\n【添付ファイル】\na.txt\n"
      "【4分割】\r\nこれ以降はカットされました\r\n【適用KPX】\n広告カット\n");
}

TEST(DetailPieceTest, WebPieceLastWithAShortenedAddress) {
  // The address is 19 + 40 = 59 characters long. A limit of 20 keeps the first 19 and one "p",
  // followed by the mark for the omitted rest.
  const std::string url = "http://example.com/" + std::string(40, 'p');
  const std::string title = Sjis("ページ");
  // A null attachment list leaves its section out, whereas a null script list is still shown, as
  // "なし".
  DetailSource source{"", "", "", nullptr, url, title, nullptr};
  DetailPieceOptions options{.first = false,
                             .limit_url = true,
                             .url_limit = 20,
                             .tovi_address = "tovi@example.jp",
                             .list_scripts = true};
  Pieces pieces;
  pieces.set_piece(1, "text");
  EXPECT_EQ(AddDetailInfo(source, options, pieces), 2);
  EXPECT_EQ(SjisToUtf8(pieces.piece(2)),
            "\n【タイトル】\nページ\n【コマンド受付】\ntovi@example.jp\n【URL】\n"
            "http://example.com/p...（省略）\n【2分割】\r\n【適用KPX】\n　なし");
}

TEST(DetailPieceTest, EmptyTextStillCountsTheDetailPiece) {
  DetailSource source{"s", "n", "a@b", nullptr, "", "", nullptr};
  Pieces pieces;
  EXPECT_EQ(AddDetailInfo(source, DetailPieceOptions{.list_scripts = false}, pieces), 1);
  EXPECT_EQ(pieces.PieceCount(), 1);
  EXPECT_NE(SjisToUtf8(pieces.piece(1)).find("【1分割】"), std::string::npos);
  // With the extra piece last and every slot taken there is no room for it.
  for (int k = 1; k <= kPieceSlots; ++k) pieces.set_piece(k, "x");
  // The count stays at 50 and the last slot keeps its text; the detail is dropped instead of
  // overwriting it.
  EXPECT_EQ(AddDetailInfo(source, DetailPieceOptions{.first = false}, pieces), 50);
  EXPECT_EQ(pieces.piece(50), "x");
}

TEST(NumberedAddressTest, NumbersTheSenderIntoTheDomain) {
  NumberingOptions options{.enabled = true, .domain = "my.example", .limit_account = false};
  // The account is the number, a dot and the sender's address without "@". The limit covers all of
  // that: "1.abc" cut to 3 is "1.a", cut to 2 it is "1." and loses the trailing dot, and 0 means
  // no limit. remove_dots spares the dot behind the number.
  struct Case {
    int n;
    const char* sender;
    const char* forced;
    NumberingOptions options;
    const char* relay_from;
  } cases[] = {
      {2, "taro.y@mail.example.jp", "", options, "2.taro.ymail.example.jp@my.example"},
      {2, "Taro <taro.y@mail.example.jp>", "", options, "2.taro.ymail.example.jp@my.example"},
      {1, "ab@c", "", {.enabled = true, .domain = "d", .account_limit = 3}, "1.a@d"},
      {1, "ab@c", "", {.enabled = true, .domain = "d", .account_limit = 2}, "1@d"},
      {1, "ab@c", "", {.enabled = true, .domain = "d", .account_limit = 0}, "1.abc@d"},
      {1, "a.b@c.d", "", {.enabled = true, .domain = "d", .remove_dots = true}, "1.abcd@d"},
      {3, "a@b", "", {.enabled = true, .domain = "d", .start_at_zero = true}, "2.ab@d"},
      {3, "a@b", "fwd", {.enabled = true, .domain = "d"}, "3.fwd@d"},
      {3, "a@b", "fwd", {.enabled = true, .domain = "d", .use_forced_address = false}, "3.ab@d"},
      {3, "a@b", "", {.enabled = false, .domain = "d"}, "a@b"},
  };
  for (const Case& c : cases) {
    NumberedAddressResult result = NumberedAddress(c.n, c.sender, c.forced, c.options);
    EXPECT_EQ(result.relay_from, c.relay_from) << c.sender;
    EXPECT_FALSE(result.missing_domain);
  }
  // Without a domain no address can be built, so the sender is returned unchanged and the flag
  // reports why.
  NumberedAddressResult no_domain = NumberedAddress(1, "a@b", "", {.enabled = true});
  EXPECT_EQ(no_domain.relay_from, "a@b");
  EXPECT_TRUE(no_domain.missing_domain);
}

TEST(CarrierTableTest, SizesByCarrier) {
  EXPECT_EQ(CarrierMaxChars("J-PHONE"), 384);
  EXPECT_EQ(CarrierMaxChars("H''"), 4840);
  EXPECT_EQ(CarrierMaxChars(Sjis("その他")), 100);
  // An unknown name gives no value; it does not fall back to the 100 of "その他".
  EXPECT_EQ(CarrierMaxChars("Unknown"), std::nullopt);
  EXPECT_EQ(CarrierNames().size(), 8u);
}

TEST(NumberingDialogTest, NumberingFollowsTheDomain) {
  // A domain switches numbering on even when the second argument is false. Without one it is off,
  // and the message appears only if the second argument was true.
  EXPECT_TRUE(CloseNumberingDialog("my.example", false).numbering_on);
  NumberingDialogOutcome refused = CloseNumberingDialog("", true);
  EXPECT_FALSE(refused.numbering_on);
  EXPECT_TRUE(refused.show_message);
  EXPECT_FALSE(CloseNumberingDialog("", false).numbering_on);
  EXPECT_FALSE(CloseNumberingDialog("", false).show_message);
}

}  // namespace
}  // namespace tovi
