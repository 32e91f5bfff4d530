#pragma once
// The page the reader has just loaded (or the HTML of an HTML-only mail) as plain phone text:
// links become the link mark and a number the phone sends back with the L command, input
// fields become lettered marks (web_form.h), every other piece of markup goes. A fixed series
// of whole-text passes, each linear in the page; there is no document tree.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "web/web_form.h"

namespace tovi::web {

// The link table's size: links past this many on one page get no number.
inline constexpr std::size_t kLinkSlots = 5000;

// The result of the last conversion; the L and G commands read it.
struct PageText {
  std::string text;                // the phone text, with the page's own line breaks
  std::vector<std::string> links;  // absolute addresses; link n is links[n - 1]
  FormTable form;                  // kept from an earlier page when this one has no form

  // The address of link n; empty when the last page had no link n.
  std::string Link(std::size_t n) const {
    return n >= 1 && n <= links.size() ? links[n - 1] : std::string();
  }
};

struct HtmlOptions {
  std::string_view web_url;       // the page's address; empty for a mail
  std::string_view link_mark;     // the setting リンクを表す文字 ("§")
  bool mark_table_cells = false;  // mf_ExtractTableData was disabled for the item
};

// Converts a page source that is already Shift_JIS into `page` (text, links and the form).
void HtmlToText(std::string_view source, const HtmlOptions& options, PageText& page);

}  // namespace tovi::web
