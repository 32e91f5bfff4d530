// The mail format over GMime, GObject and GLib through the functions that stand in for them in
// a program that opens them at first use (this one): the parser, the type macros' checks and
// casts, the address lists, the dates and the version variables.

#include <dlfcn.h>
#include <gmime/gmime.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "mailformat/gmime_version.h"
#include "mailformat/mail_address.h"
#include "mailformat/mail_date.h"
#include "mailformat/message_decode.h"
#include "text/code_page.h"

namespace tovi {
namespace {

bool IsOpen(const char* soname) { return dlopen(soname, RTLD_NOW | RTLD_NOLOAD) != nullptr; }

TEST(GMimeImportsStartTest, GMimeAndWhatItIsMadeOfOpenAtTheFirstCall) {
  // In a program started anew for this statement, nothing has called GMime yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const bool open_before =
            IsOpen(TOVI_SONAME_GMIME) || IsOpen(TOVI_SONAME_GOBJECT) || IsOpen(TOVI_SONAME_GLIB);
        // A plain or plainly encoded name is read without the parser; a comment is not.
        const std::string sender = SenderText("taro@example.jp (Taro)");
        const bool open_after =
            IsOpen(TOVI_SONAME_GMIME) && IsOpen(TOVI_SONAME_GOBJECT) && IsOpen(TOVI_SONAME_GLIB);
        _exit(!open_before && open_after && sender == "Taro <taro@example.jp>" ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(GMimeImportsStartTest, ASimpleMailFromANamedSenderLeavesGMimeUnopened) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const FetchedMail plain = DecodeReceivedMail(
            "From: \"Yamada, Taro\" <taro@example.jp>\r\nSubject: =?ISO-2022-JP?B?"
            "GyRCJUYlOSVIGyhC?=\r\nMIME-Version: 1.0\r\n"
            "Content-Type: text/plain; charset=ISO-2022-JP\r\n\r\n"
            "\x1b$B$3$s$K$A$O\x1b(B 1\r\n");
        const FetchedMail encoded = DecodeReceivedMail(
            "From: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= <taro@example.jp>\r\n"
            "Content-Type: text/plain; charset=utf-8\r\n"
            "Content-Transfer-Encoding: base64\r\n\r\n5pys5paH\r\n");
        const bool open =
            IsOpen(TOVI_SONAME_GMIME) || IsOpen(TOVI_SONAME_GOBJECT) || IsOpen(TOVI_SONAME_GLIB);
        const bool read = plain.sender == "Yamada, Taro <taro@example.jp>" &&
                          SjisToUtf8(plain.subject) == "テスト" &&
                          SjisToUtf8(plain.body) == "こんにちは 1\r\n" &&
                          SjisToUtf8(encoded.sender) == "山田 <taro@example.jp>" &&
                          SjisToUtf8(encoded.body) == "本文\r\n";
        _exit(!open && read ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(GMimeImportsTest, ANestedMessageDecodesPartByPart) {
  const std::string raw =
      "From: a@example.jp\r\nSubject: =?UTF-8?B?5Lu25ZCN?=\r\n"
      "Content-Type: multipart/mixed; boundary=outer\r\n\r\n"
      "prologue\r\n"
      "--outer\r\nContent-Type: text/plain; charset=utf-8\r\n"
      "Content-Transfer-Encoding: quoted-printable\r\n\r\n=E6=9C=AC=E6=96=87\r\n"
      "--outer\r\nContent-Type: message/rfc822\r\n\r\n"
      "From: b@example.jp\r\nContent-Type: text/plain; charset=utf-8\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\n5YaF5YG0\r\n"
      "--outer--\r\n";
  const FetchedMail mail = DecodeReceivedMail(raw);
  EXPECT_EQ(SjisToUtf8(mail.subject), "件名");
  EXPECT_EQ(mail.sender, "a@example.jp");
  const std::string body = SjisToUtf8(mail.body);
  EXPECT_NE(body.find("本文"), std::string::npos) << body;
  // The message inside stays as it came.
  EXPECT_NE(body.find("\r\n\r\n5YaF5YG0\r\n--outer--"), std::string::npos) << body;
  EXPECT_NE(body.find("--outer--"), std::string::npos) << body;
}

TEST(GMimeImportsTest, AddressesAndDatesComeFromTheLibraries) {
  EXPECT_EQ(EnvelopeAddress("\"Yamada, Taro\" <taro@example.jp>"), "taro@example.jp");
  const std::string date = MailDate(std::chrono::system_clock::from_time_t(0));
  EXPECT_NE(date.find("1970"), std::string::npos) << date;
}

// The running library is the one this program was compiled against.
TEST(GMimeImportsTest, TheVersionIsTheRunningLibrarysOwn) {
  EXPECT_EQ(GMimeVersionText(), "GMime " + std::to_string(GMIME_MAJOR_VERSION) + "." +
                                    std::to_string(GMIME_MINOR_VERSION) + "." +
                                    std::to_string(GMIME_MICRO_VERSION));
}

}  // namespace
}  // namespace tovi
