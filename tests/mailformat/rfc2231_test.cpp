// Extended attachment names: charset and language, continuations, either field.

#include "mailformat/rfc2231.h"

#include <gtest/gtest.h>

#include "text/code_page.h"

namespace tovi {
namespace {

struct ParameterCase {
  std::string header;
  std::string name;
  std::string utf8;  // the decoded value, in UTF-8 for the table; empty: none
};

class ExtendedParameterTest : public ::testing::TestWithParam<ParameterCase> {};

TEST_P(ExtendedParameterTest, DecodesIntoShiftJis) {
  EXPECT_EQ(SjisToUtf8(ExtendedParameter(GetParam().header, GetParam().name)), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtendedParameterTest,
    ::testing::Values(
        ParameterCase{
            "Content-Disposition: attachment; filename*=utf-8''%E8%A6%8B%E7%A9%8D.pdf\r\n",
            "filename", "見積.pdf"},
        ParameterCase{"content-disposition: attachment;\r\n filename*=UTF-8'ja'%E2%91%A0.txt\r\n",
                      "filename", "①.txt"},
        // Continuations, the first one encoded.
        ParameterCase{"Content-Disposition: attachment;\r\n filename*0*=utf-8''%E8%A6%8B;\r\n"
                      " filename*1=.pdf\r\n",
                      "filename", "見.pdf"},
        ParameterCase{
            "Content-Type: application/pdf; name*=iso-2022-jp''%1B%24B8%2B%40Q%1B%28B\r\n", "name",
            "見積"},
        // Content-Disposition is asked first.
        ParameterCase{"Content-Type: a/b; name*=utf-8''type\r\n"
                      "Content-Disposition: attachment; name*=utf-8''disposition\r\n",
                      "name", "disposition"},
        // No extended parameter: nothing, the plain form is the caller's.
        ParameterCase{"Content-Disposition: attachment; filename=\"plain.txt\"\r\n", "filename",
                      ""},
        ParameterCase{"Content-Disposition: attachment\r\n", "filename", ""},
        ParameterCase{"", "filename", ""}));

}  // namespace
}  // namespace tovi
