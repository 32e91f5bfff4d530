#pragma once
// The incoming message parser: one fetched message becomes the current MailMessage — sender
// address and name, subject, the text to relay (the plain-text part of a MIME body) and the
// names of the attached files.

#include <string>
#include <string_view>
#include <vector>

#include "mail/mail_connection.h"
#include "model/current_item.h"
#include "settings/monitor_log.h"

namespace tovi {

// What retrieval returns when the message could not be fetched.
inline constexpr std::string_view kRetrieveError = "%ERR%";

// Fetches message `number` into `current.mail` (clearing the page address and title) and
// returns its Body, or "%ERR%" after logging the failure.
std::string Retrieve(MailConnection& connection, int number, CurrentItem& current,
                     MonitorLog& monitor);

struct MimeSelection {
  std::string text;                           // the text to relay
  std::vector<std::string> attachment_names;  // one per part that names a file, in order
  bool html = false;  // no plain-text part anywhere: `text` is the last text/html part
};

// The plain-text part of a body by its header block's boundary: the last part at the top level
// that is text/plain or has no header; else the same search inside nested multiparts; else the
// last text/html part, marked. A body without a boundary is the text as it stands.
MimeSelection SplitMime(std::string_view header, std::string_view body);

// The file name a part's header names: the quoted "filename=" value (up to the header's last
// double quote), or the RFC 2231 "filename*" value; encoded words decoded, Shift_JIS.
std::string PartFileName(std::string_view part_header);

// Fills SenderName and SenderAddress from "name <address>", "\"name\" <address>" or a bare
// address; an unnamed sender's name is its address.
void ParseSender(std::string_view sender, MailMessage& mail);

// name + " <" + address + ">".
std::string FormatSender(std::string_view name, std::string_view address);

}  // namespace tovi
