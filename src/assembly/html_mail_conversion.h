#pragma once
// The receive cycle's step for an HTML-only mail, done by the web reader's conversion. Kept
// apart from web_reader.h so that only the assembly that attaches it sees the mail layer.

#include "mail/relay_steps.h"
#include "web/web_reader.h"

namespace tovi::web {

class HtmlMailConversion : public HtmlMailStep {
 public:
  explicit HtmlMailConversion(WebReader& reader) : reader_(reader) {}
  std::string HtmlToPhoneText(std::string_view html) override {
    return reader_.ConvertHtmlMail(html);
  }

 private:
  WebReader& reader_;
};

}  // namespace tovi::web
