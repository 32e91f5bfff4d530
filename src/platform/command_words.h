#pragma once
// A command line split into a program and its arguments as a POSIX shell splits words, without
// anything a shell would interpret: quotes and backslashes only group and escape, while "$",
// "`", "*", "~", ";", "|" and the like are plain characters of a word. The words go to the
// program as they are, so that a setting can name a program with arguments but never make a
// shell run something else.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovi {

// The words of `line` (UTF-8): blanks (space, tab, line break) separate words; '...' keeps
// everything inside; "..." keeps everything but a backslash before " \ $ ` or a line break,
// which escapes it; outside quotes a backslash escapes the next character (a backslash before
// a line break joins the lines). Nullopt when a quote is left open or the line ends in a
// backslash.
std::optional<std::vector<std::string>> SplitShellWords(std::string_view line);

}  // namespace tovi
