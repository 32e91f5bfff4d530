#pragma once
// Overwrites a secret (a password, a login's answer, a token) before its memory is given back,
// in a way the compiler may not leave out as a dead store.

#include <string>

namespace tovi {

void WipeSecret(std::string& secret);

}  // namespace tovi
