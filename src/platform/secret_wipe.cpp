/*
 * Zeroes the string's current bytes in place, leaving its length unchanged.
 */
#include "platform/secret_wipe.h"

#include <sodium.h>

namespace tovi {

void WipeSecret(std::string& secret) { sodium_memzero(secret.data(), secret.size()); }

}  // namespace tovi
