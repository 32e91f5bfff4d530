#include "settings/ini_document.h"

#include <gtest/gtest.h>

#include "text/sjis_literal.h"

namespace tovi {
namespace {

TEST(IniDocumentTest, SectionsWithBackslashesAndShiftJisNamesAreFound) {
  // "表" ends in 0x5C, the backslash byte: only character-aware matching keeps sections apart.
  const std::string text = Sjis("[Form1\\基本設定]\r\n4=pop.example.jp\r\n[表\\x]\r\n4=other\r\n");
  IniDocument ini(text);
  EXPECT_EQ(ini.Get(Sjis("Form1\\基本設定"), "4"), "pop.example.jp");
  EXPECT_EQ(ini.Get(Sjis("表\\x"), "4"), "other");
  EXPECT_EQ(ini.Get(Sjis("form1\\基本設定"), "4"), "pop.example.jp");  // ASCII case ignored
  EXPECT_EQ(ini.Get("nope", "4"), std::nullopt);
}

TEST(IniDocumentTest, EditsInPlaceAndKeepsEveryLineItDoesNotOwn) {
  IniDocument ini("; comment\r\n[UPDATE]\r\nfoo.KPX\r\nEND\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
  ini.Set("A", "x", "one");
  ini.Set("A", "z", "three");  // appended to its section, before the blank line
  ini.Set("C", "w", "new");    // a new section at the end
  ini.Remove("B", "y");
  EXPECT_EQ(ini.Serialize(),
            "; comment\r\n[UPDATE]\r\nfoo.KPX\r\nEND\r\n[A]\r\nx=one\r\nz=three\r\n\r\n[B]\r\n"
            "\r\n[C]\r\nw=new\r\n");
}

TEST(IniDocumentTest, ValuesKeepEverythingAfterTheFirstEquals) {
  IniDocument ini("[S]\r\nurl=http://a/?b=c\r\nempty=\r\ngarbage line\r\n");
  EXPECT_EQ(ini.Get("S", "url"), "http://a/?b=c");
  EXPECT_EQ(ini.Get("S", "empty"), "");
  EXPECT_EQ(ini.Get("S", "garbage line"), std::nullopt);
}

}  // namespace
}  // namespace tovi
