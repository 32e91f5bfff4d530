// Mail to send composed in ISO-2022-JP where that loses nothing, else in UTF-8; read back by
// the decoder as the phone's mailer would.

#include "mailformat/message_compose.h"

#include <gtest/gtest.h>

#include <regex>

#include "mailformat/message_decode.h"
#include "text/code_page.h"

namespace tovi {
namespace {

TEST(ComposeWireMailTest, UsesIso2022JpWhenItLosesNothing) {
  const std::string wire = ComposeWireMail(
      {.to = "phone@example.jp",
       .from = Utf8ToSjis("山田 太郎 <taro@example.jp>"),
       .subject = Utf8ToSjis("会議の件"),
       .body = Utf8ToSjis("明日です\r\n"),
       .header_lines = "X-Mailer: Tovi Version 1.15 \r\nErrors-To: \r\nX-Priority: 1"},
      std::chrono::system_clock::now());
  EXPECT_NE(wire.find("Content-Type: text/plain; charset=iso-2022-jp"), std::string::npos);
  EXPECT_NE(wire.find("\r\n\r\n\x1b$B"), std::string::npos);
  EXPECT_NE(wire.find("Subject: =?ISO-2022-JP?B?"), std::string::npos);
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
  const std::string long_subject(60, 'a');
  const std::string wire = ComposeWireMail(
      {.to = "phone@example.jp",
       .from = "a@example.jp",
       .subject = Utf8ToSjis("①番の件、とても長い件名がここに続きます" + long_subject),
       .body = Utf8ToSjis("①ｶﾀｶﾅ\r\n")},
      std::chrono::system_clock::now());
  EXPECT_NE(wire.find("charset=utf-8"), std::string::npos);
  EXPECT_NE(wire.find("Subject: =?UTF-8?B?"), std::string::npos);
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

TEST(ComposeWireMailTest, DatesAndMessageIdsAreWellFormedAndNeverRepeat) {
  const WireMail mail{.to = "phone@example.jp", .from = "a@example.jp", .body = "x"};
  const auto now = std::chrono::system_clock::now();
  const std::string first = ComposeWireMail(mail, now);
  const std::string second = ComposeWireMail(mail, now);
  const std::regex date(
      "(^|\r\n)Date: (Sun|Mon|Tue|Wed|Thu|Fri|Sat), [0-9]{2} "
      "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} "
      "[0-9]{2}:[0-9]{2}:[0-9]{2} [+-][0-9]{4}\r\n");
  EXPECT_TRUE(std::regex_search(first, date)) << first;
  std::smatch id1, id2;
  const std::regex message_id("\r\nMessage-Id: (<[0-9a-f.]+@example\\.jp>)\r\n");
  ASSERT_TRUE(std::regex_search(first, id1, message_id)) << first;
  ASSERT_TRUE(std::regex_search(second, id2, message_id)) << second;
  EXPECT_NE(id1[1], id2[1]);
  EXPECT_NE(first.find("\r\n\r\nx\r\n"), std::string::npos);  // the body's last line ended
}

}  // namespace
}  // namespace tovi
