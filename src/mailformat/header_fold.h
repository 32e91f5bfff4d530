#pragma once
// Header lines as they are written to the wire: at most 76 characters a line where the encoder
// can fold (RFC 2047), continuation lines starting with a space, every line ended by CR LF.

#include <cstddef>
#include <string>
#include <string_view>

namespace tovi {

// The longest line an encoded header may have.
constexpr std::size_t kMaxEncodedLine = 76;

// The separator between two folded pieces of a header value, before it is written.
constexpr std::string_view kFold = "\n ";

// "name: value" and its folds, each line ended by CR LF; `value` is already encoded and folded
// with kFold.
void AppendHeader(std::string& out, std::string_view name, std::string_view value);

}  // namespace tovi
