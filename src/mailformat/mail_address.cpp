#include "mailformat/mail_address.h"

#include <optional>

#include "mailformat/gmime_handles.h"
#include "mailformat/mime_charset.h"
#include "mailformat/rfc2047_decode.h"
#include "mailformat/rfc2047_encode.h"
#include "text/code_page.h"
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

// A display name of ASCII atoms and spaces, or one quoted string of printable ASCII
// without escapes, either holding no encoded word: the address parser gives it as written.
bool IsPlainDisplayName(std::string_view name) {
  const bool quoted = name.size() >= 2 && name.front() == '"' && name.back() == '"';
  if (quoted) name = name.substr(1, name.size() - 2);
  if (name.empty() || name.front() == ' ' || name.back() == ' ' ||
      name.find("=?") != std::string_view::npos) {
    return false;
  }
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    const bool allowed =
        quoted ? byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\'
               : IsAsciiAlnum(byte) || c == ' ' || kAtomSpecials.find(c) != std::string_view::npos;
    if (!allowed) return false;
  }
  return true;
}

// "name <address>" with a plain name and a plain address: "name <address>" as the parser gives
// it, quotes dropped; nothing for any other form.
std::optional<std::string> PlainNamedSender(std::string_view value) {
  const std::size_t open = value.find(" <");
  if (open == std::string_view::npos || value.back() != '>') return std::nullopt;
  const std::string_view name = value.substr(0, open);
  const std::string_view address = value.substr(open + 2, value.size() - open - 3);
  if (!IsPlainDisplayName(name) || !IsPlainAddress(address)) return std::nullopt;
  const bool quoted = name.front() == '"';
  return std::string(quoted ? name.substr(1, name.size() - 2) : name) + " <" +
         std::string(address) + ">";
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
