#include "mailformat/message_compose.h"

#include "mailformat/header_block.h"
#include "mailformat/header_fold.h"
#include "mailformat/line_breaks.h"
#include "mailformat/mail_address.h"
#include "mailformat/mail_date.h"
#include "mailformat/message_id.h"
#include "mailformat/mime_charset.h"
#include "mailformat/rfc2047_encode.h"
#include "text/base64.h"
#include "text/code_page.h"

namespace tovi {
namespace {

// "Subject: " and a little room.
constexpr std::size_t kSubjectLineUsed = 9;

// The body's charset label, with the body in it in `encoded`.
std::string CharsetFor(std::string_view utf8, std::string& encoded) {
  if (!HasHighBytes(utf8)) {
    encoded.assign(utf8);
    return "us-ascii";
  }
  if (ConvertStrictly("ISO-2022-JP", "UTF-8", utf8, encoded)) return "iso-2022-jp";
  encoded.assign(utf8);
  return "utf-8";
}

// Base64 in lines of 76 characters, each ended by CR LF.
std::string Base64Lines(std::string_view bytes) {
  const std::string encoded = Base64Encode(bytes);
  std::string out;
  for (std::size_t pos = 0; pos < encoded.size(); pos += kMaxEncodedLine) {
    out.append(encoded, pos, kMaxEncodedLine).append("\r\n");
  }
  return out;
}

// A header value on one line. Subjects and names come from received mail, whose encoded words
// may decode to line breaks: written as they are, they would start header lines of the
// sender's choosing in the mail to the phone. Control bytes are never Shift_JIS trail bytes,
// so a byte-wise replacement is safe.
std::string OneLine(std::string_view sjis) {
  std::string line(sjis);
  for (char& c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t') || byte == 0x7F) c = ' ';
  }
  return line;
}

}  // namespace

std::string ComposeWireMail(const WireMail& mail, std::chrono::system_clock::time_point date) {
  std::string out;
  AppendHeader(out, "Date", MailDate(date));
  AppendHeader(out, "From", AddressText(OneLine(mail.from)));
  AppendHeader(out, "To", AddressText(OneLine(mail.to)));
  AppendHeader(out, "Subject", EncodeWords(SjisToUtf8(OneLine(mail.subject)), kSubjectLineUsed));
  for (const auto& [name, value] : HeaderLines(mail.header_lines)) {
    AppendHeader(out, name, EncodeWords(SjisToUtf8(OneLine(value)), name.size() + 2));
  }
  const std::string envelope = SjisToUtf8(EnvelopeAddress(mail.from));
  const std::size_t at = envelope.rfind('@');
  AppendHeader(out, "Message-Id",
               MessageId(date, at == std::string::npos ? "localhost" : envelope.substr(at + 1)));
  AppendHeader(out, "MIME-Version", "1.0");

  // Every line, the last one too, ends with CR LF. The line breaks are made after the
  // conversion, which takes a cut-off character and the CR after it as one character.
  std::string body;
  const std::string charset = CharsetFor(NormaliseLineBreaks(SjisToUtf8(mail.body)), body);
  const bool base64 = charset == "utf-8";
  AppendHeader(out, "Content-Type", "text/plain; charset=" + charset);
  AppendHeader(out, "Content-Transfer-Encoding", base64 ? "base64" : "7bit");
  out += "\r\n";
  out += base64 ? Base64Lines(body) : body;
  return out;
}

}  // namespace tovi
