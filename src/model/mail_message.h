#pragma once
// The current mail: one instance, owned by the program, replaced by every retrieval and read by
// every part during the processing of one message. Texts are Shift_JIS.

#include <string>
#include <vector>

namespace tovi {

struct MailMessage {
  int number = 0;                             // POP3 message number being processed
  std::string sender_address;                 // script MailAddress; trimmed
  std::string sender_name;                    // script PersonName; the address when unnamed
  std::string subject;                        // script MailSubject
  std::string body;                           // the selected text, lines split by CR LF
  std::vector<std::string> attachment_names;  // one per part that names a file
  std::string relay_from;                     // sender used on relayed pieces; empty: the sender
  std::string forced_address;                 // set by a script's ChangeMailAddress; empty: none
  bool html_body = false;                     // body is the raw text/html part of an HTML-only
                                              // mail, waiting for the HTML-to-text conversion
  // The Authentication-Results fields the mail arrived with, top first, unfolded.
  std::vector<std::string> authentication_results;
};

}  // namespace tovi
