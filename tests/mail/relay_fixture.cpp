/*
 * Builds test mails and reads back delivered ones, with UTF-8 on the test's side and Shift_JIS as
 * the form in between. JapaneseMail encodes the text into the requested charset, and the two
 * Received functions decode a raw mail and convert what they need back. ServerRelayTest takes a
 * fresh mailbox for each test, or skips when a server cannot run.
 */
#include "mail/relay_fixture.h"

#include <iostream>

#include "mailformat/message_decode.h"
#include "support/dovecot_server.h"
#include "support/test_peers.h"
#include "text/base64.h"
#include "text/jconvert.h"
#include "text/sjis.h"

namespace tovi::testing {
namespace {

// Any charset other than the two compared here gets the UTF-8 text back unchanged.
std::string Encode(std::string_view charset, std::string_view utf8) {
  const std::string sjis = Utf8ToSjis(utf8);
  if (charset == "ISO-2022-JP") return SjisToJis(sjis);
  if (charset == "Shift_JIS") return sjis;
  return std::string(utf8);
}

}  // namespace

std::string MailServersUnavailable() {
  for (const std::string& why :
       {peers::Dovecot::Unavailable(), peers::PythonModuleUnavailable("aiosmtpd")}) {
    if (!why.empty()) return why;
  }
  return {};
}

void ServerRelayTest::SetUp() {
  // GTEST_SKIP returns from SetUp, so a skipped test never gets a mailbox.
  if (const std::string why = MailServersUnavailable(); !why.empty()) GTEST_SKIP() << why;
  mailbox = peers::Dovecot::Shared().NewMailbox();
  loop.set_background_grace(Milliseconds(20000));
}

void ServerRelayTest::TearDown() {
  if (HasFailure()) std::cerr << MonitorText();
}

std::string JapaneseMail(std::string_view charset, std::string_view from,
                         std::string_view subject_utf8, std::string_view body_utf8) {
  std::string body = Encode(charset, body_utf8);
  // Line ends are settled before the base64 step, so the encoded body carries the same ones as a
  // plain body.
  body = JoinLines(SplitLines(body));
  const bool utf8 = charset == "UTF-8";
  return "From: " + std::string(from) + "\r\nTo: tovi@example.jp\r\nSubject: =?" +
         std::string(charset) + "?B?" + Base64Encode(Encode(charset, subject_utf8)) +
         "?=\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=" + std::string(charset) +
         "\r\nContent-Transfer-Encoding: " +
         (utf8                     ? "base64"
          : charset == "Shift_JIS" ? "8bit"
                                   : "7bit") +
         "\r\n\r\n" + (utf8 ? Base64Encode(body) + "\r\n" : body);
}

std::string ReceivedBodyUtf8(std::string_view raw) {
  FetchedMail mail = DecodeReceivedMail(raw);
  return SjisToUtf8(mail.body);
}

std::string ReceivedHeader(std::string_view raw, std::string_view name) {
  FetchedMail mail = DecodeReceivedMail(raw);
  if (SjisEqualsNoCase(name, "Subject")) return SjisToUtf8(mail.subject);
  for (const std::string& line : SplitLines(mail.header)) {
    // The strict size check keeps the index in range. For "To" the colon must be at index 2, so
    // "Topic: x" does not match.
    if (line.size() > name.size() && line[name.size()] == ':' &&
        SjisEqualsNoCase(std::string_view(line).substr(0, name.size()), name)) {
      return std::string(TrimBlanks(std::string_view(line).substr(name.size() + 1)));
    }
  }
  return "";
}

}  // namespace tovi::testing
