#include "text/sjis_literal.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "text/code_page.h"

namespace tovi {
namespace {

TEST(SjisLiteralTest, GivesTheShiftJisFormAndTheSameStringEachTime) {
  const std::string& first = Sjis("開始します");
  EXPECT_EQ(first, Utf8ToSjis("開始します"));
  EXPECT_EQ(&Sjis("開始します"), &first);
  EXPECT_EQ(Sjis(""), "");
  EXPECT_EQ(Sjis(std::string_view()), "");
}

// A text that is no literal may sit where another text sat before: what it holds now decides.
TEST(SjisLiteralTest, ABufferReusedAtTheSameAddressGivesItsNewText) {
  std::string buffer = "開始";
  EXPECT_EQ(Sjis(buffer), Utf8ToSjis("開始"));
  buffer.replace(0, buffer.size(), "終了");  // as long, in the same bytes
  EXPECT_EQ(Sjis(buffer), Utf8ToSjis("終了"));
  EXPECT_EQ(Sjis(std::string_view(buffer.data(), 3)), Utf8ToSjis("終"));
  EXPECT_EQ(Sjis(buffer), Utf8ToSjis("終了"));
  buffer[0] = 'x';  // a change in the first byte only
  EXPECT_EQ(Sjis(buffer), Utf8ToSjis(buffer));
}

// More texts than a thread keeps close at hand, met twice over in another order.
TEST(SjisLiteralTest, ManyTextsAtManyAddressesStayRight) {
  std::vector<std::string> texts;
  for (int i = 0; i < 3000; ++i) texts.push_back("件名" + std::to_string(i) + "：");
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const std::string& text = texts[(i * 7 + round) % texts.size()];
      ASSERT_EQ(Sjis(text), Utf8ToSjis(text)) << text;
    }
  }
}

TEST(SjisLiteralTest, ThreadsShareOneConversion) {
  const std::string* seen[4] = {};
  std::vector<std::thread> threads;
  for (const std::string*& result : seen) {
    threads.emplace_back([&result] {
      for (int i = 0; i < 100; ++i) result = &Sjis("受信しました");
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string* result : seen) EXPECT_EQ(result, &Sjis("受信しました"));
  EXPECT_EQ(*seen[0], Utf8ToSjis("受信しました"));
}

}  // namespace
}  // namespace tovi
