#pragma once
// A received message decoded (with GMime's parser) into what the relay reads.

#include <string_view>

#include "mailformat/fetched_mail.h"

namespace tovi {

// Subject and sender RFC 2047 decoded, the raw header block, and the body with every text leaf
// part transfer-decoded and converted from its charset into Shift_JIS; boundaries, part headers
// and the other parts stay as they came. Subject and sender are cut at 8192 bytes.
FetchedMail DecodeReceivedMail(std::string_view raw);

}  // namespace tovi
