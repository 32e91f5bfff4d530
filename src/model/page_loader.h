#pragma once
// How scripts (Navigate, Navigate2) and the phone commands reach the web reader: load a page by
// its address or by a form submission and get back the phone text of the page. The web reader
// implements it; without one attached (or with --no-web) navigation does nothing.

#include <chrono>
#include <string>

namespace tovi {

struct PageRequest {
  // The address as the caller wrote it; the loader completes it with "Http://" when it has no
  // scheme.
  std::string url;
  // Deliver only the lines that changed since the stored copy of the page (when the difference
  // setting is on); false delivers the page whole, while its copy is still stored.
  bool difference_output = true;
  std::chrono::milliseconds limit{30000};
  // Started by a phone command, whose mail anyone may have written: loopback, link-local and
  // private addresses are refused unless AllowLocalAddresses is on.
  bool for_phone_command = false;
};

// A form as the phone filled it, ready to send.
struct FormSubmission {
  std::string action_url;  // absolute address the form is sent to
  bool post = false;       // false: GET with `encoded_fields` as the query
  std::string encoded_fields;  // name=value&... already URL-encoded for the page's charset
  std::chrono::milliseconds limit{30000};
};

struct LoadedPage {
  bool loaded = false;     // false: nothing arrived within the limit, or the load failed
  std::string text;        // the phone text (Shift_JIS), lines separated by CR LF
  std::string url;         // WebURL of the loaded page
  std::string title;       // WebTitle of the loaded page (Shift_JIS)
  // A stored copy of the page existed and was ignored because difference output was off; the
  // script host then turns difference output back on for the next Navigate.
  bool ignored_stored_copy = false;
  std::string error;       // why it failed, for the monitor (Shift_JIS)
};

class PageLoader {
 public:
  virtual ~PageLoader() = default;
  // Both pump the event loop while the page loads.
  virtual LoadedPage LoadPage(const PageRequest& request) = 0;
  virtual LoadedPage SubmitForm(const FormSubmission& form) = 0;
};

}  // namespace tovi
