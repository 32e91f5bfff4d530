#pragma once
// The header section of a message (RFC 5322): where it ends, the unfolded value of one field,
// and header lines given as text split into names and values.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovi {

// The raw header block of a message (up to its first empty line), with CR LF line ends, and in
// `body_offset` the offset of the body.
std::string RawHeaderBlock(std::string_view raw, std::size_t& body_offset);

// The unfolded value of the first header field `name` (any letter case) in a header block,
// blanks trimmed; empty when absent.
std::string HeaderField(std::string_view header, std::string_view name);

// A field a reader asks a header block for: after CollectHeaderFields, `value` is what
// HeaderField gives for `name` and `count` how many lines of the block start that field.
struct WantedField {
  std::string_view name{};
  std::string value{};
  int count{};
};

// Fills in every wanted field in one walk over the block; the names must differ in more than
// letter case.
void CollectHeaderFields(std::string_view header, std::span<WantedField> fields);

// "Name: value" lines as (name, value), one space after the colon dropped; a line without a
// name before a colon is skipped.
std::vector<std::pair<std::string, std::string>> HeaderLines(std::string_view lines);

}  // namespace tovi
