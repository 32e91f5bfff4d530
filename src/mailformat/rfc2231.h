#pragma once
// Extended parameters of Content-Type and Content-Disposition (RFC 2231): charset, language and
// continuations, as mailers write long or non-ASCII attachment names.

#include <string>
#include <string_view>

namespace tovi {

// The RFC 2231 value of parameter `name` ("filename", "name") in the part's header lines,
// Content-Disposition first, then Content-Type, decoded into Shift_JIS; empty when neither
// field has such an extended parameter.
std::string ExtendedParameter(std::string_view part_header, std::string_view name);

}  // namespace tovi
