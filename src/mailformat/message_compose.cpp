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

// The body's charset label; the UTF-8 body is converted in place when it goes as ISO-2022-JP.
std::string_view EncodeBody(std::string& text) {
  if (!HasHighBytes(text)) return "us-ascii";
  std::string jis;
  if (!ConvertStrictly("ISO-2022-JP", "UTF-8", text, jis)) return "utf-8";
  text = std::move(jis);
  return "iso-2022-jp";
}

// Base64 in lines of 76 characters, each ended by CR LF.
void AppendBase64Lines(std::string& out, std::string_view bytes) {
  const std::string encoded = Base64Encode(bytes);
  for (std::size_t pos = 0; pos < encoded.size(); pos += kMaxEncodedLine) {
    out.append(encoded, pos, kMaxEncodedLine).append("\r\n");
  }
}

// Room for the header lines beside the body, so that the mail is built without growing.
std::size_t WireSize(const WireMail& mail, std::size_t body_size, bool base64) {
  const std::size_t headers = 512 + 2 * (mail.from.size() + mail.to.size() + mail.subject.size() +
                                         mail.header_lines.size());
  const std::size_t body = base64 ? body_size / 57 * 78 + 80 : body_size;
  return headers + body;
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
  // Every line, the last one too, ends with CR LF. The line breaks are made after the
  // conversion, which takes a cut-off character and the CR after it as one character.
  std::string body = NormaliseLineBreaks(SjisToUtf8(mail.body));
  const std::string_view charset = EncodeBody(body);
  const bool base64 = charset == "utf-8";

  std::string out;
  out.reserve(WireSize(mail, body.size(), base64));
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
  AppendHeader(out, "Content-Type", std::string("text/plain; charset=").append(charset));
  AppendHeader(out, "Content-Transfer-Encoding", base64 ? "base64" : "7bit");
  out += "\r\n";
  if (base64) {
    AppendBase64Lines(out, body);
  } else {
    out += body;
  }
  return out;
}

}  // namespace tovi
