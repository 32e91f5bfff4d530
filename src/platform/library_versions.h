#pragma once
// The versions of the libraries this build runs on, for `tovi --version` and bug reports.

#include <string>
#include <vector>

namespace tovi {

// One "name version" text per library, as the libraries report themselves at run time.
std::vector<std::string> LibraryVersions();

}  // namespace tovi
