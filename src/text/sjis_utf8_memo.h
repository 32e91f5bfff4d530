#pragma once
// Shift_JIS to UTF-8 a character at a time, from a table that iconv fills as each character is
// first met. Code page 932 keeps no state between characters, so a character converts alone as
// it does inside a text, and a monitor line or a mail body then costs a lookup per character
// instead of a trip through iconv's converter chain.

#include <iconv.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tovi {

class SjisUtf8Memo {
 public:
  // `to_utf8` converts code page 932 to UTF-8; the memo does not own it.
  explicit SjisUtf8Memo(iconv_t to_utf8);

  // Appends the UTF-8 form of `sjis`, "〓" for each character iconv refuses (the lead and the
  // byte after it for a double-byte lead, else the one byte). False, with nothing appended, for
  // a character whose form is longer than the table holds, which code page 932 has none of.
  bool Append(std::string_view sjis, std::string& out);

 private:
  struct FreeTable {
    void operator()(std::uint32_t* table) const;
  };

  std::uint32_t Learn(std::string_view character) const;

  iconv_t to_utf8_;
  // Indexed by the byte of a single-byte character, or lead << 8 | trail; zero until learnt.
  // Zero pages from calloc: only the rows a thread meets are ever touched.
  std::unique_ptr<std::uint32_t[], FreeTable> table_;
};

}  // namespace tovi
