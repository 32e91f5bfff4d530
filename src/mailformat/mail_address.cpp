#include "mailformat/mail_address.h"

#include <optional>

#include "mailformat/base64_form.h"
#include "mailformat/gmime_handles.h"
#include "mailformat/mime_charset.h"
#include "mailformat/rfc2047_decode.h"
#include "mailformat/rfc2047_encode.h"
#include "text/code_page.h"
#include "text/hex_digit.h"
#include "text/sjis.h"

namespace tovi {
namespace {

// "From: " and "To: " and a little room.
constexpr std::size_t kAddressLineUsed = 8;

// What an atom may hold besides ASCII letters and digits.
constexpr std::string_view kAtomSpecials = "!#$%&'*+-/=?^_`{|}~";

bool NeedsQuotes(std::string_view name) {
  return name.find_first_of("()<>[]:;@\\,.\"") != std::string_view::npos;
}

// Whatever the locale: bytes above 0x7F are never part of a plain address.
bool IsAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// An address and nothing else, in the plainest form (dot-atoms of ASCII on both sides of the
// "@"), as most received mail has it: read as it stands, it is what the address parser gives,
// without the parser's objects for every mail.
bool IsPlainAddress(std::string_view value) {
  const std::size_t at = value.find('@');
  if (at == std::string_view::npos) return false;
  const auto is_dot_atom = [&](std::string_view part, bool domain) {
    if (part.empty() || part.front() == '.' || part.back() == '.') return false;
    for (std::size_t i = 0; i < part.size(); ++i) {
      const auto c = static_cast<unsigned char>(part[i]);
      if (c == '.') {
        if (part[i + 1] == '.') return false;
      } else if (!IsAsciiAlnum(c) && (domain ? c != '-' : kAtomSpecials.find(c) == part.npos)) {
        return false;
      }
    }
    return true;
  };
  return is_dot_atom(value.substr(0, at), false) && is_dot_atom(value.substr(at + 1), true);
}

// A display name of ASCII atoms and spaces, or one quoted string of printable ASCII without
// escapes, either holding no encoded word: as the address parser gives it, quotes dropped.
std::optional<std::string> PlainDisplayName(std::string_view name) {
  const bool quoted = name.size() >= 2 && name.front() == '"' && name.back() == '"';
  if (quoted) name = name.substr(1, name.size() - 2);
  if (name.empty() || name.front() == ' ' || name.back() == ' ' ||
      name.find("=?") != std::string_view::npos) {
    return std::nullopt;
  }
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    const bool allowed =
        quoted ? byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\'
               : IsAsciiAlnum(byte) || c == ' ' || kAtomSpecials.find(c) != std::string_view::npos;
    if (!allowed) return std::nullopt;
  }
  return std::string(name);
}

// The charsets whose words the address parser converts with iconv under the same name.
bool IsEncodedNameCharset(std::string_view charset) {
  return SjisEqualsNoCase(charset, "iso-2022-jp") || SjisEqualsNoCase(charset, "utf-8");
}

// An encoded word's text in the form every reader reads alike: canonical Base64, or "Q" text in
// which every "=" starts a hexadecimal escape.
bool IsPlainWordText(const EncodedWord& word) {
  if (word.text.empty()) return false;
  if (word.encoding == 'B' || word.encoding == 'b') {
    return word.text.find_first_of("\r\n") == std::string_view::npos &&
           IsCanonicalBase64(word.text);
  }
  for (std::size_t i = 0; i < word.text.size(); ++i) {
    // What a word in a phrase may hold (RFC 2047 5 (3)); any other byte, a quote above all, the
    // parser reads as part of the phrase around the word.
    const auto byte = static_cast<unsigned char>(word.text[i]);
    if (!IsAsciiAlnum(byte) &&
        std::string_view("!*+-/=_").find(word.text[i]) == std::string_view::npos) {
      return false;
    }
    if (word.text[i] == '=' && (i + 2 >= word.text.size() || HexValue(word.text[i + 1]) < 0 ||
                                HexValue(word.text[i + 2]) < 0)) {
      return false;
    }
  }
  return true;
}

// The parser trims the decoded name.
bool HasEdgeBlank(std::string_view utf8) {
  const auto is_blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; };
  return utf8.empty() || is_blank(utf8.front()) || is_blank(utf8.back());
}

// A display name of encoded words alone, blanks between them, each valid in its charset on its
// own and all of them together in the last one's: their text through iconv into UTF-8, as the
// parser reads it, and on into Shift_JIS. Nothing for any other name. The parser converts some
// neighbouring words together and others one by one; here both must read alike.
std::optional<std::string> EncodedDisplayName(std::string_view name) {
  std::string charset;
  std::string bytes;
  std::string word_by_word;
  bool padded = false;
  for (std::size_t pos = 0; pos < name.size();) {
    if (pos > 0) {
      // The parser decodes the Base64 of neighbouring words as one text, which ends at the
      // first padding "=".
      const std::size_t word_end = pos;
      while (pos < name.size() && (name[pos] == ' ' || name[pos] == '\t')) ++pos;
      if (padded || pos == word_end) return std::nullopt;
    }
    const std::optional<EncodedWord> word = ReadEncodedWord(name.substr(pos));
    std::string utf8;
    if (!word || !IsPlainWordText(*word) || !IsEncodedNameCharset(word->charset) ||
        !ConvertStrictly("UTF-8", word->charset.c_str(), word->bytes, utf8)) {
      return std::nullopt;
    }
    charset = word->charset;
    padded = word->text.back() == '=';
    word_by_word += utf8;
    bytes += word->bytes;
    pos += word->length;
  }
  std::string utf8;
  if (charset.empty() || !ConvertStrictly("UTF-8", charset.c_str(), bytes, utf8) ||
      utf8 != word_by_word || HasEdgeBlank(utf8)) {
    return std::nullopt;
  }
  return Utf8ToSjis(utf8);
}

// "name <address>" with a plain or plainly encoded name and a plain address: the name and
// address as the parser gives them; nothing for any other form.
std::optional<std::string> PlainNamedSender(std::string_view value) {
  const std::size_t open = value.find(" <");
  if (open == std::string_view::npos || value.back() != '>') return std::nullopt;
  const std::string_view name = value.substr(0, open);
  const std::string_view address = value.substr(open + 2, value.size() - open - 3);
  if (!IsPlainAddress(address)) return std::nullopt;
  std::optional<std::string> sjis_name = PlainDisplayName(name);
  if (!sjis_name) sjis_name = EncodedDisplayName(name);
  if (!sjis_name) return std::nullopt;
  return *sjis_name + " <" + std::string(address) + ">";
}

}  // namespace

std::string EnvelopeAddress(std::string_view from) {
  std::size_t open = from.find('<');
  if (open != std::string_view::npos) {
    std::size_t close = from.find('>', open);
    return std::string(TrimBlanks(from.substr(
        open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1)));
  }
  return std::string(TrimBlanks(from));
}

std::string SenderText(std::string_view from_value) {
  if (IsPlainAddress(from_value)) return std::string(from_value);
  if (std::optional<std::string> sender = PlainNamedSender(from_value)) return *sender;
  InitGMime();
  GRef<InternetAddressList> list(
      internet_address_list_parse(nullptr, std::string(from_value).c_str()));
  std::string sender;
  if (list && internet_address_list_length(list.get()) > 0) {
    InternetAddress* address = internet_address_list_get_address(list.get(), 0);
    if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
      const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
      const char* name = internet_address_get_name(address);
      std::string sjis_addr = Utf8ToSjis(addr ? addr : "");
      std::string sjis_name = Utf8ToSjis(name ? name : "");
      sender = sjis_name.empty() ? sjis_addr : sjis_name + " <" + sjis_addr + ">";
    }
  }
  // Not an address GMime can read: the decoded text as it stands.
  return sender.empty() ? DecodeHeaderWords(from_value) : sender;
}

std::string AddressText(std::string_view sjis) {
  const std::string address = SjisToUtf8(EnvelopeAddress(sjis));
  const std::size_t open = sjis.find('<');
  std::string name = open == std::string_view::npos
                         ? std::string()
                         : std::string(TrimBlanks(SjisToUtf8(sjis.substr(0, open))));
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
    name = name.substr(1, name.size() - 2);
  }
  if (name.empty()) return address;
  if (HasHighBytes(name)) return EncodeWords(name, kAddressLineUsed) + " <" + address + ">";
  if (NeedsQuotes(name)) return "\"" + name + "\" <" + address + ">";
  return name + " <" + address + ">";
}

}  // namespace tovi
