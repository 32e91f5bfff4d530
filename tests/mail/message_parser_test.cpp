// The message parser: MIME selection, attachment names and the sender text.

#include "mail/message_parser.h"

#include <gtest/gtest.h>

#include "text/code_page.h"

namespace tovi {
namespace {

// Splits MIME mails into the text to relay, an HTML flag and the attachment names, and takes
// sender lines apart into name and address. Most of the checks are tables: each row of a case
// struct becomes a test of its own, run by the TEST_P body of its fixture. SplitMime gets the
// header and the body separately and returns its results in one MimeSelection, while ParseSender
// fills in a MailMessage handed to it. Names and addresses are compared as UTF-8 after conversion
// from Shift_JIS.
struct MimeCase {
  const char* name;
  const char* header;
  const char* body;
  const char* text;  // the selected text
  bool html;
};

class SplitMimeTest : public ::testing::TestWithParam<MimeCase> {};

// The flag is checked along with the text because HTML is handed on with its tags in place; only
// the flag tells a caller that it is not plain text.
TEST_P(SplitMimeTest, SelectsThePlainTextPart) {
  const MimeCase& c = GetParam();
  MimeSelection selection = SplitMime(c.header, c.body);
  EXPECT_EQ(selection.text, c.text);
  EXPECT_EQ(selection.html, c.html);
}

// The line break before a delimiter stays with the text, so "hello\r\n--AbC--" gives "hello\r\n".
// A part declared text/plain wins over an earlier one without headers: "second", not "first". Only
// a real delimiter ends a part, so "the h key" survives boundary "h". A multipart header that
// names no boundary gives the whole body, but a boundary that never occurs in the body gives an
// empty text. The type is read from the Content-Type header in any letter case, and a type
// mentioned in the Subject does not count.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitMimeTest,
    ::testing::Values(
        MimeCase{"NoBoundary", "Content-Type: text/plain\r\n", "as it stands\r\n",
                 "as it stands\r\n", false},
        MimeCase{"CapitalBKeepsItsCase", "Content-Type: multipart/mixed; Boundary=\"AbC\"\r\n",
                 "--AbC\r\nContent-Type: text/plain\r\n\r\nhello\r\n--AbC--\r\n", "hello\r\n",
                 false},
        MimeCase{"HeaderlessFirstPartLosesToLaterPlainPart",
                 "Content-Type: multipart/mixed; boundary=\"b\"\r\n",
                 "--b\r\n\r\nfirst\r\n--b\r\nContent-Type: text/plain\r\n\r\nsecond\r\n--b--\r\n",
                 "second\r\n", false},
        MimeCase{"NoBoundaryLineGivesNothing", "Content-Type: multipart/mixed; boundary=\"b\"\r\n",
                 "no parts here\r\n", "", false},
        MimeCase{"UnquotedBoundary", "Content-Type: multipart/mixed; boundary=plain-b\r\n",
                 "--plain-b\r\nContent-Type: text/plain\r\n\r\nbody\r\n--plain-b--\r\n", "body\r\n",
                 false},
        MimeCase{"NestedAlternative", "Content-Type: multipart/mixed; boundary=\"outer\"\r\n",
                 "--outer\r\nContent-Type: multipart/alternative; boundary=\"inner\"\r\n\r\n"
                 "--inner\r\nContent-Type: text/plain\r\n\r\nnested text\r\n"
                 "--inner\r\nContent-Type: text/html\r\n\r\n<p>x</p>\r\n--inner--\r\n"
                 "--outer\r\nContent-Type: application/pdf\r\n\r\nJVBER\r\n--outer--\r\n",
                 "nested text\r\n", false},
        MimeCase{"TextHoldingTheBoundaryDoesNotEndThePart",
                 "Content-Type: multipart/mixed; boundary=\"h\"\r\n",
                 "--h\r\nContent-Type: text/plain\r\n\r\nhello\r\nthe h key\r\n--h--\r\n",
                 "hello\r\nthe h key\r\n", false},
        MimeCase{"HtmlOnlyIsMarked", "Content-Type: multipart/alternative; boundary=\"b\"\r\n",
                 "--b\r\nContent-Type: text/html\r\n\r\n<p>only</p>\r\n--b--\r\n",
                 "<p>only</p>\r\n", true},
        MimeCase{"SinglePartHtmlIsMarked",
                 "Subject: text/plain\r\nCONTENT-TYPE: Text/HTML; charset=utf-8\r\n",
                 "<p>one part</p>\r\n", "<p>one part</p>\r\n", true},
        MimeCase{"HtmlNamedOnlyInTheSubjectIsNotHtml",
                 "Subject: about text/html\r\nContent-Type: text/plain\r\n", "<b>\r\n", "<b>\r\n",
                 false},
        MimeCase{"MultipartWithoutBoundaryIsOneText", "Content-Type: multipart/mixed\r\n",
                 "the whole body\r\n", "the whole body\r\n", false},
        MimeCase{"NestedMultipartWithoutBoundaryIsOneText",
                 "Content-Type: multipart/mixed; boundary=\"o\"\r\n",
                 "--o\r\nContent-Type: multipart/alternative\r\n\r\ninner text\r\n"
                 "--o\r\nContent-Type: application/pdf\r\n\r\nJVBER\r\n--o--\r\n",
                 "inner text\r\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SplitMimeTest, NamesEveryAttachmentInOrderDecoded) {
  const std::string header = "Content-Type: multipart/mixed; boundary=\"b\"\r\n";
  const std::string body =
      "--b\r\nContent-Type: text/plain\r\n\r\ntext\r\n"
      "--b\r\nContent-Disposition: attachment; filename=\"=?UTF-8?B?6KaL56mN?=.pdf\"\r\n\r\nx\r\n"
      "--b\r\nContent-Disposition: attachment; filename*=UTF-8''%E5%9B%B3.png\r\n\r\nx\r\n"
      "--b\r\nContent-Disposition: attachment; filename=\"a.txt\"; "
      "size=\"3\"\r\n\r\nx\r\n--b--\r\n";
  MimeSelection selection = SplitMime(header, body);
  // Four parts give three names, since the text part has none. The assert also guards the indexing
  // below.
  ASSERT_EQ(selection.attachment_names.size(), 3u);
  // Only the encoded word inside the quotes is decoded; the literal ".pdf" after it is kept.
  EXPECT_EQ(SjisToUtf8(selection.attachment_names[0]), "見積.pdf");
  // This name came in the filename* form, where the charset stands before the two apostrophes and
  // the rest is percent-encoded.
  EXPECT_EQ(SjisToUtf8(selection.attachment_names[1]), "図.png");
  // The name runs on to the header's last double quote.
  EXPECT_EQ(selection.attachment_names[2], "a.txt\"; size=\"3");
  // A mail that is not multipart has no parts to look through, so the list is empty and not an
  // error.
  EXPECT_TRUE(SplitMime("Subject: x\r\n", "plain").attachment_names.empty());
}

struct SenderCase {
  const char* sender;
  const char* name;
  const char* address;
};

class ParseSenderTest : public ::testing::TestWithParam<SenderCase> {};

TEST_P(ParseSenderTest, FillsNameAndAddress) {
  MailMessage mail;
  // The parser works on Shift_JIS, so the UTF-8 table text is converted on the way in. Each case
  // starts from a fresh message, so nothing is left over from another.
  ParseSender(Utf8ToSjis(GetParam().sender), mail);
  EXPECT_EQ(SjisToUtf8(mail.sender_name), GetParam().name);
  EXPECT_EQ(SjisToUtf8(mail.sender_address), GetParam().address);
}

// Quotes around a name and spaces around the whole are dropped, while the space inside "山田 太郎"
// stays. The name is never left empty in these cases: a bare address, or one in angle brackets
// with nothing before it, serves as both name and address.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseSenderTest,
    ::testing::Values(SenderCase{"\"Taro\" <taro@example.jp>", "Taro", "taro@example.jp"},
                      SenderCase{"山田 太郎 <yamada@example.jp>", "山田 太郎", "yamada@example.jp"},
                      SenderCase{" bare@example.jp ", "bare@example.jp", "bare@example.jp"},
                      SenderCase{"<only@example.jp>", "only@example.jp", "only@example.jp"}));

TEST(FormatSenderTest, PutsTheAddressInAngleBrackets) {
  // The name is written without quotes, in the same shape that ParseSender takes apart.
  EXPECT_EQ(FormatSender("tovi", "a@b.jp"), "tovi <a@b.jp>");
}

}  // namespace
}  // namespace tovi
