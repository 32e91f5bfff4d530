/*
 * Page loads, whether by address or by form, go through Load into LoadAndConvert, which fetches on
 * a worker, converts the text and then cuts it down to the differences. Each stage replaces the
 * source pane, and the answers to callers are read back from that pane and from the current item,
 * so the order of the stages decides what a caller sees. A failure is reported through the monitor
 * log, the page title and the last error together.
 */
#include "web/web_reader.h"

#include "platform/local_address.h"
#include "settings/input_limits.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"
#include "web/page_code.h"
#include "web/page_difference.h"
#include "web/text_scan.h"

namespace tovi::web {
namespace {

// Both waits follow one another once a page has arrived, 1.5 seconds in all unless a stop is
// requested.
constexpr Milliseconds kCompleteWait{1000};
constexpr Milliseconds kConvertWait{500};

}  // namespace

WebReader::WebReader(SettingsStore& settings, MonitorLog& monitor, EventLoop& loop,
                     RelayState& state, CurrentItem& current, const ProgramFolder& folder,
                     std::shared_ptr<PageFetcher> fetcher)
    : settings_(settings),
      monitor_(monitor),
      loop_(loop),
      state_(state),
      current_(current),
      folder_(folder),
      fetcher_(std::move(fetcher)) {}

const std::string& WebReader::source_text() const {
  return settings_.editor_text(EditorFile::kSource);
}

void WebReader::SetSourcePane(std::string text) {
  settings_.set_editor_text(EditorFile::kSource, std::move(text));
}

bool WebReader::FetchPage(std::string_view address, Milliseconds limit) {
  return Load(std::string(address), "", limit);
}

// Reads the settings on the calling thread. The worker gets the finished request as its own copy
// and so never touches the settings store.
PageFetchRequest WebReader::FetchRequest(const std::string& address, const std::string& post_body,
                                         bool for_phone_command) const {
  PageFetchRequest request{address, post_body, settings_.GetText("CAFile")};
  request.max_bytes = ByteLimitSetting(settings_, "MaxPageBytes");
  // The resolved address is judged, not the name: a public name may resolve to 127.0.0.1, and
  // every redirect's connection is judged again.
  if (for_phone_command && !settings_.GetBool("AllowLocalAddresses")) {
    request.peer_allowed = [](const sockaddr& peer) { return !IsLocalAddress(peer); };
  }
  return request;
}

bool WebReader::Load(const std::string& given, const std::string& post_body, Milliseconds limit,
                     bool for_phone_command) {
  // Only a lack of memory is handled here; other exceptions go on to the caller. The handler
  // clears loading_ itself, because a throw between its setting and clearing would make every
  // later load return false.
  try {
    return LoadAndConvert(given, post_body, limit, for_phone_command);
  } catch (const std::bad_alloc&) {
    // The page costs only itself: what was made of it goes, the reader stays usable.
    loading_ = false;
    page_ = {};
    ReportFailure(CompleteAddress(given), "Error not enough memory for the page");
    return false;
  }
}

bool WebReader::LoadAndConvert(const std::string& given, const std::string& post_body,
                               Milliseconds limit, bool for_phone_command) {
  // A second load from inside the wait would tear the first one's page apart.
  if (loading_) return false;
  // Cleared only after the guard, so a load that is turned away leaves the running one's state
  // alone.
  last_error_.clear();
  last_status_ = 0;
  if (!web_page_showing_) {
    monitor_.AddText(settings_.GetBool("WebNoDownLoad") ? Sjis("画像読み込みなし")
                                                        : Sjis("画像読み込みあり"));
  }
  current_.web_title.clear();
  SetSourcePane(Sjis("ホームページ読込み中...\nしばらくお待ちください"));
  const std::string address = CompleteAddress(given);
  monitor_.AddRow("Web", "Open \"" + address + "\"");

  // Shared, because after a time-out this function returns while the worker may still be running.
  // The worker holds the result, the flag and the fetcher itself and captures no `this`.
  auto result = std::make_shared<FetchedPage>();
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  loading_ = true;
  const bool in_time = loop_.RunInBackground(
      [fetcher = fetcher_, request = FetchRequest(address, post_body, for_phone_command), result,
       cancelled] { *result = fetcher->Fetch(request, cancelled); },
      limit);
  loading_ = false;
  // From here the result must not be read, since the worker may still be writing to it; the flag
  // tells the fetcher that nobody waits any more.
  if (!in_time) {
    cancelled->store(true);
    ReportFailure(address, "TimeOut");
    return false;
  }
  if (!result->refused_address.empty()) {
    monitor_.AddText(Sjis("コマンドからはローカルなアドレス(") + result->refused_address +
                         Sjis(")のページを読み込みません。読み込むにはAllowLocalAddressesを"
                              "trueにしてください"),
                     false, NaviColour::kErr);
  }
  if (!result->completed) {
    // The browser would show its own error page at once; the phone gets the time-out's texts
    // without waiting out the limit.
    ReportFailure(address, "Error " + result->error);
    return false;
  }
  // Must be set before ConvertPage, which hands it to the converter as the page's address. A
  // failed load never gets here and leaves the previous address standing.
  current_.web_url = result->address;
  last_status_ = result->status;
  const std::string title = PageToShiftJis(result->title, result->charset);
  // A page without a title goes by its address.
  current_.web_title = title.empty() ? result->address : title;
  DelayWait(kCompleteWait);
  DelayWait(kConvertWait);
  ConvertPage(PageToShiftJis(result->source, result->charset));
  // The stored copy is named after the address asked for, not the one the fetcher reports, so the
  // same request finds its copy again.
  TakeDifference(address);
  // Comes last because TakeDifference replaces the whole pane and would wipe out the notice.
  if (result->cut) ReportCutPage(result->source.size());
  return true;
}

void WebReader::ReportCutPage(std::size_t bytes) {
  const std::string notice = Sjis("（ページが大きすぎるため、最初の") + std::to_string(bytes) +
                             Sjis("バイトだけを読み込みました）");
  monitor_.AddText(notice, false, NaviColour::kErr);
  SetSourcePane(notice + "\r\n" + source_text());
}

// The pane is left alone, so it goes on showing the loading notice. The row's content doubles as
// the error text that LoadPage and SubmitForm return.
void WebReader::ReportFailure(const std::string& address, std::string_view row_content) {
  monitor_.AddRow("Web", row_content);
  monitor_.AddText(Sjis("ウェブ[") + address + Sjis("]を読み込むことができません"), false,
                   NaviColour::kErr);
  current_.web_title = Sjis("ウェブを読み込めません[") + address + "]";
  last_error_ = std::string(row_content);
}

void WebReader::ConvertPage(std::string_view source) {
  const std::string mark = settings_.GetText("リンクを表す文字");
  HtmlToText(source,
             {current_.web_url, mark, current_.switches.IsFilterDisabled(kMfExtractTableData)},
             page_);
  SetSourcePane(page_.text);
}

// No difference is taken for a mail, so the text comes back whole and no stored copy is read or
// written.
std::string WebReader::ConvertHtmlMail(std::string_view html) {
  ConvertPage(html);
  return source_text();
}

void WebReader::TakeDifference(const std::string& address) {
  const std::string name = PageCopyName(address);
  monitor_.AddRow("Cache", name);
  const DifferenceOptions options{settings_.GetBool("Web差分を出力する"),
                                  settings_.GetBool("Web差分からフォームを除外")};
  // The folder has to exist before PageDifference writes the copy into it. If either step fails,
  // that is only logged and the text still reaches the pane.
  const bool folder_ready = EnsureFolder(folder_.web_dir());
  DifferenceResult result =
      PageDifference(folder_.web_dir() / name, page_.text, diff_switch_, options);
  if (!folder_ready || !result.copy_written) {
    monitor_.AddText(Sjis("ページの控えを書き込めません[") + name + "]", false, NaviColour::kErr);
  }
  SetSourcePane(std::move(result.text));
}

void WebReader::DelayWait(Milliseconds wait) {
  monitor_.AddRow("Delay", std::to_string(wait.count()) + Sjis("ms 待ち"));
  // A stop cuts only the wait short; LoadAndConvert still goes on to convert the page.
  loop_.PumpUntil([this] { return state_.stop_requested; }, wait);
}

std::string WebReader::Open(std::string_view address_box, bool make_difference) {
  // A plain byte search would not do: the backslash's code 0x5C is also the second byte of some
  // Shift_JIS characters, such as "表".
  if (SjisFind(address_box, "\\") != std::string_view::npos) {
    return Sjis("URLに不正な文字があります");
  }
  if (address_box.empty()) return {};
  diff_switch_ = make_difference;
  // The result is dropped on purpose of the return value: the text returned covers bad characters
  // only, and a failed load shows in the monitor log and title.
  FetchPage(address_box);
  return {};
}

// Call it after the load has ended. After a failure the text is normally the loading notice and
// the address that of an earlier page.
LoadedPage WebReader::Loaded(bool loaded, const std::string& error) const {
  LoadedPage page;
  page.loaded = loaded;
  page.text = source_text();
  page.url = current_.web_url;
  page.title = current_.web_title;
  page.error = error;
  return page;
}

LoadedPage WebReader::LoadPage(const PageRequest& request) {
  diff_switch_ = request.difference_output;
  const bool loaded = Load(request.url, "", request.limit, request.for_phone_command);
  LoadedPage page = Loaded(loaded, last_error_);
  // The switch was set from the request above, so finding it on after a request without
  // differences means it was turned on during the load.
  page.ignored_stored_copy = !request.difference_output && diff_switch_;
  return page;
}

LoadedPage WebReader::SubmitForm(const FormSubmission& form) {
  // Loaded takes the error by reference, so it sees what Load has just stored, whichever argument
  // is evaluated first. Taken by value, it could be the text from before the load. The difference
  // switch is not set here and stays as last chosen.
  if (form.post) return Loaded(Load(form.action_url, form.encoded_fields, form.limit), last_error_);
  // Without POST the fields travel in the address, and the "?" is added only when there are
  // fields.
  const std::string address =
      form.encoded_fields.empty() ? form.action_url : form.action_url + "?" + form.encoded_fields;
  return Loaded(Load(address, "", form.limit), last_error_);
}

}  // namespace tovi::web
