// Outside input of the web reader: any page source through the conversion (links, forms,
// frames, elements), then a phone's form argument, the page-copy name of any address and the
// edge that brings a UTF-8 page to Shift_JIS.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/page_fetcher.h"
#include "web/html_to_text.h"
#include "web/page_code.h"
#include "web/page_difference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The first line is the page address (and the form argument), the rest the page.
  const std::size_t newline = input.find('\n');
  const std::string_view address = input.substr(0, newline);
  const std::string_view page_bytes =
      newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

  const std::string source = tovi::PageSourceAtEdge("", page_bytes);
  tovi::web::PageText page;
  tovi::web::HtmlToText(tovi::web::PageToShiftJis(source, tovi::DeclaredCharset("", page_bytes)),
                        {address, "\x81\x98", !address.empty() && address[0] == 'T'}, page);
  if (page.links.size() > tovi::web::kLinkSlots) __builtin_trap();
  if (page.form.fields.size() > tovi::web::kMaxFormFields) __builtin_trap();
  tovi::web::SubmitForm(address, page.form);

  const std::string name = tovi::web::PageCopyName(address);
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos) {
    __builtin_trap();
  }
  return 0;
}
