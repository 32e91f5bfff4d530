#include "mail/message_parser.h"

#include <optional>

#include "mail/header_fields.h"
#include "mailformat/rfc2047_decode.h"
#include "mailformat/rfc2231.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi {
namespace {

// The boundary named in a header block, in the header's own letter case; empty when none.
// An unquoted value is read up to the next ";" or blank.
std::string Boundary(std::string_view header) {
  std::size_t from = 0;
  for (;;) {
    std::size_t pos = SjisFindNoCase(header, "boundary=", from);
    if (pos == std::string_view::npos) return {};
    // "boundary=" must stand as a parameter name, not as the tail of another one.
    const std::size_t value = pos + 9;
    if (pos > 0 && header[pos - 1] != ';' && header[pos - 1] != ' ' && header[pos - 1] != '\t' &&
        header[pos - 1] != '\n') {
      from = value;
      continue;
    }
    if (value < header.size() && header[value] == '"') {
      std::size_t close = header.find('"', value + 1);
      if (close == std::string_view::npos) return {};
      return std::string(header.substr(value + 1, close - value - 1));
    }
    std::size_t end = value;
    while (end < header.size() && header[end] != ';' && header[end] != ' ' && header[end] != '\t' &&
           header[end] != '\r' && header[end] != '\n') {
      ++end;
    }
    return std::string(header.substr(value, end - value));
  }
}

// The media type of a header block's Content-Type field ("text/html"), lower case; empty when
// the block has none.
std::string MediaType(std::string_view header) {
  static constexpr std::string_view kField = "content-type:";
  std::string type;
  VisitLines(header, [&type](std::string_view line) {
    if (line.size() < kField.size() || !SjisEqualsNoCase(line.substr(0, kField.size()), kField)) {
      return true;
    }
    std::string_view value = TrimBlanks(line.substr(kField.size()));
    value = TrimBlanks(value.substr(0, value.find(';')));
    for (char c : value) type += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return false;
  });
  return type;
}

// A multipart that names no boundary cannot be cut into parts: its body is read as one text.
bool IsMultipartWithoutBoundary(std::string_view header) {
  return MediaType(header).starts_with("multipart/") && Boundary(header).empty();
}

struct Part {
  std::string header;
  std::string body;
};

// The parts between the boundary lines; empty when no line holds the opening boundary.
std::vector<Part> SplitParts(const std::vector<std::string>& lines, const std::string& boundary) {
  std::vector<Part> parts;
  const std::string opening = "--" + boundary;
  const std::string closing = opening + "--";
  std::size_t i = 0;
  while (i < lines.size() && SjisFind(lines[i], opening) == std::string::npos) ++i;
  while (i < lines.size()) {
    Part part;
    std::size_t j = i + 1;
    std::vector<std::string> header_lines;
    for (; j < lines.size() && !lines[j].empty(); ++j) header_lines.push_back(lines[j]);
    part.header = JoinLines(header_lines);
    std::vector<std::string> body_lines;
    std::size_t k = j + 1;
    // A boundary line begins with "--" and the boundary; text that merely holds the boundary
    // (a short one such as "h" inside "<html>") does not end the part.
    for (; k < lines.size() && lines[k].compare(0, opening.size(), opening) != 0; ++k) {
      body_lines.push_back(lines[k]);
    }
    if (k < lines.size()) part.body = JoinLines(body_lines);
    parts.push_back(std::move(part));
    if (k >= lines.size() || lines[k] == closing) break;
    i = k;
  }
  return parts;
}

bool IsPlainPart(const Part& part) {
  return part.header.empty() || SjisFindNoCase(part.header, "text/plain") != std::string::npos ||
         IsMultipartWithoutBoundary(part.header);
}

bool IsHtmlPart(const Part& part) {
  return SjisFindNoCase(part.header, "text/html") != std::string::npos;
}

// One level of a multipart body. Plain text of this level wins over plain text found deeper.
struct LevelResult {
  std::optional<std::string> plain;
  std::optional<std::string> html;
};

LevelResult SelectInLevel(std::string_view header, std::string_view body,
                          std::vector<std::string>& names, int depth) {
  LevelResult result;
  const std::string boundary = Boundary(header);
  if (boundary.empty()) return result;
  std::optional<std::string> nested_plain;
  for (const Part& part : SplitParts(SplitLines(body), boundary)) {
    if (std::string name = PartFileName(part.header); !name.empty()) names.push_back(name);
    if (IsPlainPart(part)) {
      result.plain = part.body;
    } else if (IsHtmlPart(part)) {
      result.html = part.body;
    } else if (depth < 8 && !Boundary(part.header).empty()) {
      LevelResult inner = SelectInLevel(part.header, part.body, names, depth + 1);
      if (inner.plain) nested_plain = inner.plain;
      if (inner.html) result.html = inner.html;
    }
  }
  if (!result.plain) result.plain = nested_plain;
  return result;
}

// Everything before the last character of `text`.
std::string_view WithoutLastCharacter(std::string_view text) {
  std::size_t pos = 0;
  std::size_t last = 0;
  while (pos < text.size()) {
    last = pos;
    pos += SjisCharLength(text, pos);
  }
  return text.substr(0, last);
}

}  // namespace

MimeSelection SplitMime(std::string_view header, std::string_view body) {
  MimeSelection selection;
  if (Boundary(header).empty()) {
    selection.text = std::string(body);
    // An HTML-only mail of one part needs the same conversion as one inside a multipart.
    selection.html = MediaType(header) == "text/html";
    return selection;
  }
  LevelResult result = SelectInLevel(header, body, selection.attachment_names, 0);
  if (result.plain) {
    selection.text = *result.plain;
  } else if (result.html) {
    selection.text = *result.html;
    selection.html = true;
  }
  return selection;
}

std::string PartFileName(std::string_view part_header) {
  std::size_t pos = SjisFindNoCase(part_header, "filename=\"");
  if (pos != std::string_view::npos) {
    const std::size_t start = pos + 10;
    const std::size_t last_quote = part_header.rfind('"');
    if (last_quote != std::string_view::npos && last_quote >= start) {
      return DecodeHeaderWords(part_header.substr(start, last_quote - start));
    }
  }
  return ExtendedParameter(part_header, "filename");
}

void ParseSender(std::string_view sender, MailMessage& mail) {
  mail.sender_name.clear();
  const std::size_t quote = sender.find('"');
  const std::size_t open = SjisFind(sender, "<");
  if (quote != std::string_view::npos) {
    const std::size_t close = sender.find('"', quote + 1);
    mail.sender_name = std::string(sender.substr(
        quote + 1, close == std::string_view::npos ? std::string_view::npos : close - quote - 1));
  } else if (open != std::string_view::npos) {
    mail.sender_name = std::string(WithoutLastCharacter(sender.substr(0, open)));
  }
  if (open != std::string_view::npos) {
    const std::size_t close = SjisFind(sender, ">", open + 1);
    mail.sender_address = std::string(TrimBlanks(sender.substr(
        open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1)));
  } else {
    mail.sender_address = std::string(TrimBlanks(sender));
  }
  if (mail.sender_name.empty()) mail.sender_name = mail.sender_address;
}

std::string FormatSender(std::string_view name, std::string_view address) {
  return std::string(name) + " <" + std::string(address) + ">";
}

std::string Retrieve(MailConnection& connection, int number, CurrentItem& current,
                     MonitorLog& monitor) {
  MailMessage& mail = current.mail;
  mail.sender_address.clear();
  mail.sender_name.clear();
  mail.subject.clear();
  mail.relay_from.clear();
  mail.forced_address.clear();
  mail.authentication_results.clear();
  mail.html_body = false;
  current.web_url.clear();
  current.web_title.clear();
  mail.number = number;

  FetchedMail fetched;
  if (!connection.Fetch(number, fetched)) {
    monitor.AddText(Sjis("メールを取り出すことができません"), false, NaviColour::kErr);
    monitor.AddRow("POP", "RETR ERROR");
    monitor.AddText(connection.LastError(), false, NaviColour::kErr);
    return std::string(kRetrieveError);
  }
  std::string body = fetched.body.substr(0, fetched.body.find('\0'));
  MimeSelection selection = SplitMime(fetched.header, body);
  mail.body = std::move(selection.text);
  mail.attachment_names = std::move(selection.attachment_names);
  mail.html_body = selection.html;
  if (fetched.cut_from_size > 0) {
    const std::string notice = Sjis("【大きなメール(") + std::to_string(fetched.cut_from_size) +
                               Sjis("バイト)のため、始めの部分だけを転送します】");
    monitor.AddText(std::to_string(number) + Sjis("通目のメール: ") + notice, false,
                    NaviColour::kErr);
    mail.body = notice + "\r\n" + mail.body;
  }
  ParseSender(fetched.sender, mail);
  mail.subject = fetched.subject;
  mail.authentication_results = HeaderFieldValues(fetched.header, "Authentication-Results");
  return mail.body;
}

}  // namespace tovi
