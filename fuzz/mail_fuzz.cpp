// Received mail is outside input: the MIME decoding, the plain-text selection, the attachment
// names and the sender text must take any bytes.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "mail/authentication_results.h"
#include "mail/header_fields.h"
#include "mail/message_parser.h"
#include "mailformat/message_decode.h"
#include "mailformat/rfc2047_decode.h"
#include "mailformat/rfc2231.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  tovi::FetchedMail fetched = tovi::DecodeReceivedMail(raw);
  tovi::MimeSelection selection = tovi::SplitMime(fetched.header, fetched.body);
  // The parser also sees the raw text directly, as a header block and a body.
  const std::size_t split = raw.find("\r\n\r\n");
  if (split != std::string_view::npos) tovi::SplitMime(raw.substr(0, split), raw.substr(split));
  tovi::MailMessage mail;
  tovi::ParseSender(fetched.sender, mail);
  tovi::ParseSender(raw, mail);
  tovi::PartFileName(raw);
  tovi::DecodeHeaderWords(raw);
  tovi::ExtendedParameter(raw, "filename");
  const auto results = tovi::HeaderFieldValues(fetched.header, "Authentication-Results");
  tovi::AuthenticatedBy(results, "mx.example.jp", "example.jp");
  tovi::ShowsPassFor(tovi::ParseAuthenticationResults(raw), "example.jp");
  return 0;
}
