#include "mailformat/simple_message.h"

#include <array>

#include "mailformat/base64_form.h"
#include "mailformat/header_block.h"
#include "mailformat/line_breaks.h"
#include "mailformat/mime_charset.h"
#include "mailformat/quoted_printable.h"
#include "text/base64.h"
#include "text/sjis.h"

namespace tovi {
namespace {

enum class TransferEncoding { kIdentity, kQuotedPrintable, kBase64 };

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsPrintableAscii(char c) { return c > 0x20 && c < 0x7F; }

// A token of RFC 2045: printable ASCII but for the tspecials.
bool IsTokenChar(char c) {
  return IsPrintableAscii(c) &&
         std::string_view("()<>@,;:\\\"/[]?=").find(c) == std::string_view::npos;
}

// Every line a field whose name of printable ASCII stands right before its colon, or a
// continuation of the field before it that holds more than blanks; no lone CR or LF, no NUL
// byte.
// A header of any other shape may end, or be cut into fields, elsewhere in GMime's parser.
bool IsPlainHeaderBlock(std::string_view header) {
  if (header.empty() || header.find('\0') != std::string_view::npos) return false;
  for (std::size_t pos = 0; pos < header.size();) {
    const std::size_t end = header.find("\r\n", pos);
    if (end == std::string_view::npos) return false;
    const std::string_view line = header.substr(pos, end - pos);
    const bool first = pos == 0;
    pos = end + 2;
    if (line.empty() || line.find('\r') != std::string_view::npos ||
        line.find('\n') != std::string_view::npos) {
      return false;
    }
    if (IsBlank(line.front())) {
      if (first || TrimBlanks(line).empty()) return false;
      continue;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    for (std::size_t i = 0; i < colon; ++i) {
      if (!IsPrintableAscii(line[i])) return false;
    }
  }
  return true;
}

// Reads a Content-Type value piece by piece; every read leaves `pos` after what it took.
class ContentTypeReader {
 public:
  explicit ContentTypeReader(std::string_view value) : value_(value) {}

  bool AtEnd() {
    while (pos_ < value_.size() && IsBlank(value_[pos_])) ++pos_;
    return pos_ == value_.size();
  }
  bool Take(char c) {
    if (pos_ >= value_.size() || value_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  std::string_view Token() {
    const std::size_t start = pos_;
    while (pos_ < value_.size() && IsTokenChar(value_[pos_])) ++pos_;
    return value_.substr(start, pos_ - start);
  }
  // A quoted string of printable ASCII and blanks without backslashes, its quotes dropped;
  // nothing when there is none at `pos`.
  std::optional<std::string_view> QuotedString() {
    if (!Take('"')) return std::nullopt;
    const std::size_t start = pos_;
    while (pos_ < value_.size() && value_[pos_] != '"') {
      if (value_[pos_] == '\\' || !(IsPrintableAscii(value_[pos_]) || IsBlank(value_[pos_]))) {
        return std::nullopt;
      }
      ++pos_;
    }
    if (!Take('"')) return std::nullopt;
    return value_.substr(start, pos_ - 1 - start);
  }

 private:
  std::string_view value_;
  std::size_t pos_ = 0;
};

bool IsAllTokenChars(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!IsTokenChar(c)) return false;
  }
  return true;
}

// A value "text/subtype" with "; attribute=value" parameters (tokens or plain quoted strings,
// blanks around the semicolons only): its charset parameter, which must be a token and come at
// most once. False for any other type or form: comments, RFC 2231 "*" parameters, escapes and
// encoded words are GMime's to read.
bool ReadTextContentType(std::string_view value, std::string& charset) {
  ContentTypeReader reader(value);
  if (reader.AtEnd() || !SjisEqualsNoCase(reader.Token(), "text") || !reader.Take('/') ||
      reader.Token().empty()) {
    return false;
  }
  bool has_charset = false;
  while (!reader.AtEnd()) {
    if (!reader.Take(';') || reader.AtEnd()) return false;
    const std::string_view attribute = reader.Token();
    if (attribute.empty() || attribute.find('*') != std::string_view::npos || !reader.Take('=')) {
      return false;
    }
    std::optional<std::string_view> parameter = reader.QuotedString();
    if (!parameter) parameter = reader.Token();
    if (parameter->empty()) return false;
    if (SjisEqualsNoCase(attribute, "charset")) {
      if (has_charset || !IsAllTokenChars(*parameter)) return false;
      has_charset = true;
      charset = std::string(*parameter);
    }
  }
  return true;
}

bool ReadTransferEncoding(std::string_view value, TransferEncoding& encoding) {
  const std::string label = SjisToLower(TrimBlanks(value));
  if (label == "7bit" || label == "8bit" || label == "binary") {
    encoding = TransferEncoding::kIdentity;
  } else if (label == "quoted-printable") {
    encoding = TransferEncoding::kQuotedPrintable;
  } else if (label == "base64") {
    encoding = TransferEncoding::kBase64;
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> SimpleMessageBody(std::string_view header, std::string_view body) {
  std::array<WantedField, 2> fields{WantedField{.name = kContentTypeField},
                                    WantedField{.name = kTransferEncodingField}};
  CollectHeaderFields(header, fields);
  return SimpleMessageBody(header, body, fields[0], fields[1]);
}

std::optional<std::string> SimpleMessageBody(std::string_view header, std::string_view body,
                                             const WantedField& content_type,
                                             const WantedField& transfer_encoding) {
  if (!IsPlainHeaderBlock(header)) return std::nullopt;
  if (content_type.count > 1 || transfer_encoding.count > 1) return std::nullopt;
  std::string charset;
  if (content_type.count == 1 && !ReadTextContentType(content_type.value, charset)) {
    return std::nullopt;
  }
  TransferEncoding encoding = TransferEncoding::kIdentity;
  if (transfer_encoding.count == 1 && !ReadTransferEncoding(transfer_encoding.value, encoding)) {
    return std::nullopt;
  }
  switch (encoding) {
    case TransferEncoding::kIdentity:
      return NormaliseLineBreaks(MimeTextToSjis(charset, body));
    case TransferEncoding::kQuotedPrintable:
      return NormaliseLineBreaks(MimeTextToSjis(charset, QuotedPrintableDecode(body)));
    case TransferEncoding::kBase64:
      if (!IsCanonicalBase64(body)) return std::nullopt;
      return NormaliseLineBreaks(MimeTextToSjis(charset, Base64Decode(body)));
  }
  return std::nullopt;
}

}  // namespace tovi
