#include "web/html_to_text.h"

#include <cstring>

#include "text/sjis.h"
#include "text/sjis_literal.h"
#include "web/text_scan.h"

namespace tovi::web {
namespace {

constexpr std::size_t kNpos = std::string_view::npos;

// The position of the next `c` at or after `from`, or npos. For the bytes "<", ">" and '"',
// which never occur as the second byte of a character, a byte search is safe.
std::size_t FindByte(std::string_view text, char c, std::size_t from) {
  if (from >= text.size()) return kNpos;
  const void* found = std::memchr(text.data() + from, c, text.size() - from);
  return found ? static_cast<const char*>(found) - text.data() : kNpos;
}

// Every frame of a frame page as a link labelled "フレーム".
std::string FramePage(std::string_view source) {
  std::string page = "<BODY>\r\n";
  std::size_t pos = 0;
  while ((pos = FindNoCaseFrom(source, "<FRAME", pos)) != kNpos) {
    const std::size_t close = FindByte(source, '>', pos);
    if (close == kNpos) break;
    const std::string_view tag = source.substr(pos, close + 1 - pos);
    pos = close + 1;
    const std::size_t src = FindNoCaseFrom(tag, "SRC=", 0);
    if (src == kNpos) continue;
    // The byte after "=" (normally the opening quote) is skipped.
    const std::size_t start = src + 5;
    const std::size_t end = FindByte(tag, '"', start);
    if (end == kNpos || end == start) continue;
    page += "<a href=\"" + std::string(tag.substr(start, end - start)) + "\">" + Sjis("フレーム") +
            "</a>\r\n";
  }
  return page + "</BODY>\r\n";
}

// How many bytes at the end of `out` begin `open` so that the text at `pos` completes it (an
// element that only comes together once an inner one is gone); 0 when none.
std::size_t JoinedOpening(std::string_view out, std::string_view text, std::size_t pos,
                          std::string_view open) {
  for (std::size_t k = open.size() - 1; k >= 1; --k) {
    const std::size_t rest = open.size() - k;
    if (out.size() >= k && pos + rest <= text.size() &&
        SjisEqualsNoCase(out.substr(out.size() - k), open.substr(0, k)) &&
        SjisEqualsNoCase(text.substr(pos, rest), open.substr(k))) {
      return k;
    }
  }
  return 0;
}

// Removes every element with the given opening ("<STYLE") and closing ("</STYLE") texts, up to
// the ">" after the closing text, until none is left.
std::string RemoveElements(std::string_view text, std::string_view open, std::string_view close) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  // Drops the element whose opening text ends at `open_end`; false when it has no closing.
  auto drop_element = [&](std::size_t open_end) {
    const std::size_t closing = FindNoCaseFrom(text, close, open_end);
    if (closing == kNpos) return false;
    const std::size_t gt = FindByte(text, '>', closing + close.size());
    pos = gt == kNpos ? text.size() : gt + 1;
    return true;
  };
  while (pos < text.size()) {
    const std::size_t lt = FindByte(text, '<', pos);
    if (lt == kNpos) break;
    out.append(text.substr(pos, lt - pos));
    pos = lt;
    if (pos + open.size() > text.size() || !SjisEqualsNoCase(text.substr(pos, open.size()), open)) {
      out += '<';
      ++pos;
      continue;
    }
    // Without its closing tag the element cannot be told from the text after it: keep both.
    // No later element can have one either, so the removal ends here.
    bool closed = drop_element(pos + open.size());
    for (std::size_t k; closed && (k = JoinedOpening(out, text, pos, open)) != 0;) {
      closed = drop_element(pos + open.size() - k);
      if (closed) out.resize(out.size() - k);
    }
    if (!closed) break;
  }
  out.append(text.substr(std::min(pos, text.size())));
  return out;
}

std::string BaseAddress(std::string_view text, std::string_view web_url) {
  const std::size_t base = FindNoCaseFrom(text, "BASE HREF=", 0);
  if (base != kNpos) {
    const std::size_t start = base + 10;
    const std::size_t gt = FindByte(text, '>', start);
    std::string value(text.substr(start, (gt == kNpos ? text.size() : gt) - start));
    // The byte before ">" is normally the closing quote.
    if (!value.empty()) value.pop_back();
    if (!value.empty() && value.back() == '/') value.pop_back();
    return RemoveQuotes(value);
  }
  const std::size_t scheme_end = SchemeEnd(web_url);
  if (scheme_end == kNpos) return {};
  const std::size_t slash = FindByte(web_url, '/', scheme_end);
  std::string root(web_url.substr(0, slash == kNpos ? web_url.size() : slash + 1));
  if (!root.empty() && root.back() == '/') root.pop_back();
  return root;
}

std::string_view BodyOf(std::string_view text) {
  const std::size_t open = FindNoCaseFrom(text, "<BODY", 0);
  if (open == kNpos || FindNoCaseFrom(text, "/BODY", 0) == kNpos) return text;
  const std::size_t gt = FindByte(text, '>', open);
  if (gt == kNpos) return text;
  const std::size_t start = gt + 1;
  const std::size_t close = FindNoCaseFrom(text, "</BODY", start);
  return text.substr(start, (close == kNpos ? text.size() : close) - start);
}

std::string DecodeEntities(std::string text) {
  // The quote becomes the full-width closing quote, hence a Japanese literal.
  const std::pair<std::string_view, std::string_view> entities[] = {
      {"&NBSP;", ""},        {"&NBSP", ""},  {"&LT;", "<"},     {"&GT;", ">"},
      {"&QUOT;", Sjis("”")}, {"&AMP;", "&"}, {"&COPY;", "(C)"}, {"&COPY", "(C)"},
  };
  for (const auto& [entity, replacement] : entities) {
    text = ReplaceAllNoCase(text, entity, replacement);
  }
  return text;
}

std::string AbsoluteLink(std::string_view value, std::string_view base) {
  if (value.size() >= 4 && SjisEqualsNoCase(value.substr(0, 4), "HTTP")) {
    return std::string(value);
  }
  if (value.front() == '/') return std::string(base) + std::string(value);
  return std::string(base) + "/" + std::string(value);
}

// Drops every tag; a tag holding HREF="…" leaves the link mark and its number.
std::string ExtractLinks(std::string_view text, std::string_view base, std::string_view mark,
                         std::vector<std::string>& links) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] != '<') {
      const std::size_t next = FindByte(text, '<', pos);
      const std::size_t end = next == kNpos ? text.size() : next;
      out.append(text.substr(pos, end - pos));
      pos = end;
      continue;
    }
    if (pos + 1 < text.size() && text[pos + 1] == '>') {
      out += '>';
      pos += 2;
      continue;
    }
    const std::size_t gt = FindByte(text, '>', pos + 1);
    const std::size_t end = gt == kNpos ? text.size() : gt;
    const std::string_view content = text.substr(pos + 1, end - pos - 1);
    pos = gt == kNpos ? text.size() : gt + 1;
    const std::size_t href = FindNoCaseFrom(content, "HREF=\"", 0);
    if (href == kNpos) continue;
    const std::size_t start = href + 6;
    const std::size_t quote = FindByte(content, '"', start);
    if (quote == kNpos || quote == start || links.size() >= kLinkSlots) continue;
    links.push_back(AbsoluteLink(content.substr(start, quote - start), base));
    out.append(mark);
    out += std::to_string(links.size());
  }
  return out;
}

// Whatever markup the first pass left (a mark text holding "<", for one) goes too.
std::string DropStrayTags(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t stretch = kNpos;  // where the open stretch starts in `out`
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t mark = text.find_first_of("<>", pos);
    const std::size_t end = mark == kNpos ? text.size() : mark;
    out.append(text.substr(pos, end - pos));
    if (mark == kNpos) break;
    pos = mark + 1;
    if (text[mark] == '<') {
      stretch = out.size();
      out += '<';
    } else if (stretch != kNpos) {
      out.resize(stretch);
      stretch = kNpos;
    } else {
      out += '>';
    }
  }
  return out;
}

}  // namespace

void HtmlToText(std::string_view source, const HtmlOptions& options, PageText& page) {
  std::string text = FormPass(source, options.web_url, page.form);
  if (ContainsNoCase(text, "<FRAME")) text = FramePage(text);
  text = RemoveElements(text, "<STYLE", "</STYLE");
  text = RemoveElements(text, "<SCRIPT", "</SCRIPT");
  const std::string base = BaseAddress(text, options.web_url);
  page.links.clear();
  text = DecodeEntities(std::string(BodyOf(text)));
  if (options.mark_table_cells) {
    text = ReplaceAllNoCase(text, "<td>", "%td%");
    text = ReplaceAllNoCase(text, "</td>", "%/td%");
  }
  text = ExtractLinks(text, base, options.link_mark, page.links);
  page.text = DropStrayTags(text);
}

}  // namespace tovi::web
