#include "mailformat/message_decode.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "mailformat/gmime_handles.h"
#include "mailformat/header_block.h"
#include "mailformat/line_breaks.h"
#include "mailformat/mail_address.h"
#include "mailformat/mime_charset.h"
#include "mailformat/rfc2047_decode.h"
#include "mailformat/simple_message.h"
#include "text/sjis.h"

namespace tovi {
namespace {

// The transport's texts were read into buffers of this size; longer texts are cut.
constexpr std::size_t kFieldLimit = 8192;

std::string StreamBytes(GMimeStream* stream) {
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
  return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

std::string PartContent(GMimePart* part, bool decode) {
  GMimeDataWrapper* wrapper = g_mime_part_get_content(part);
  if (!wrapper) return {};
  GRef<GMimeStream> out(g_mime_stream_mem_new());
  if (decode) {
    g_mime_data_wrapper_write_to_stream(wrapper, out.get());
  } else {
    GMimeStream* source = g_mime_data_wrapper_get_stream(wrapper);
    g_mime_stream_reset(source);
    g_mime_stream_write_to_stream(source, out.get());
  }
  return StreamBytes(out.get());
}

bool IsTextPart(GMimeObject* object) {
  GMimeContentType* type = g_mime_object_get_content_type(object);
  return !type || g_mime_content_type_is_type(type, "text", "*");
}

void AppendBody(GMimeObject* object, const FormatOptions& format, std::string& out);

void AppendMultipart(GMimeMultipart* multipart, const FormatOptions& format, std::string& out) {
  const std::string boundary =
      g_mime_multipart_get_boundary(multipart) ? g_mime_multipart_get_boundary(multipart) : "";
  const int count = g_mime_multipart_get_count(multipart);
  for (int i = 0; i < count; ++i) {
    GMimeObject* child = g_mime_multipart_get_part(multipart, i);
    out += "--" + boundary + "\r\n";
    out += GText(g_mime_object_get_headers(child, format.get())).str();
    out += "\r\n";
    AppendBody(child, format, out);
    if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) out += "\r\n";
  }
  out += "--" + boundary + "--\r\n";
}

// The body of `object` (without its own headers) as the relay reads it.
void AppendBody(GMimeObject* object, const FormatOptions& format, std::string& out) {
  if (GMIME_IS_MULTIPART(object) && !g_mime_object_get_content_type_parameter(object, "boundary")) {
    // Without a boundary nothing could be cut into parts, and the parser kept the whole body
    // as the prologue: it is read as one text (a boundary of the library's own invention would
    // reach the phone instead).
    const char* prologue = g_mime_multipart_get_prologue(GMIME_MULTIPART(object));
    out += NormaliseLineBreaks(UndeclaredToSjis(prologue ? prologue : ""));
  } else if (GMIME_IS_MULTIPART(object)) {
    AppendMultipart(GMIME_MULTIPART(object), format, out);
  } else if (GMIME_IS_PART(object)) {
    GMimePart* part = GMIME_PART(object);
    if (IsTextPart(object)) {
      const char* charset = g_mime_object_get_content_type_parameter(object, "charset");
      out += NormaliseLineBreaks(MimeTextToSjis(charset ? charset : "", PartContent(part, true)));
    } else {
      out += NormaliseLineBreaks(PartContent(part, false));
    }
  } else if (GMIME_IS_MESSAGE_PART(object)) {
    GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
    if (inner) out += GText(g_mime_object_to_string(GMIME_OBJECT(inner), format.get())).str();
  }
}

// The fields the relay reads of every mail, found in one walk over its header block.
struct ReadFields {
  enum { kSubject, kFrom, kContentType, kTransferEncoding, kCount };
  std::array<WantedField, kCount> fields{
      WantedField{.name = "Subject"}, WantedField{.name = "From"},
      WantedField{.name = kContentTypeField}, WantedField{.name = kTransferEncodingField}};
};

// Subject, sender and header block, and in `body_offset` where the body starts.
FetchedMail HeaderFields(std::string_view raw, std::size_t& body_offset, ReadFields& read) {
  FetchedMail mail;
  mail.header = RawHeaderBlock(raw, body_offset);
  CollectHeaderFields(mail.header, read.fields);
  mail.subject =
      SjisSafeCut(DecodeHeaderWords(read.fields[ReadFields::kSubject].value), kFieldLimit);
  mail.sender = SjisSafeCut(SenderText(read.fields[ReadFields::kFrom].value), kFieldLimit);
  return mail;
}

std::string GMimeBody(std::string_view raw, std::size_t body_offset) {
  InitGMime();
  GRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(raw.data(), raw.size()));
  GRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  GRef<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
  GMimeObject* top = message ? g_mime_message_get_mime_part(message.get()) : nullptr;
  if (!top) return NormaliseLineBreaks(UndeclaredToSjis(raw.substr(body_offset)));
  FormatOptions format;
  std::string body;
  AppendBody(top, format, body);
  return body;
}

}  // namespace

// GMime's parser, its library load and its objects for every part cost more than the rest of
// a small mail's relay; most mail is one text part, which is read without them.
FetchedMail DecodeReceivedMail(std::string_view raw) {
  std::size_t body_offset = 0;
  ReadFields read;
  FetchedMail mail = HeaderFields(raw, body_offset, read);
  std::optional<std::string> body =
      SimpleMessageBody(mail.header, raw.substr(body_offset), read.fields[ReadFields::kContentType],
                        read.fields[ReadFields::kTransferEncoding]);
  mail.body = body ? std::move(*body) : GMimeBody(raw, body_offset);
  return mail;
}

FetchedMail DecodeReceivedMailWithGMime(std::string_view raw) {
  std::size_t body_offset = 0;
  ReadFields read;
  FetchedMail mail = HeaderFields(raw, body_offset, read);
  mail.body = GMimeBody(raw, body_offset);
  return mail;
}

}  // namespace tovi
