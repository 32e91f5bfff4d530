/*
 * Translates mail in both directions between its wire form and the Shift_JIS text the relay works
 * with. Receiving starts in DecodeReceivedMail, which cuts out the raw header block itself for
 * subject and sender, then lets GMime parse the message and walks the part tree in AppendBody;
 * MimeTextToSjis turns text leaves and encoded words into Shift_JIS. Sending starts in
 * ComposeWireMail, which builds headers and body as strings without GMime and chooses ASCII,
 * ISO-2022-JP or UTF-8 by trial conversion. GMime has to be initialised before its first call, so
 * the entry points that use it begin with InitGMime.
 */
#include "platform/mail_transport_mime.h"

#include <gmime/gmime.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <random>
#include <vector>

#include "text/base64.h"
#include "text/code_page.h"
#include "text/hex_digit.h"
#include "text/iconv_cache.h"
#include "text/jconvert.h"
#include "text/sjis.h"

namespace tovi {
namespace {

// The transport's texts were read into buffers of this size; longer texts are cut.
constexpr std::size_t kFieldLimit = 8192;

void PinCharsetModules();

// Cheap to call again: once the flag is set, g_mime_init is not repeated.
void InitGMime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
  PinCharsetModules();
}

// Owns one GObject reference.
template <typename T>
class GRef {
 public:
  // Takes over the caller's reference without adding one, so it suits new objects and not the
  // borrowed pointers that GMime's get functions return. Copying is disabled because two owners
  // would release one reference twice.
  explicit GRef(T* object = nullptr) : object_(object) {}
  ~GRef() {
    if (object_) g_object_unref(object_);
  }
  GRef(const GRef&) = delete;
  GRef& operator=(const GRef&) = delete;
  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_;
};

// Owns a g_malloc'ed string.
class GString_ {
 public:
  explicit GString_(char* text) : text_(text) {}
  ~GString_() { g_free(text_); }
  GString_(const GString_&) = delete;
  GString_& operator=(const GString_&) = delete;
  std::string str() const { return text_ ? std::string(text_) : std::string(); }

 private:
  char* text_;
};

// GMime ends lines with a bare LF by default; the DOS setting makes the headers it prints match
// the CR LF that AppendBody writes around them.
class FormatOptions {
 public:
  FormatOptions() : options_(g_mime_format_options_new()) {
    g_mime_format_options_set_newline_format(options_, GMIME_NEWLINE_FORMAT_DOS);
  }
  ~FormatOptions() { g_mime_format_options_free(options_); }
  FormatOptions(const FormatOptions&) = delete;
  FormatOptions& operator=(const FormatOptions&) = delete;
  GMimeFormatOptions* get() const { return options_; }

 private:
  GMimeFormatOptions* options_;
};

// Touches A to Z alone, whatever the locale, so charset labels compare the same everywhere and
// bytes from 0x80 up pass unchanged.
std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool HasHighBytes(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Opening a descriptor loads its charset's module and closing the last one unloads it again,
// which costs more than a whole mail's conversion; the relay's workers come and go, so the
// modules the mail format needs stay loaded for the life of the program, and each thread keeps
// its own open descriptors.
// Holds a converter for each of these charsets open for the life of the program, so that
// their modules stay loaded between mails; closed at exit like everything else it owns.
class PinnedCharsets {
 public:
  PinnedCharsets() {
    for (const char* charset : {"CP932", "ISO-2022-JP", "EUC-JP-MS"}) {
      iconv_t converter = iconv_open(charset, "UTF-8");
      // A charset that iconv can't open is skipped, so the vector holds valid descriptors only and
      // the destructor can close each one.
      if (converter != reinterpret_cast<iconv_t>(-1)) converters_.push_back(converter);
    }
  }
  ~PinnedCharsets() {
    for (iconv_t converter : converters_) iconv_close(converter);
  }
  PinnedCharsets(const PinnedCharsets&) = delete;
  PinnedCharsets& operator=(const PinnedCharsets&) = delete;

 private:
  std::vector<iconv_t> converters_;
};

// The local static is built on the first call, by one thread even when several arrive together.
void PinCharsetModules() { static const PinnedCharsets pinned; }

iconv_t CachedIconv(const char* to, const char* from) {
  PinCharsetModules();
  return ThreadIconv(to, from);
}

// Converts without any replacement; false when some character has no form in `to`.
bool ConvertStrictly(const char* to, const char* from, std::string_view text, std::string& out) {
  iconv_t cd = CachedIconv(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out.clear();
  char* src = const_cast<char*>(text.data());
  std::size_t left = text.size();
  char buffer[4096];
  for (;;) {
    char* dst = buffer;
    std::size_t room = sizeof buffer;
    // Once the input is used up, the call with null input makes iconv write the sequence that
    // returns a stateful charset to its initial state: ISO-2022-JP text ending in Japanese gets
    // its ESC ( B here. The loop ends when no input is left and a pass writes nothing.
    std::size_t rc =
        left > 0 ? iconv(cd, &src, &left, &dst, &room) : iconv(cd, nullptr, nullptr, &dst, &room);
    out.append(buffer, dst - buffer);
    if (rc == static_cast<std::size_t>(-1)) {
      // E2BIG means that the buffer is full; its contents are already in `out`, and src and left
      // have moved on, so the next pass resumes there. Other errors, such as malformed input, end
      // the conversion and leave in `out` what was converted so far.
      if (errno == E2BIG) continue;
      return false;
    }
    if (left == 0 && dst == buffer) return true;
  }
}

// iconv checks its input as it reads, so converting UTF-8 to itself fails on a malformed or
// truncated sequence. Empty text counts as valid.
bool IsValidUtf8(std::string_view text) {
  std::string unused;
  return ConvertStrictly("UTF-8", "UTF-8", text, unused);
}

// A text without a declared charset: UTF-8 is recognised by being valid UTF-8, JIS and EUC-JP
// by detection; anything else is taken to be Shift_JIS already.
std::string UndeclaredToSjis(std::string_view bytes) {
  // ISO-2022-JP consists of 7-bit bytes and is therefore valid UTF-8 as well; without the test for
  // high bytes it would be taken for UTF-8 and would never reach the detection below.
  if (HasHighBytes(bytes) && IsValidUtf8(bytes)) return Utf8ToSjis(bytes);
  return ConvertCode(bytes, kcSjis);
}

std::string NormaliseLineBreaks(std::string_view text) { return JoinLines(SplitLines(text)); }

// The raw header block of a message (up to its first empty line), with CR LF line ends, and
// the offset of the body.
std::string RawHeaderBlock(std::string_view raw, std::size_t& body_offset) {
  std::string header;
  std::size_t pos = 0;
  while (pos < raw.size()) {
    std::size_t end = raw.find('\n', pos);
    std::size_t next = end == std::string_view::npos ? raw.size() : end + 1;
    std::string_view line =
        raw.substr(pos, (end == std::string_view::npos ? raw.size() : end) - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = next;
    // pos is already past the empty line, so the offset names the first body byte: for "A: 1", CR
    // LF, CR LF, "hi" it is 8. Without an empty line everything is header and the offset equals
    // raw.size().
    if (line.empty()) break;
    header.append(line);
    header.append("\r\n");
  }
  body_offset = pos;
  return header;
}

// The unfolded value of the first header field `name` in a header block; empty when absent.
std::string HeaderField(std::string_view header, std::string_view name) {
  std::vector<std::string> lines = SplitLines(header);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // The length test comes first because it keeps the index of the colon in range. Asking for the
    // colon right after the name stops "Subject" from matching a longer field name that begins the
    // same way.
    if (line.size() <= name.size() || line[name.size()] != ':' ||
        !SjisEqualsNoCase(std::string_view(line).substr(0, name.size()), name)) {
      continue;
    }
    std::string value = line.substr(name.size() + 1);
    // Continuation lines are joined with their leading blank kept, so "a" followed by " b" gives
    // "a b".
    for (std::size_t j = i + 1;
         j < lines.size() && !lines[j].empty() && (lines[j][0] == ' ' || lines[j][0] == '\t');
         ++j) {
      value += lines[j];
    }
    return std::string(TrimBlanks(value));
  }
  return {};
}

// The byte array belongs to the stream, so its bytes are copied out before the stream is released.
std::string StreamBytes(GMimeStream* stream) {
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
  return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

// With `decode` the wrapper undoes the transfer encoding as it writes; without it the stored
// stream is copied as it is, base64 text included. The wrapper and its stream are borrowed from
// the part, so only the new memory stream is held in a GRef. A part without content gives an empty
// string.
std::string PartContent(GMimePart* part, bool decode) {
  GMimeDataWrapper* wrapper = g_mime_part_get_content(part);
  if (!wrapper) return {};
  GRef<GMimeStream> out(g_mime_stream_mem_new());
  if (decode) {
    g_mime_data_wrapper_write_to_stream(wrapper, out.get());
  } else {
    GMimeStream* source = g_mime_data_wrapper_get_stream(wrapper);
    // The copy starts at the stream's current position, so an earlier read would otherwise shorten
    // it.
    g_mime_stream_reset(source);
    g_mime_stream_write_to_stream(source, out.get());
  }
  return StreamBytes(out.get());
}

// A part without a content type counts as text, in line with MIME's default of text/plain.
bool IsTextPart(GMimeObject* object) {
  GMimeContentType* type = g_mime_object_get_content_type(object);
  return !type || g_mime_content_type_is_type(type, "text", "*");
}

// The body of `object` (without its own headers) as the relay reads it.
void AppendBody(GMimeObject* object, const FormatOptions& format, std::string& out) {
  // A multipart is written back as delimiter, child headers and child body, with a recursive call
  // for each child. Text before the first delimiter and after the last is not carried over.
  if (GMIME_IS_MULTIPART(object)) {
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    const std::string boundary =
        g_mime_multipart_get_boundary(multipart) ? g_mime_multipart_get_boundary(multipart) : "";
    const int count = g_mime_multipart_get_count(multipart);
    for (int i = 0; i < count; ++i) {
      GMimeObject* child = g_mime_multipart_get_part(multipart, i);
      out += "--" + boundary + "\r\n";
      out += GString_(g_mime_object_get_headers(child, format.get())).str();
      out += "\r\n";
      AppendBody(child, format, out);
      // The next delimiter has to begin a line of its own, so a line end is added when the output
      // doesn't already end with one.
      if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) out += "\r\n";
    }
    out += "--" + boundary + "--\r\n";
  } else if (GMIME_IS_PART(object)) {
    GMimePart* part = GMIME_PART(object);
    if (IsTextPart(object)) {
      const char* charset = g_mime_object_get_content_type_parameter(object, "charset");
      // A missing charset becomes an empty label, which makes MimeTextToSjis detect the encoding.
      out += NormaliseLineBreaks(MimeTextToSjis(charset ? charset : "", PartContent(part, true)));
    } else {
      // Other parts keep their transfer encoding, so a base64 attachment stays base64 text that
      // can still be decoded by its part headers.
      out += NormaliseLineBreaks(PartContent(part, false));
    }
  } else if (GMIME_IS_MESSAGE_PART(object)) {
    GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
    // An attached message is written whole, its own headers first, and its text is neither decoded
    // nor converted.
    if (inner) out += GString_(g_mime_object_to_string(GMIME_OBJECT(inner), format.get())).str();
  }
}

// "name <address>", or the bare address, from a From header value.
std::string SenderText(std::string_view from_value) {
  // The list is owned here while its addresses are borrowed from it, so the strings are copied
  // into `sender` before the unref. Only the first address counts; if it is a group and not a
  // mailbox, `sender` stays empty and the fallback applies.
  InternetAddressList* list = internet_address_list_parse(nullptr, std::string(from_value).c_str());
  std::string sender;
  if (list && internet_address_list_length(list) > 0) {
    InternetAddress* address = internet_address_list_get_address(list, 0);
    if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
      const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
      const char* name = internet_address_get_name(address);
      std::string sjis_addr = Utf8ToSjis(addr ? addr : "");
      std::string sjis_name = Utf8ToSjis(name ? name : "");
      sender = sjis_name.empty() ? sjis_addr : sjis_name + " <" + sjis_addr + ">";
    }
  }
  if (list) g_object_unref(list);
  // Not an address GMime can read: the decoded text as it stands.
  return sender.empty() ? DecodeHeaderWords(from_value) : sender;
}

// An "=" without two hex digits after it is kept as it stands. For example, "a=41_b" gives "aA b".
std::string QDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '_') {
      out += ' ';
    } else if (text[i] == '=' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// One encoded word "=?charset?B|Q?text?=" at `pos`; its decoded Shift_JIS and its length.
bool DecodeWordAt(std::string_view raw, std::size_t pos, std::string& sjis, std::size_t& length) {
  // Where the result is false, `sjis` and `length` are left as they were and the caller reads the
  // byte at `pos` as ordinary text.
  if (raw.compare(pos, 2, "=?") != 0) return false;
  std::size_t q1 = raw.find('?', pos + 2);
  if (q1 == std::string_view::npos || q1 + 2 >= raw.size() || raw[q1 + 2] != '?') return false;
  const char encoding = raw[q1 + 1];
  // The search starts behind the question mark that follows the encoding letter. One byte earlier,
  // that mark and an "=" opening a Q text would pass for the end. In "=?utf-8?Q?=41?=" q1 is 7,
  // the text starts at 10, the end is found at 13 and `length` becomes 15.
  std::size_t end = raw.find("?=", q1 + 3);
  if (end == std::string_view::npos) return false;
  std::string charset(raw.substr(pos + 2, q1 - pos - 2));
  // RFC 2231 allows a language after the charset, as in "utf-8*en"; the label is cut at the star
  // so that it can be looked up.
  if (std::size_t star = charset.find('*'); star != std::string::npos) charset.resize(star);
  std::string_view text = raw.substr(q1 + 3, end - q1 - 3);
  std::string bytes;
  if (encoding == 'B' || encoding == 'b') {
    bytes = Base64Decode(text);
  } else if (encoding == 'Q' || encoding == 'q') {
    bytes = QDecode(text);
  } else {
    return false;
  }
  sjis = MimeTextToSjis(charset, bytes);
  length = end + 2 - pos;
  return true;
}

// Returns the charset label and leaves the text in that charset in `encoded`. A failed ISO-2022-JP
// attempt can leave a partial result there, which the UTF-8 case overwrites.
std::string CharsetFor(std::string_view utf8, std::string& encoded) {
  if (!HasHighBytes(utf8)) {
    encoded.assign(utf8);
    return "us-ascii";
  }
  if (ConvertStrictly("ISO-2022-JP", "UTF-8", utf8, encoded)) return "iso-2022-jp";
  encoded.assign(utf8);
  return "utf-8";
}

std::vector<std::pair<std::string, std::string>> HeaderLines(std::string_view lines) {
  std::vector<std::pair<std::string, std::string>> headers;
  for (const std::string& line : SplitLines(lines)) {
    std::size_t colon = line.find(':');
    // A line without a colon, or with nothing before it, is no header and is skipped. One blank
    // after the colon is dropped below because AppendHeader writes its own.
    if (colon == std::string::npos || colon == 0) continue;
    std::string value = line.substr(colon + 1);
    if (!value.empty() && value[0] == ' ') value.erase(0, 1);
    headers.emplace_back(line.substr(0, colon), value);
  }
  return headers;
}

// The lead byte gives the length, so 0xE3 means 3. A stray continuation byte counts as 1 and a
// sequence cut off by the end is shortened to what is left; with `pos` inside the text the result
// is at least 1, so the loop in EncodeWords moves on.
std::size_t Utf8CharLength(std::string_view text, std::size_t pos) {
  const unsigned char lead = static_cast<unsigned char>(text[pos]);
  std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return std::min(length, text.size() - pos);
}

// RFC 2047 "B" words for a header text, folded between words so that no line passes 76
// characters (`first_line_used` are taken by the header's name); for ISO-2022-JP each word is
// back in ASCII at its end, as Japanese phones expect.
std::string EncodeWords(std::string_view utf8, std::size_t first_line_used) {
  if (!HasHighBytes(utf8)) return std::string(utf8);
  std::string probe;
  // The charset is settled for the whole text, so its words share one prefix and the pieces
  // converted later contain no character that ISO-2022-JP lacks.
  const bool jis = ConvertStrictly("ISO-2022-JP", "UTF-8", utf8, probe);
  const std::string prefix = jis ? "=?ISO-2022-JP?B?" : "=?UTF-8?B?";
  std::vector<std::string> words;
  auto room = [&] {
    // Later lines begin with the blank of the fold, hence 75 and not 76. Capping the used part at
    // 40 keeps the subtraction below from wrapping for a long header name. A Subject in
    // ISO-2022-JP has 76 - 9 - 16 - 2 = 49 characters for its first word, of which base64 can fill
    // 48.
    const std::size_t line = words.empty() ? 76 - std::min<std::size_t>(first_line_used, 40) : 75;
    return line - prefix.size() - 2;
  };
  // Most texts fit one word; only a longer one is cut, character by character.
  const std::string whole = Base64Encode(jis ? probe : std::string(utf8));
  if (whole.size() <= room()) return prefix + whole + "?=";
  std::string chunk;
  std::string encoded_chunk;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::size_t length = Utf8CharLength(utf8, pos);
    std::string candidate = chunk + std::string(utf8.substr(pos, length));
    std::string encoded = candidate;
    // The candidate is converted from its start each time, because the escape sequences around it
    // depend on the characters between them; joining characters converted singly would repeat
    // those sequences and waste room.
    if (jis) ConvertStrictly("ISO-2022-JP", "UTF-8", candidate, encoded);
    // An empty chunk accepts its character even if it doesn't fit, which guarantees progress. When
    // a word is full, `pos` stays where it is and the same character opens the next word.
    if (!chunk.empty() && Base64Encode(encoded).size() > room()) {
      words.push_back(prefix + Base64Encode(encoded_chunk) + "?=");
      chunk.clear();
      continue;
    }
    chunk = std::move(candidate);
    encoded_chunk = std::move(encoded);
    pos += length;
  }
  if (!chunk.empty()) words.push_back(prefix + Base64Encode(encoded_chunk) + "?=");
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) out += (i ? "\n " : "") + words[i];
  return out;
}

bool NeedsQuotes(std::string_view name) {
  return name.find_first_of("()<>[]:;@\\,.\"") != std::string_view::npos;
}

// "From: " and "To: " and a little room.
constexpr std::size_t kAddressLineUsed = 8;

// "name <address>" for the From and To lines, the name in encoded words.
std::string AddressText(std::string_view sjis) {
  const std::string address = SjisToUtf8(EnvelopeAddress(sjis));
  // "<" lies below 0x40 and can't be the second byte of a Shift_JIS character, so a byte search
  // works here. The name is tested for quotes and special characters only after its conversion to
  // UTF-8, since "@" and the backslash can be such second bytes.
  const std::size_t open = sjis.find('<');
  std::string name = open == std::string_view::npos
                         ? std::string()
                         : std::string(TrimBlanks(SjisToUtf8(sjis.substr(0, open))));
  // Quotes come off first, or they would end up inside the encoded word; a name such as "Shop,
  // Tokyo" gets them back below because of its comma. The length test keeps a lone quote from
  // counting as both ends.
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
    name = name.substr(1, name.size() - 2);
  }
  if (name.empty()) return address;
  if (HasHighBytes(name)) return EncodeWords(name, kAddressLineUsed) + " <" + address + ">";
  if (NeedsQuotes(name)) return "\"" + name + "\" <" + address + ">";
  return name + " <" + address + ">";
}

// One header line (with its folds) for the wire; `value` is already encoded, folded with LF.
void AppendHeader(std::string& out, std::string_view name, std::string_view value) {
  out.append(name).append(": ");
  for (char c : value) {
    if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  out += "\r\n";
}

// RFC 5322 date in local time, the names in English whatever the locale.
std::string MailDate(std::chrono::system_clock::time_point when) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&seconds, &local);
  // tm_gmtoff counts seconds east of UTC. The sign is printed apart from the digits, which come
  // from the absolute value: -12600 gives -210 minutes and prints as -0330, where dividing the
  // signed value would put a minus on both halves.
  const long offset_minutes = local.tm_gmtoff / 60;
  const long offset = std::labs(offset_minutes);
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                kDays[local.tm_wday], local.tm_mday, kMonths[local.tm_mon], local.tm_year + 1900,
                local.tm_hour, local.tm_min, local.tm_sec, offset_minutes < 0 ? '-' : '+',
                offset / 60, offset % 60);
  return text;
}

// A Message-Id unique to this mail: the time and 64 random bits, at the sender's domain.
std::string MessageId(std::chrono::system_clock::time_point when, std::string_view domain) {
  // One generator per thread, seeded once, needs no lock; its bits tell apart mails composed in
  // the same microsecond.
  thread_local std::mt19937_64 random{std::random_device{}()};
  const unsigned long long bits = random();
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch()).count();
  char text[64];
  std::snprintf(text, sizeof text, "<%llx.%016llx@", static_cast<unsigned long long>(micros), bits);
  return text + std::string(domain) + ">";
}

// Base64 in lines of 76 characters, each ended by CR LF.
std::string Base64Lines(std::string_view bytes) {
  const std::string encoded = Base64Encode(bytes);
  std::string out;
  // append stops at the end of the string, so 100 characters give lines of 76 and 24. Empty input
  // gives no line.
  for (std::size_t pos = 0; pos < encoded.size(); pos += 76) {
    out.append(encoded, pos, 76).append("\r\n");
  }
  return out;
}

}  // namespace

std::string MimeTextToSjis(std::string_view charset, std::string_view bytes) {
  const std::string label = LowerAscii(TrimBlanks(charset));
  // An ASCII label says nothing useful about bytes that need converting, so it is treated like a
  // missing one and the encoding is detected.
  if (label.empty() || label == "us-ascii" || label == "ascii") return UndeclaredToSjis(bytes);
  static constexpr std::string_view kSjisLabels[] = {"shift_jis", "shift-jis",   "sjis",  "x-sjis",
                                                     "ms_kanji",  "windows-31j", "cp932", "ms932"};
  std::string out;
  if (std::find(std::begin(kSjisLabels), std::end(kSjisLabels), label) != std::end(kSjisLabels)) {
    ConvertToSjis("CP932", bytes, out);
  } else if (label == "euc-jp" || label == "x-euc-jp" || label == "eucjp") {
    ConvertToSjis("EUC-JP-MS", bytes, out);
  } else if (label.rfind("iso-2022-jp", 0) == 0 || label == "csiso2022jp") {
    // Mapped by arithmetic rather than by iconv's table, which refuses the NEC rows.
    out = JisToSjis(bytes);
  } else if (!ConvertToSjis(label, bytes, out)) {
    // For labels outside the lists above, detection steps in when ConvertToSjis reports failure.
    return UndeclaredToSjis(bytes);
  }
  return out;
}

// Tries an encoded word at each position and otherwise collects bytes in `plain`. A plain run is
// converted in one piece when a word or the end follows, because detection needs whole characters
// and works on the run's full text.
std::string DecodeHeaderWords(std::string_view raw) {
  std::string out;
  std::string pending_blank;  // blanks between two encoded words are dropped
  bool after_word = false;
  std::size_t pos = 0;
  std::string plain;
  auto flush_plain = [&] {
    if (!plain.empty()) out += UndeclaredToSjis(plain);
    plain.clear();
  };
  while (pos < raw.size()) {
    std::string decoded;
    std::size_t length = 0;
    if (DecodeWordAt(raw, pos, decoded, length)) {
      // Blanks after plain text belong to it, while blanks after a word only separate it from this
      // one. "A =?...?=" therefore keeps its blank, and one between two words is lost.
      if (!after_word) plain += pending_blank;
      pending_blank.clear();
      flush_plain();
      out += decoded;
      pos += length;
      after_word = true;
      continue;
    }
    const char c = raw[pos++];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      // CR and LF vanish while the blank of a fold is held back, so a folded header becomes one
      // line.
      if (c == ' ' || c == '\t') pending_blank += c;
      continue;
    }
    plain += pending_blank;
    pending_blank.clear();
    plain += c;
    after_word = false;
  }
  if (!after_word) plain += pending_blank;
  flush_plain();
  return out;
}

std::string ExtendedParameter(std::string_view part_header, std::string_view name) {
  InitGMime();
  const std::string star = std::string(name) + "*";
  for (const char* field : {"Content-Disposition", "Content-Type"}) {
    const std::string value = HeaderField(part_header, field);
    // The star covers "filename*=" as well as the numbered "filename*0="; a field with only a
    // plain parameter is passed over.
    if (SjisFindNoCase(value, star) == std::string::npos) continue;
    std::size_t semicolon = value.find(';');
    if (semicolon == std::string::npos) continue;
    // The parser expects parameters alone, so the leading value, such as "attachment", is cut off
    // together with its semicolon.
    GMimeParamList* params = g_mime_param_list_parse(nullptr, value.substr(semicolon + 1).c_str());
    if (!params) continue;
    std::string result;
    if (GMimeParam* param = g_mime_param_list_get_parameter(params, std::string(name).c_str())) {
      // The decoded text belongs to `params` and is copied into `result` before the unref below.
      if (const char* decoded = g_mime_param_get_value(param)) result = Utf8ToSjis(decoded);
    }
    g_object_unref(params);
    if (!result.empty()) return result;
  }
  return {};
}

FetchedMail DecodeReceivedMail(std::string_view raw) {
  InitGMime();
  FetchedMail mail;
  std::size_t body_offset = 0;
  mail.header = RawHeaderBlock(raw, body_offset);
  // Subject and sender are filled from the raw header before GMime parses the message, so they are
  // present even when the parse yields nothing.
  mail.subject = SjisSafeCut(DecodeHeaderWords(HeaderField(mail.header, "Subject")), kFieldLimit);
  mail.sender = SjisSafeCut(SenderText(HeaderField(mail.header, "From")), kFieldLimit);

  GRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(raw.data(), raw.size()));
  GRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  GRef<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
  GMimeObject* top = message ? g_mime_message_get_mime_part(message.get()) : nullptr;
  // Input without a usable MIME part still gives a mail: all that follows the header block becomes
  // the body, with its encoding detected.
  if (!top) {
    mail.body = NormaliseLineBreaks(UndeclaredToSjis(raw.substr(body_offset)));
    return mail;
  }
  FormatOptions format;
  AppendBody(top, format, mail.body);
  return mail;
}

std::string EnvelopeAddress(std::string_view from) {
  std::size_t open = from.find('<');
  if (open != std::string_view::npos) {
    std::size_t close = from.find('>', open);
    return std::string(TrimBlanks(from.substr(
        open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1)));
  }
  return std::string(TrimBlanks(from));
}

std::string ComposeWireMail(const WireMail& mail, std::chrono::system_clock::time_point date) {
  std::string out;
  AppendHeader(out, "Date", MailDate(date));
  AppendHeader(out, "From", AddressText(mail.from));
  AppendHeader(out, "To", AddressText(mail.to));
  // The second argument is the width of the header's name with colon and blank, 9 for "Subject: ".
  AppendHeader(out, "Subject", EncodeWords(SjisToUtf8(mail.subject), 9));
  for (const auto& [name, value] : HeaderLines(mail.header_lines)) {
    AppendHeader(out, name, EncodeWords(SjisToUtf8(value), name.size() + 2));
  }
  // Converted before the search because 0x40, the code of "@", can be the second byte of a
  // Shift_JIS character. The last "@" counts, since a quoted local part may hold one too.
  const std::string envelope = SjisToUtf8(EnvelopeAddress(mail.from));
  const std::size_t at = envelope.rfind('@');
  AppendHeader(out, "Message-Id",
               MessageId(date, at == std::string::npos ? "localhost" : envelope.substr(at + 1)));
  AppendHeader(out, "MIME-Version", "1.0");

  // Every line, the last one too, ends with CR LF.
  std::string body;
  // Line breaks are settled before the encoding, because they can no longer be adjusted inside
  // base64. CharsetFor leaves `body` in the charset that Content-Type names.
  const std::string charset = CharsetFor(SjisToUtf8(NormaliseLineBreaks(mail.body)), body);
  // ASCII and ISO-2022-JP consist of 7-bit bytes and travel as they are; UTF-8 is chosen only for
  // text with high bytes, which "7bit" rules out.
  const bool base64 = charset == "utf-8";
  AppendHeader(out, "Content-Type", "text/plain; charset=" + charset);
  AppendHeader(out, "Content-Transfer-Encoding", base64 ? "base64" : "7bit");
  out += "\r\n";
  out += base64 ? Base64Lines(body) : body;
  return out;
}

}  // namespace tovi
