#pragma once
// The web reader: loads a page for the phone commands, scripts, the favorites patrol and the
// "WEB" page, converts it to phone text, cuts it down to the changed lines when so set, and
// leaves the result in the workshop's source pane. The transfer runs on a worker while the
// state thread pumps the event loop, so timers and clicks go on during the wait.

#include <memory>
#include <string>
#include <string_view>

#include "model/current_item.h"
#include "model/page_loader.h"
#include "platform/event_loop.h"
#include "platform/page_fetcher.h"
#include "settings/monitor_log.h"
#include "settings/program_folder.h"
#include "settings/relay_state.h"
#include "settings/settings_store.h"
#include "web/html_to_text.h"

namespace tovi::web {

// How long a page may take before the reader gives up on it.
inline constexpr Milliseconds kPageLimit{30000};

class WebReader : public PageLoader {
 public:
  WebReader(SettingsStore& settings, MonitorLog& monitor, EventLoop& loop, RelayState& state,
            CurrentItem& current, const ProgramFolder& folder,
            std::shared_ptr<PageFetcher> fetcher);

  // Loads the address (completed with "Http://" when it names no scheme). Afterwards the
  // source pane holds the phone text, or the loading notice when the page did not arrive;
  // WebURL and WebTitle are set. True when a page arrived.
  bool FetchPage(std::string_view address, Milliseconds limit = kPageLimit);

  // The "WEB" page's "開く": the address box and the list's choice "差分作成有". Returns the
  // message to show ("URLに不正な文字があります"), empty otherwise.
  std::string Open(std::string_view address_box, bool make_difference);

  // An HTML-only mail's HTML (already Shift_JIS) converted into the source pane, with the
  // item's page address (empty for a mail: no form, no base address). Returns the text.
  std::string ConvertHtmlMail(std::string_view html);

  // PageLoader: scripts and phone commands.
  LoadedPage LoadPage(const PageRequest& request) override;
  LoadedPage SubmitForm(const FormSubmission& form) override;

  // The links and form of the last converted page (the L and G commands).
  const PageText& page() const { return page_; }
  PageText& page() { return page_; }
  // The phone text of the last page (the workshop's source pane).
  const std::string& source_text() const;
  bool loading() const { return loading_; }
  // The HTTP status of the last page that arrived (0 before one did): an error page such as a
  // 404 arrives and is converted like any page, as a browser shows it.
  long last_status() const { return last_status_; }
  bool diff_switch() const { return diff_switch_; }
  void set_diff_switch(bool on) { diff_switch_ = on; }
  // While the window's "WEB" page is showing, pages load with images and say nothing of it.
  void set_web_page_showing(bool showing) { web_page_showing_ = showing; }

 private:
  bool Load(const std::string& address, const std::string& post_body, Milliseconds limit,
            bool for_phone_command = false);
  bool LoadAndConvert(const std::string& address, const std::string& post_body, Milliseconds limit,
                      bool for_phone_command);
  PageFetchRequest FetchRequest(const std::string& address, const std::string& post_body,
                                bool for_phone_command) const;
  void ReportFailure(const std::string& address, std::string_view row_content);
  // The page-too-large notice, in red and in front of the text read so far.
  void ReportCutPage(std::size_t bytes);
  void ConvertPage(std::string_view source);
  void TakeDifference(const std::string& address);
  // The pumping wait of the sender's send delay: logged, ended at once by stop.
  void DelayWait(Milliseconds wait);
  void SetSourcePane(std::string text);
  LoadedPage Loaded(bool loaded, const std::string& error) const;

  SettingsStore& settings_;
  MonitorLog& monitor_;
  EventLoop& loop_;
  RelayState& state_;
  CurrentItem& current_;
  const ProgramFolder& folder_;
  std::shared_ptr<PageFetcher> fetcher_;
  PageText page_;
  std::string last_error_;
  bool loading_ = false;
  long last_status_ = 0;
  bool diff_switch_ = true;
  bool web_page_showing_ = false;
};

}  // namespace tovi::web
