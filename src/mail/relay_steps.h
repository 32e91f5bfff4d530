#pragma once
// The steps of the relay that other parts of the program provide: the filter scripts, the
// phone's commands and the conversion of HTML-only mail. Each is attached once the part exists;
// until then the relay goes on without it (and says so where that changes what the phone gets).

#include <string>
#include <string_view>
#include <vector>

#include "model/document.h"

namespace tovi {

class MailScriptStep {
 public:
  virtual ~MailScriptStep() = default;
  // RunMailScripts: loads `text` into `document`, runs the enabled ordinary scripts, appends
  // the name of every script that changed the document to `applied_scripts`, and returns the
  // text to relay. A failing script leaves the text as it stood before it and is reported in
  // red on the monitor; the relay goes on.
  virtual std::string RunMailScripts(std::string_view text, Document& document,
                                     std::vector<std::string>& applied_scripts) = 0;
};

class PhoneCommandStep {
 public:
  virtual ~PhoneCommandStep() = default;
  // The reply to relay for a text that begins with the command start character (or
  // "%%NOTSEND%%" when nothing is to be relayed). Calls the relay's StartFastPoll first.
  virtual std::string Interpret(std::string_view text) = 0;
};

class HtmlMailStep {
 public:
  virtual ~HtmlMailStep() = default;
  // The phone text of the raw text/html part of an HTML-only mail.
  virtual std::string HtmlToPhoneText(std::string_view html) = 0;
};

}  // namespace tovi
