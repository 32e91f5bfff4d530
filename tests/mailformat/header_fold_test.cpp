// Header lines written to the wire: the encoder's folds become CR LF and a space.

#include "mailformat/header_fold.h"

#include <gtest/gtest.h>

namespace tovi {
namespace {

TEST(AppendHeaderTest, WritesTheFoldsAsCrLfLines) {
  std::string out = "Date: x\r\n";
  AppendHeader(out, "Subject", "=?a?B?b?=" + std::string(kFold) + "=?a?B?c?=");
  EXPECT_EQ(out, "Date: x\r\nSubject: =?a?B?b?=\r\n =?a?B?c?=\r\n");
}

TEST(AppendHeaderTest, AnEmptyValueStillHasItsBlank) {
  std::string out;
  AppendHeader(out, "Errors-To", "");
  EXPECT_EQ(out, "Errors-To: \r\n");
}

}  // namespace
}  // namespace tovi
