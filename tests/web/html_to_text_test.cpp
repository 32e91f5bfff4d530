// HtmlToText and the form pass: the phone text, the link table and the form table of pages.

#include "web/html_to_text.h"

#include <gtest/gtest.h>

#include "text/code_page.h"

namespace tovi::web {
namespace {

struct Converted {
  std::string text;  // UTF-8
  PageText page;
};

// Turns the tests' UTF-8 into Shift_JIS for the conversion and the resulting text back again. The
// page itself stays in Shift_JIS, so only its ASCII parts can be compared with plain literals.
Converted Convert(std::string_view html_utf8, std::string_view url, bool table_cells = false) {
  Converted result;
  const std::string mark = Utf8ToSjis("§");
  HtmlToText(Utf8ToSjis(html_utf8), {url, mark, table_cells}, result.page);
  result.text = SjisToUtf8(result.page.text);
  return result;
}

struct TextCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  const char* html;
  const char* url;
  const char* text;
};

class HtmlTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(HtmlTextTest, GivesThePhoneText) {
  const TextCase& c = GetParam();
  EXPECT_EQ(Convert(c.html, c.url).text, c.text);
}

// Several results hang on the order of the steps. &lt; and &gt; are decoded before tags are
// removed, so an encoded tag disappears as well, while "&amp;lt;" ends as the text "&lt;".
// Removing a style element can join the text around it into a new style tag: with a closing tag
// after it that element goes too, and without one only the tag goes and the text stays.
INSTANTIATE_TEST_SUITE_P(
    Pages, HtmlTextTest,
    ::testing::Values(
        TextCase{"BodyOnly",
                 "<html><head><title>T</title></head><body bgcolor=x>本文<br>です"
                 "</body></html>",
                 "http://h/", "本文です"},
        TextCase{"NoBodyKeepsHeadText", "<title>題</title><p>文</p>", "", "題文"},
        TextCase{"LongHeadScript",
                 "<head><script>var a = '<body>';\nfor(;;){}</SCRIPT><style>p{}</style>"
                 "</head><BODY>\r\nline1\r\n</BODY>",
                 "", "\r\nline1\r\n"},
        TextCase{"NbspJoinsWords", "<body>ab&nbsp;cd&NBSPef</body>", "", "abcdef"},
        TextCase{"AmpAfterLt", "<body>&amp;lt; &quot;q&QUOT; &copy;&gt;</body>", "",
                 "&lt; ”q” (C)>"},
        TextCase{"EncodedTagIsRemoved", "<body>a&lt;b&gt;c</body>", "", "ac"},
        TextCase{"EmptyTagLeavesGt", "<body>a<>b</body>", "", "a>b"},
        TextCase{"UnclosedTagDropsTheRest", "<body>a<b c", "", "a"},
        TextCase{"SingleQuotedHrefKeepsText", "<body><a href='x.html'>リンク</a></body>",
                 "http://h/", "リンク"},
        TextCase{"EmptyHrefGetsNoNumber", "<body><a href=\"\">x</a></body>", "http://h/", "x"},
        TextCase{"TableCellsWithoutSwitch", "<body><td>cell</TD></body>", "", "cell"},
        TextCase{"ScriptWithoutClosingKeepsTheRest", "<body>a<script>b", "", "ab"},
        TextCase{"UnclosedAfterJoinKeepsTheRest", "<body>x<STY<style>s</style>LE>y", "", "xy"},
        TextCase{"NestedStyleAfterRemoval", "<body>x<STY<style>s</style>LE>y</style>z</body>", "",
                 "xz"},
        TextCase{"DoubleByteTrailIsNotATag", "<body>ソ表示</body>", "", "ソ表示"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HtmlToTextTest, RelativeLinksResolveAgainstTheSiteRoot) {
  // Only the scheme and host of the page address serve as the base, so b.html lands at the root
  // and not in /dir/. An address with a scheme of its own passes unchanged.
  Converted c = Convert(
      "<body><a href=\"/top/a.html\">上</a> <A HREF=\"b.html\">下</A> "
      "<a class=x href=\"HTTPS://other/\">外</a></body>",
      "http://www.example.jp/dir/page.html");
  EXPECT_EQ(c.text, "§1上 §2下 §3外");
  ASSERT_EQ(c.page.links.size(), 3u);
  EXPECT_EQ(c.page.Link(1), "http://www.example.jp/top/a.html");
  EXPECT_EQ(c.page.Link(2), "http://www.example.jp/b.html");
  EXPECT_EQ(c.page.Link(3), "HTTPS://other/");
  // Links count from 1, and a number past the table gives an empty string.
  EXPECT_EQ(c.page.Link(4), "");
}

TEST(HtmlToTextTest, SecureAddressesGiveTheirRootToo) {
  EXPECT_EQ(Convert("<body><a href=\"/x\">x</a></body>", "https://h.jp/a/b").page.Link(1),
            "https://h.jp/x");
  // This page address has no slash after the host, so one is put in before the x.
  EXPECT_EQ(Convert("<body><a href=\"x\">x</a></body>", "https://h.jp").page.Link(1),
            "https://h.jp/x");
  // Without a scheme in the page address there is no base.
  EXPECT_EQ(Convert("<body><a href=\"x\">x</a></body>", "").page.Link(1), "/x");
}

TEST(HtmlToTextTest, BaseHrefReplacesThePageAddress) {
  Converted c =
      Convert("<head><base href=\"http://b.jp/sub/\"></head><body><a href=\"p.html\">p</a></body>",
              "http://h/");
  // The base keeps its /sub/, whereas a page address is cut back to the site root.
  EXPECT_EQ(c.page.Link(1), "http://b.jp/sub/p.html");
}

TEST(HtmlToTextTest, FramesBecomeLinks) {
  Converted c = Convert(
      "<html><frameset cols=\"1,2\"><frame src=\"left.html\"><FRAME name=n SRC=\"/right.html\">"
      "<frame src=\"\"></frameset></html>",
      "http://h.jp/dir/index.html");
  // A line break opens the list and another ends each entry. The frame with an empty src gets
  // neither a number nor a line.
  EXPECT_EQ(c.text, "\r\n§1フレーム\r\n§2フレーム\r\n");
  EXPECT_EQ(c.page.Link(1), "http://h.jp/left.html");
  EXPECT_EQ(c.page.Link(2), "http://h.jp/right.html");
  // A frame tag without its ">" ends the scan.
  EXPECT_EQ(Convert("<frameset><frame src=\"a\"", "http://h/").text, "\r\n");
}

// Only a td tag without attributes becomes a mark, in capitals or not. The one with a class is
// removed like other markup, so "b" has no opening mark.
TEST(HtmlToTextTest, TableCellsAreMarkedWhenTheFilterIsDisabled) {
  EXPECT_EQ(Convert("<body><tr><TD>a</td><td class=x>b</td></body>", "", true).text,
            "%td%a%/td%b%/td%");
}

TEST(HtmlToTextTest, LinkTableHoldsFiveThousandAndIsRefilledEachTime) {
  std::string html = "<body>";
  for (int i = 0; i < 5002; ++i) html += "<a href=\"/p" + std::to_string(i) + "\">.</a>";
  html += "</body>";
  Converted c = Convert(html, "http://h/");
  EXPECT_EQ(c.page.links.size(), kLinkSlots);
  // The first link is p0, so p4999 is number 5000 and fills the table. The two links after it keep
  // their text but get no mark, since no entry would stand behind the number.
  EXPECT_EQ(c.page.Link(5000), "http://h/p4999");
  EXPECT_NE(c.text.find("§5000."), std::string::npos);
  EXPECT_EQ(c.text.find("§5001"), std::string::npos);

  // The same page is filled again: links of the earlier page must not remain, or their old numbers
  // would still lead somewhere.
  HtmlToText(Utf8ToSjis("<body>none</body>"), {"http://h/", "#"}, c.page);
  EXPECT_TRUE(c.page.links.empty());
}

TEST(FormPassTest, FieldsGetLettersAndMarks) {
  Converted c = Convert(
      "<body><form action=\"/cgi/search.cgi\" method=post>"
      "<input type=text name=q><input type=\"hidden\" name=\"x\" value=\"1\">"
      "<INPUT TYPE=SUBMIT NAME=s VALUE=\"検索\"></form></body>",
      "http://h.jp/dir/page.html");
  // Letters follow the order of the fields, hidden ones included. The hidden x takes B without
  // showing a mark, which makes the button C.
  EXPECT_EQ(c.text, "⊂A:入力⊃⊂C:検索ボタン⊃");
  // A relative action is put after the whole page address, while a link is put after the site
  // root.
  EXPECT_EQ(c.page.form.action, "http://h.jp/dir/page.html/cgi/search.cgi");
  ASSERT_EQ(c.page.form.fields.size(), 3u);
  EXPECT_EQ(c.page.form.fields[1].type, "HIDDEN");
  EXPECT_EQ(c.page.form.fields[1].value, "1");

  // A takes the text up to the space and C names the button. The hidden field goes out first
  // although it stands second in the page, and despite method=post the result is an address with a
  // query.
  SubmitResult submitted = SubmitForm(Utf8ToSjis("Aabc C"), c.page.form);
  EXPECT_EQ(submitted.message, "");
  EXPECT_EQ(SjisToUtf8(submitted.address),
            "http://h.jp/dir/page.html/cgi/search.cgi?&x=1&q=abc&s=検索");
}

TEST(FormPassTest, RadioButtonsAndUnnamedInputs) {
  Converted c = Convert(
      "<body><form action=http://f.jp/go><input type=radio name=g value=1>"
      "<input type=radio name=g value=2 checked>"
      "<input type=checkbox name=c><input type=text></form></body>",
      "http://h/");
  // The unnamed text field shows its mark and its tag stays for the markup removal.
  EXPECT_EQ(c.text, "⊂A○⊃⊂B●⊃⊂D:入力⊃");
  EXPECT_EQ(c.page.form.action, "http://f.jp/go");
  EXPECT_EQ(c.page.form.fields.size(), 4u);
  EXPECT_EQ(c.page.form.fields[3].name, "");

  // Four fields end at D, so E is refused and the message names the range.
  SubmitResult far = SubmitForm("E", c.page.form);
  EXPECT_EQ(SjisToUtf8(far.message),
            "フォームを指定する記号が大きすぎます。\n記号はAからDまでです。");
  // A field without a name still sends what was typed for it, with nothing before the "=".
  EXPECT_EQ(SjisToUtf8(SubmitForm("Dx", c.page.form).address), "http://f.jp/go?&=x");
}

TEST(FormPassTest, AFormlessPageKeepsTheLastForm) {
  // All three calls share this page. The form table is rewritten only when a form is found and
  // there is a page address, so the first form outlasts the other two calls.
  PageText page;
  HtmlToText("<form action=\"a.cgi\"><input name=q>", {"http://h/", "#"}, page);
  HtmlToText("<body>no form</body>", {"http://h/x", "#"}, page);
  EXPECT_EQ(page.form.action, "http://h/a.cgi");
  EXPECT_EQ(SubmitForm("Aw", page.form).address, "http://h/a.cgi?&q=w");
  // No page address (a mail): no form pass either.
  HtmlToText("<form action=\"b.cgi\"><input name=r>", {"", "#"}, page);
  EXPECT_EQ(page.form.action, "http://h/a.cgi");
}

TEST(FormPassTest, NothingToSubmitBeforeAForm) {
  FormTable empty;
  EXPECT_EQ(SjisToUtf8(SubmitForm("A", empty).message),
            "フォームを送信するにはウェブページを読み込む必要があります。");
  // The message counts the last letter from A by the number of fields. With no fields that is one
  // before A, which is "@" in ASCII.
  FormTable no_fields{"http://h/a", {}};
  EXPECT_EQ(SjisToUtf8(SubmitForm("A", no_fields).message),
            "フォームを指定する記号が大きすぎます。\n記号はAから@までです。");
}

TEST(FormPassTest, AttributeValues) {
  EXPECT_EQ(AttributeValue("input name=\"a b\" value=x", "NAME="), "a b");
  // A value that opens without a quote ends at a quote as well as at a blank.
  EXPECT_EQ(AttributeValue("input name=ab\"c value=x", "name="), "ab");
  EXPECT_EQ(AttributeValue("input value='v'", "VALUE="), "v");
  // The name is searched for anywhere in the tag, so the end of "username=" matches first.
  EXPECT_EQ(AttributeValue("input username=u name=n", "NAME="), "u");
  EXPECT_EQ(AttributeValue("input", "NAME="), "");
}

TEST(HtmlToTextTest, ManyUnclosedElementsStayLinear) {
  std::string html = "<body>";
  // No script is closed here, so looking for an end from each one would read the rest of the page
  // 200,000 times. Each tag goes and its x stays.
  for (int i = 0; i < 200'000; ++i) html += "<script>x";
  PageText page;
  HtmlToText(html, {"", "#"}, page);
  EXPECT_EQ(page.text.size(), 200'000u);
}

TEST(FormPassTest, ManyOpenBracketsBeforeOneCloseStayLinear) {
  // Every "<" of one unclosed stretch sees the same INPUT; the walk must not re-read the page
  // for each of them (this would take minutes if it did).
  std::string html =
      "<body><form action=a>" + std::string(2'000'000, '<') + "<input type=hidden value=1 >";
  PageText page;
  HtmlToText(html, {"http://h/", "#"}, page);
  // Each bracket yields the same field again, so the table fills up and must stop at its maximum.
  EXPECT_EQ(page.form.fields.size(), kMaxFormFields);
}

}  // namespace
}  // namespace tovi::web
