#pragma once
// The version of the GMime this program runs on, for `tovi --version`: only this layer sees
// GMime itself.

#include <string>

namespace tovi {

// "GMime 3.2.13", as the library reports itself at run time.
std::string GMimeVersionText();

}  // namespace tovi
