#pragma once
// A received message decoded into what the relay reads.

#include <string_view>

#include "mailformat/fetched_mail.h"

namespace tovi {

// Subject and sender RFC 2047 decoded, the raw header block, and the body with every text leaf
// part transfer-decoded and converted from its charset into Shift_JIS; boundaries, part headers
// and the other parts stay as they came. Subject and sender are cut at 8192 bytes.
FetchedMail DecodeReceivedMail(std::string_view raw);

// The same with every body read by GMime's parser, as every one was before simple messages got
// a reading of their own (simple_message.h); the tests hold the two side by side.
FetchedMail DecodeReceivedMailWithGMime(std::string_view raw);

}  // namespace tovi
