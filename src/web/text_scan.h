#pragma once
// Forward searches and replacements for the web reader's passes over a whole page. They start
// at a position the caller knows to be a character boundary, so a pass that walks a page from
// front to back never re-walks what lies behind it (the general Shift_JIS find starts over at
// the text's beginning on every call, which would make a pass quadratic on a large page).

#include <cstddef>
#include <string>
#include <string_view>

namespace tovi::web {

// The first occurrence of `needle` (ASCII letters compared without case) at or after `from`
// that starts on a character boundary; `from` must be one. npos when there is none.
std::size_t FindNoCaseFrom(std::string_view text, std::string_view needle, std::size_t from);

// True when `needle` occurs in `text` (any case, on a character boundary).
bool ContainsNoCase(std::string_view text, std::string_view needle);

// Every occurrence of `from` (any case, on character boundaries, left to right, never
// overlapping) replaced by `to`, in one pass.
std::string ReplaceAllNoCase(std::string_view text, std::string_view from, std::string_view to);

// The text with every single and double quote removed.
std::string RemoveQuotes(std::string_view text);

// Where the first "HTTP://" or "HTTPS://" (any case) in the address ends, or npos when it holds
// neither: the test for "this address names its scheme".
std::size_t SchemeEnd(std::string_view address);

// The address as the reader loads it: "Http://" in front unless it already names HTTP or
// HTTPS in any letter case.
std::string CompleteAddress(std::string_view address);

}  // namespace tovi::web
