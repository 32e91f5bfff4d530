#pragma once
// A text dropped on the window from a mail program: a text of more than four lines is read as a
// mail whose first lines are its header as the mail program shows it, the sender on line 1
// ("送信者:") and the subject on line 3 ("件名 :"). They fill the workshop's debug inputs and the
// rest of the text becomes the sample text.

#include <optional>
#include <string>
#include <string_view>

#include "platform/ui.h"

namespace tovi {

struct DroppedMail {
  bool is_mail = false;  // more than four lines: the mail inputs are shown
  // Set when line 1 holds "送信者:": split as a sender line is.
  std::optional<std::string> sender_name{};
  std::optional<std::string> sender_address{};
  std::optional<std::string> subject{};  // set when line 3 holds "件名 :"
  // When the sender or the subject was found: the text from line 5 on, lines ended by LF as
  // the window's panes hold them (the last line as it was dropped).
  std::optional<std::string> source_text{};
};

// Reads a dropped text (Shift_JIS, any line breaks).
DroppedMail ReadDroppedMail(std::string_view text);

// The notice after a drop that filled the inputs.
void ReportMailDrop(Ui& ui);

}  // namespace tovi
