#pragma once
// A sender name typed into the workshop's debug input that holds a mail address: the user is
// offered to split it into the name and the address, as a sender line of a mail is split.

#include <optional>
#include <string>
#include <string_view>

#include "platform/ui.h"

namespace tovi {

struct SenderParts {
  std::string name;
  std::string address;
};

// When `typed` holds "@": asks, and on Yes returns the name and the address. nullopt when the
// text holds no address or the answer was No.
std::optional<SenderParts> OfferSenderSplit(Ui& ui, std::string_view typed);

}  // namespace tovi
