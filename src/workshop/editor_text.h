#pragma once
// The workshop's editors hold lines ended by LF, as the window's text controls give them; the
// program's text files end every line in CR LF. These two turn one form into the other.

#include <string>
#include <string_view>

namespace tovi {

// A file's text as an editor shows it: CR LF and a lone CR become LF.
std::string EditorTextOf(std::string_view file_text);

// An editor's text as a file keeps it: every line ended by CR LF, the last one too.
std::string FileTextOf(std::string_view editor_text);

}  // namespace tovi
