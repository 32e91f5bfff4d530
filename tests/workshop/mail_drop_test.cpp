// A text dropped from a mail program: when it is read as a mail, what fills the debug inputs
// and the sample text, and the notice.

#include "workshop/mail_drop.h"

#include <gtest/gtest.h>

#include "text/code_page.h"
#include "workshop/answering_ui.h"

namespace tovi {
namespace {

// Feeds whole texts to ReadDroppedMail and compares what it finds with a table. The table is
// written in UTF-8, so each text is turned into Shift_JIS on the way in and each field found is
// turned back before the comparison. A field that is not found must be an empty optional, which
// differs from an empty string. The notice is tested apart from the reading, with a UI that
// records its messages.
struct Expected {
  bool is_mail = false;
  const char* name = nullptr;  // nullptr: not found
  const char* address = nullptr;
  const char* subject = nullptr;
  const char* source = nullptr;
};

// The ASSERT keeps an empty optional from being dereferenced. It returns from this helper only, so
// the other fields of the same case are still checked.
void ExpectField(const std::optional<std::string>& field, const char* utf8, const char* what,
                 const char* name) {
  if (!utf8) {
    EXPECT_FALSE(field) << name << " " << what;
  } else {
    ASSERT_TRUE(field) << name << " " << what;
    EXPECT_EQ(SjisToUtf8(*field), utf8) << name << " " << what;
  }
}

TEST(MailDrop, ReadsTheSenderAndSubjectLinesOfAMailProgramsText) {
  struct Case {
    const char* name;
    const char* text;
    Expected expected;
  };
  const Case kCases[] = {
      {"quoted name, CR LF",
       "送信者: \"鈴木一郎\" <suzuki@example.jp>\r\n宛先: taro@example.jp\r\n件名 : 会議の件\r\n"
       "日付: 2026/12/20 10:00\r\n山田様\r\n\r\n本日の会議は15時からです。\r\n",
       {true, "鈴木一郎", "suzuki@example.jp", "会議の件",
        "山田様\n\n本日の会議は15時からです。\n"}},
      {"name without quotes, LF",
       "送信者: Ichiro Suzuki <suzuki@example.jp>\n宛先: taro\n件名 : Re: 予定\n日付: 今日\n本文",
       {true, "Ichiro Suzuki", "suzuki@example.jp", "Re: 予定", "本文"}},
      {"bare address: the name is the address",
       "送信者: suzuki@example.jp\n2\n3\n4\n5\n",
       {true, "suzuki@example.jp", "suzuki@example.jp", nullptr, "5\n"}},
      {"subject only",
       "差出人: someone\n2\n件名 : 見積もり\n4\n本文1\n本文2",
       {true, nullptr, nullptr, "見積もり", "本文1\n本文2"}},
      {"subject without the blank after the colon",
       "1\n2\n件名 :急ぎ\n4\n5",
       {true, nullptr, nullptr, "急ぎ", "5"}},
      {"headers elsewhere than on lines 1 and 3 are not read",
       "宛先: taro\n送信者: a@b.jp\n4\n件名 : x\n5\n6",
       {true}},
      {"more than four lines without the headers: only the mail inputs are shown",
       "一\n二\n三\n四\n五\n",
       {true}},
      {"four lines are no mail, even with the headers",
       "送信者: a@b.jp\n2\n件名 : x\n4\n",
       {false}},
      {"lone CR line breaks",
       "送信者: a@b.jp\r2\r件名 : x\r4\r本文\r",
       {true, "a@b.jp", "a@b.jp", "x", "本文\n"}},
      {"no text", "", {false}},
  };
  for (const Case& c : kCases) {
    const DroppedMail drop = ReadDroppedMail(Utf8ToSjis(c.text));
    EXPECT_EQ(drop.is_mail, c.expected.is_mail) << c.name;
    ExpectField(drop.sender_name, c.expected.name, "name", c.name);
    ExpectField(drop.sender_address, c.expected.address, "address", c.name);
    ExpectField(drop.subject, c.expected.subject, "subject", c.name);
    ExpectField(drop.source_text, c.expected.source, "source", c.name);
  }
}

TEST(MailDrop, TheNoticeNamesWhatWasFilledIn) {
  testing::AnsweringUi ui(Choice::kOk);
  ReportMailDrop(ui);
  ASSERT_EQ(ui.messages.size(), 1u);
  // The text is compared byte for byte, so the uneven mix of "\n\r\n\r" and "\r\n" is part of what
  // must be kept.
  EXPECT_EQ(
      ui.messages[0],
      "メールがドロップされました\n\r\n\rメールの内容と、差出人のメールアドレスおよび名前、件名は"
      "\r\n自動的に入力されました");
}

}  // namespace
}  // namespace tovi
