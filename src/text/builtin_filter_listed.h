#pragma once
// The built-in filter's repeated-string list: each entry in list order removes every occurrence of
// itself from what the entries before it left, by the rules of SjisReplaceAll(text, entry, "").

#include <string>
#include <vector>

namespace tovi {

void EraseListedStrings(std::string& text, const std::vector<std::string>& list);

}  // namespace tovi
