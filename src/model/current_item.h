#pragma once
// The item being processed right now — the current mail, the switches it is processed under and
// the current web page — owned by the Tovi object and handed by reference to every part that
// reads or changes them (receive cycle, pipeline, script host, web reader, phone commands).

#include <string>

#include "model/item_switches.h"
#include "model/mail_message.h"

namespace tovi {

struct CurrentItem {
  MailMessage mail;
  ItemSwitches switches;
  std::string web_url;    // WebURL: the page address of the current item; empty for a mail
  std::string web_title;  // WebTitle
};

}  // namespace tovi
