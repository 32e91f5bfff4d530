/*
 * These tests check how stored settings steer the splitting of a mail and the numbered sender
 * address. The fixture puts one mail in the current item, each test switches options in the store,
 * and the splitter picks them up at its next call without being rebuilt. Results show up in the
 * pieces, in the current mail, which some calls change, and in the messages logged. The last tests
 * cover the free functions behind the carrier choice and the numbering dialog, which work on the
 * store without the splitter.
 */
#include "settings/splitter_settings.h"

#include <gtest/gtest.h>

#include "support/folder_fixture.h"

namespace tovi {
namespace {

// The splitter is declared last because it is constructed from the store, the current item and the
// monitor above it. Limits of 351 characters and 10 pieces are the starting point, and single
// tests override them.
class SplitterSettingsTest : public ::testing::Test, public testing::FolderFixture {
 protected:
  SplitterSettingsTest()
      : monitor(ui, loop), store(ui, secrets, monitor), splitter(store, current, monitor, ui) {
    current.mail.sender_address = "taro@example.jp";  // 15 bytes
    current.mail.sender_name = Sjis("太郎");
    current.mail.subject = Sjis("お知らせ");
    store.SetText("最大文字数", "351");
    store.SetText("最大分割数", "10");
  }

  MonitorLog monitor;
  SettingsStore store;
  CurrentItem current;
  Splitter splitter;
};

TEST_F(SplitterSettingsTest, PieceSizeFollowsTheJPhoneOptionAndFallsBackWithItsMessage) {
  EXPECT_EQ(splitter.PieceSize(), 351);
  store.SetBool("J-PHONE用に最適化", true);
  store.SetBool("通し番号", true);
  // The 15 bytes of the sender's address and 5 more come off the limit, which leaves 331.
  EXPECT_EQ(splitter.PieceSize(), 351 - 15 - 5);
  store.SetText("最大文字数", "10");
  // With a limit of 10 the same deduction gives 10 - 15 - 5 = -10. No piece can have that size, so
  // the limit is used undiminished and a message is logged.
  EXPECT_EQ(splitter.PieceSize(), 10);
  EXPECT_TRUE(Logged("この設定では分割文字数が1文字以下になります。"));
}

// A limit of 11 gives pieces of 10 here, so 25 letters make 10 + 10 + 5, three pieces. The detail
// piece takes slot 1 and moves the text to slot 2, and the total it announces is 4 because it
// counts itself.
TEST_F(SplitterSettingsTest, ExtraPieceFirstCountsEveryMail) {
  store.SetBool("詳細情報を記録したメールを追加して送信する", true);
  store.SetBool("メールの先頭に追加", true);
  store.SetBool("適用したスクリプト名を記入する", true);
  store.SetText("最大文字数", "11");
  splitter.SplitText(std::string(25, 'x'));
  splitter.AddDetailInfo({});
  ASSERT_EQ(splitter.PieceCount(), 4);
  EXPECT_EQ(splitter.piece(2), std::string(10, 'x'));
  EXPECT_NE(SjisToUtf8(splitter.piece(1)).find("【4分割】\r\n【適用KPX】\n　なし"),
            std::string::npos);
  EXPECT_NE(SjisToUtf8(splitter.piece(1)).find("太郎 <taro@example.jp>"), std::string::npos);
  // Without the detail flag the text starts in slot 1 and no detail piece is written.
  current.switches.detail_flag = false;
  // Splitting again replaces the earlier pieces, so the count drops from 4 to 3.
  splitter.SplitText(std::string(25, 'x'));
  EXPECT_EQ(splitter.PieceCount(), 3);
  EXPECT_EQ(splitter.piece(1), std::string(10, 'x'));
}

TEST_F(SplitterSettingsTest, InlineDetailShortensTheCurrentMail) {
  EXPECT_FALSE(splitter.WantsInlineDetail());
  store.SetBool("詳細情報はメール本文に含ませて送信する", true);
  EXPECT_TRUE(splitter.WantsInlineDetail());  // メール詳細情報を付け加える starts on
  current.web_url = "http://example.jp/";
  // A web address in the current item turns the inline detail off even though its option is on.
  EXPECT_FALSE(splitter.WantsInlineDetail());
  current.web_url.clear();
  store.SetBool("タイトル入れ", true);
  // The limit counts bytes: 4 of them hold two Shift_JIS characters, so お知らせ is cut to お知. The cut
  // also changes the subject of the current mail, not just the inserted line.
  store.SetText("タイトル入れ文字制限", "4");
  EXPECT_EQ(SjisToUtf8(splitter.AddInlineDetail("body")), "【件名:お知】body");
  EXPECT_EQ(current.mail.subject, Sjis("お知"));
}

TEST_F(SplitterSettingsTest, NumberedAddressAndItsMissingDomain) {
  store.SetBool("送信Noを送信者のメールアドレスに割り込ませる", true);
  splitter.NumberedAddress(2);
  // Without a domain the sender's own address is used unchanged, and the monitor gets a notice.
  EXPECT_EQ(current.mail.relay_from, "taro@example.jp");
  EXPECT_TRUE(testing::MonitorHas(
      monitor, "ドメイン名が指定されていませんのでメールアドレスは変更できません"));
  EXPECT_EQ(monitor.rows().back().content, Sjis("ドメイン未記入"));
  store.SetText("ドメイン名", "my.example");
  // The limit of 6 includes the number and its dot, so "2.taro" just fits.
  store.SetInt("メールアカウント名の制限文字数", 6);
  splitter.NumberedAddress(2);
  EXPECT_EQ(current.mail.relay_from, "2.taro@my.example");
}

// Choosing a carrier writes its size limit and name, and shows or hides the J-PHONE options.
// Closing the dialog without a domain switches the numbered address off again, because it could
// not be built.
TEST_F(SplitterSettingsTest, CarrierAndNumberingDialog) {
  SelectCarrier(store, "AU");
  EXPECT_EQ(store.GetText("最大文字数"), "1840");
  EXPECT_EQ(store.GetText("携帯電話の会社"), "AU");
  EXPECT_FALSE(store.GetBool("J-PHONE用の設定を表示する"));
  SelectCarrier(store, "J-PHONE");
  EXPECT_TRUE(store.GetBool("J-PHONE用の設定を表示する"));
  const std::string jphone_size = store.GetText("最大文字数");
  SelectCarrier(store, "nobody");  // an unknown carrier changes nothing
  EXPECT_EQ(store.GetText("最大文字数"), jphone_size);
  EXPECT_TRUE(store.GetBool("J-PHONE用の設定を表示する"));

  store.SetBool("送信Noを送信者のメールアドレスに割り込ませる", true);
  CloseNumberingDialog(store, ui);
  EXPECT_FALSE(store.GetBool("送信Noを送信者のメールアドレスに割り込ませる"));
  EXPECT_TRUE(Logged("ドメイン名を指定する必要があります"));
  store.SetText("ドメイン名", "my.example");
  CloseNumberingDialog(store, ui);
  EXPECT_TRUE(store.GetBool("送信Noを送信者のメールアドレスに割り込ませる"));
}

TEST_F(SplitterSettingsTest, NumberingExampleFollowsTheDialogsSettings) {
  // Before a domain is given the example shows where it will go.
  EXPECT_NE(NumberingExampleText(store).find(Sjis("1通目: 1.infoshop.example.com@(ドメイン名)")),
            std::string::npos);
  store.SetText("ドメイン名", "my.example");
  store.SetBool("送信開始番号0", true);
  store.SetBool("メールアカウント部のドット削除", true);
  // The limit of 8 includes the prefix: taro.yamada loses its dot, and "0." leaves room for six
  // letters, giving 0.taroya. With the start at 0, the first mail has the number 0 and the second
  // 1.
  store.SetInt("メールアカウント名の制限文字数", 8);
  const std::string example = NumberingExampleText(store);
  EXPECT_NE(example.find(Sjis("送信者: taro.yamada@example.co.jp")), std::string::npos);
  EXPECT_NE(example.find(Sjis("1通目: 0.taroya@my.example")), std::string::npos);
  EXPECT_NE(example.find(Sjis("2通目: 1.taroya@my.example")), std::string::npos);
}

}  // namespace
}  // namespace tovi
