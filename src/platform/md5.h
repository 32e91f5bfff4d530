#pragma once
// MD5 (RFC 1321) and HMAC-MD5 (RFC 2104). Only for the mail logins whose protocols demand them
// (APOP, CRAM-MD5): MD5 protects nothing new here.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tovi {

using Md5Digest = std::array<std::uint8_t, 16>;

Md5Digest Md5(std::string_view bytes);

// The key's derived blocks are wiped before returning, as the key is usually a password.
Md5Digest HmacMd5(std::string_view key, std::string_view message);

// 32 lower-case hexadecimal digits, the form APOP and CRAM-MD5 send.
std::string LowerHex(const Md5Digest& digest);

}  // namespace tovi
