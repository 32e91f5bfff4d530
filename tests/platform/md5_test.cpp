// MD5 and HMAC-MD5 against the published vectors, and at the lengths where the padding changes
// shape (55 bytes fit one block with the length, 56 need a second, 64 fill a block exactly).

#include "platform/md5.h"

#include <gtest/gtest.h>

#include <string>

namespace tovi {
namespace {

TEST(Md5Test, MatchesTheTestSuiteOfRfc1321) {
  const struct {
    const char* text;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
  };
  for (const auto& c : cases) EXPECT_EQ(LowerHex(Md5(c.text)), c.digest) << c.text;
}

// The digests were computed once with md5sum.
TEST(Md5Test, EveryPaddingShapeAroundABlockBoundary) {
  const struct {
    std::size_t length;
    const char* digest;
  } cases[] = {
      {55, "ef1772b6dff9a122358552954ad0df65"},  {56, "3b0c8ac703f828b04c6c197006d17218"},
      {57, "652b906d60af96844ebd21b674f35e93"},  {63, "b06521f39153d618550606be297466d5"},
      {64, "014842d480b571495a4a0363793f7367"},  {65, "c743a45e0d2e6a95cb859adae0248435"},
      {119, "8a7bd0732ed6a28ce75f6dabc90e1613"}, {120, "5f61c0ccad4cac44c75ff505e1f1e537"},
      {128, "e510683b3f5ffe4093d021808bc6ff70"}, {1000000, "7707d6ae4e027c70eea2a935c2296f21"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LowerHex(Md5(std::string(c.length, 'a'))), c.digest) << c.length;
  }
}

TEST(Md5Test, EveryByteValueCounts) {
  std::string all_bytes;
  for (int byte = 0; byte < 256; ++byte) all_bytes += static_cast<char>(byte);
  EXPECT_EQ(LowerHex(Md5(all_bytes)), "e2c865db4162bed963bfaa9ef6ac18f0");
  EXPECT_EQ(LowerHex(Md5(all_bytes + all_bytes + all_bytes)), "e6899eaaf06fd702f3ed3f988eb19362");
}

std::string Bytes(std::size_t count, char byte) { return std::string(count, byte); }

TEST(HmacMd5Test, MatchesTheVectorsOfRfc2202) {
  std::string counting_key;
  for (char byte = 1; byte <= 25; ++byte) counting_key += byte;
  const struct {
    std::string key;
    std::string message;
    const char* digest;
  } cases[] = {
      {Bytes(16, '\x0b'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
      {"Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
      {Bytes(16, '\xaa'), Bytes(50, '\xdd'), "56be34521d144c88dbb8c733f0e8b3f6"},
      {counting_key, Bytes(50, '\xcd'), "697eaf0aca3a3aea3a75164746ffaa79"},
      {Bytes(16, '\x0c'), "Test With Truncation", "56461ef2342edc00f9bab995690efd4c"},
      {Bytes(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
      {Bytes(80, '\xaa'),
       "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
       "6f630fad67cda0ee1fb1f562db3aa53e"},
  };
  for (const auto& c : cases) EXPECT_EQ(LowerHex(HmacMd5(c.key, c.message)), c.digest) << c.message;
}

// A key of exactly one block is used as it is; one byte more and it is hashed first. The digests
// were computed once with Python's hmac module.
TEST(HmacMd5Test, KeysAtTheBlockSize) {
  EXPECT_EQ(LowerHex(HmacMd5("", "")), "74e6f7298a9c2d168935f58c001bad88");
  EXPECT_EQ(LowerHex(HmacMd5(Bytes(64, 'k'), "x")), "f38420ee2e6c7cd5d9977bffba49d984");
  EXPECT_EQ(LowerHex(HmacMd5(Bytes(65, 'k'), "x")), "35d6a3481580c58aab0efcc7f04c5e59");
}

}  // namespace
}  // namespace tovi
