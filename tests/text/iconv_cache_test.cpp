// The thread's iconv descriptors: one per pair of charsets, found again by names given anew.

#include "text/iconv_cache.h"

#include <gtest/gtest.h>

#include <string>

namespace tovi {
namespace {

// `in` through `cd` in one call, or "(failed)".
std::string Convert(iconv_t cd, std::string in) {
  char out[64];
  char* src = in.data();
  std::size_t src_left = in.size();
  char* dst = out;
  std::size_t dst_left = sizeof out;
  if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1)) {
    return "(failed)";
  }
  return std::string(out, dst - out);
}

TEST(IconvCacheTest, KeepsOneDescriptorPerPairEvenWhereOneSideIsShared) {
  // Pairs that share their target or their source must not be taken for one another.
  const iconv_t from_sjis = ThreadIconv("UTF-8", "CP932");
  const iconv_t from_euc = ThreadIconv("UTF-8", "EUC-JP");
  const iconv_t to_euc = ThreadIconv("EUC-JP", "UTF-8");
  const iconv_t to_sjis = ThreadIconv("CP932", "UTF-8");
  ASSERT_NE(from_sjis, reinterpret_cast<iconv_t>(-1));
  ASSERT_NE(from_euc, reinterpret_cast<iconv_t>(-1));
  ASSERT_NE(to_euc, reinterpret_cast<iconv_t>(-1));
  EXPECT_NE(from_sjis, from_euc);
  EXPECT_NE(from_euc, to_euc);
  EXPECT_NE(to_euc, to_sjis);
  // Names in other buffers than the first request's find the same descriptors.
  std::string to = "UTF-8";
  std::string from = "CP932";
  EXPECT_EQ(ThreadIconv(to.c_str(), from.c_str()), from_sjis);
  from = "EUC-JP";
  EXPECT_EQ(ThreadIconv(to.c_str(), from.c_str()), from_euc);
  EXPECT_EQ(Convert(ThreadIconv("UTF-8", "CP932"), "\x82\xA0"), "あ");
  EXPECT_EQ(Convert(ThreadIconv("UTF-8", "EUC-JP"), "\xA4\xA2"), "あ");
  EXPECT_EQ(Convert(ThreadIconv("EUC-JP", "UTF-8"), "あ"), "\xA4\xA2");
  EXPECT_EQ(Convert(ThreadIconv("CP932", "UTF-8"), "あ"), "\x82\xA0");
}

TEST(IconvCacheTest, AnUnknownPairStaysUnknown) {
  EXPECT_EQ(ThreadIconv("UTF-8", "NO-SUCH-CHARSET"), reinterpret_cast<iconv_t>(-1));
  EXPECT_EQ(ThreadIconv("UTF-8", "NO-SUCH-CHARSET"), reinterpret_cast<iconv_t>(-1));
  EXPECT_NE(ThreadIconv("UTF-8", "CP932"), reinterpret_cast<iconv_t>(-1));
}

}  // namespace
}  // namespace tovi
