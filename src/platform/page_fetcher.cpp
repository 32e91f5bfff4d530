#include "platform/page_fetcher.h"

#include <curl/curl.h>

#include <array>
#include <cctype>
#include <mutex>

#include "platform/curl_setup.h"
#include "platform/local_address.h"
#include "platform/transfer_limits.h"
#include "text/code_page.h"
#include "text/sjis.h"
#include "text/user_text.h"

namespace tovi {
namespace {

constexpr long kMaxRedirects = 20;
// A page whose server sends next to nothing for this long is given up before the reader's own
// time limit.
constexpr std::chrono::seconds kPageStallTime{30};
// How far into a page a charset declaration is looked for (it belongs in the head).
constexpr std::size_t kCharsetScanLength = 4096;
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  for (std::size_t found; (found = text.find(from, pos)) != std::string_view::npos;
       pos = found + from.size()) {
    out.append(text.substr(pos, found - pos));
    out.append(to);
  }
  out.append(text.substr(pos));
  return out;
}

// ASCII bytes that end a stretch of other characters sent through the converter at once.
constexpr std::size_t kAsciiGap = 256;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Byte-wise ASCII search without case: used on pages before their code is known, for needles
// that start with a byte that no Japanese code uses inside a character.
std::size_t FindAsciiNoCase(std::string_view text, std::string_view needle, std::size_t from) {
  for (std::size_t pos = from; pos + needle.size() <= text.size(); ++pos) {
    std::size_t k = 0;
    while (k < needle.size() && Lower(text[pos + k]) == Lower(needle[k])) ++k;
    if (k == needle.size()) return pos;
  }
  return std::string_view::npos;
}

// The charset named after "charset=" in the text, lower-cased; empty when none.
std::string CharsetIn(std::string_view text) {
  std::size_t at = FindAsciiNoCase(text, "charset=", 0);
  if (at == std::string_view::npos) return {};
  at += 8;
  while (at < text.size() && (text[at] == '"' || text[at] == '\'' || text[at] == ' ')) ++at;
  std::string name;
  while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) ||
                              text[at] == '-' || text[at] == '_')) {
    name += Lower(text[at++]);
  }
  return name;
}

bool IsUtf8Name(std::string_view name) { return name == "utf-8" || name == "utf8"; }

// The document as it arrives, up to the limit; the transfer ends there.
struct BoundedBody {
  std::string* out;
  std::size_t limit;  // 0: none
  bool cut = false;
};

std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* target) {
  auto* body = static_cast<BoundedBody*>(target);
  const std::size_t length = size * count;
  try {
    if (body->limit != 0 && body->out->size() + length > body->limit) {
      body->out->append(data, body->limit - body->out->size());
      body->cut = true;
      return 0;
    }
    body->out->append(data, length);
  } catch (const std::bad_alloc&) {
    return 0;  // no exception may cross libcurl; the transfer fails instead
  }
  return length;
}

// The peer filter of one fetch and the first address it refused, for the error text.
struct PeerGuard {
  const PeerFilter* allowed;
  std::string refused;
};

// libcurl asks here for every socket it connects, with the resolved address in hand; refusing
// makes it try the name's next address, or fail the transfer.
curl_socket_t OpenCheckedSocket(void* guard_data, curlsocktype, curl_sockaddr* address) {
  auto* guard = static_cast<PeerGuard*>(guard_data);
  const sockaddr& peer = address->addr;
  if (!(*guard->allowed)(peer)) {
    if (guard->refused.empty()) guard->refused = AddressText(peer);
    return CURL_SOCKET_BAD;
  }
  return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

void GuardPeers(CURL* curl, PeerGuard& guard) {
  curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &OpenCheckedSocket);
  curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &guard);
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
}

int Progress(void* cancelled, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(cancelled)->load() || TransfersCancelled() ? 1 : 0;
}

class CurlPageFetcher : public PageFetcher {
 public:
  ~CurlPageFetcher() override {
    if (share_) curl_share_cleanup(share_);
  }

  FetchedPage Fetch(const PageFetchRequest& request,
                    std::shared_ptr<const std::atomic<bool>> cancelled) override {
    try {
      return FetchOnce(request, cancelled);
    } catch (const std::bad_alloc&) {
      FetchedPage page;
      page.error = "not enough memory for the page";
      return page;
    }
  }

 private:
  FetchedPage FetchOnce(const PageFetchRequest& request,
                        const std::shared_ptr<const std::atomic<bool>>& cancelled) {
    FetchedPage page;
    CURL* curl = NewCurlHandle();
    if (!curl) {
      page.error = "the transfer could not be set up";
      return page;
    }
    std::array<char, CURL_ERROR_SIZE> error{};
    curl_easy_setopt(curl, CURLOPT_URL, request.address.c_str());
    curl_easy_setopt(curl, CURLOPT_SHARE, Share());
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");  // the cookie engine, in memory only
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    // An address from a mail must never reach a local file or another protocol.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Mozilla/5.0 (compatible; Tovi)");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error.data());
    BoundedBody body{&page.source, request.max_bytes};
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    LimitTransfer(curl, kPageStallTime);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, cancelled.get());
    std::string ca_bundle;
    if (!request.ca_file.empty() && !TrustExtraCa(curl, request.ca_file, ca_bundle, page.error)) {
      curl_easy_cleanup(curl);
      return page;
    }
    PeerGuard guard{&request.peer_allowed, {}};
    if (request.peer_allowed) GuardPeers(curl, guard);
    if (!request.post_body.empty()) {
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.post_body.size()));
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.post_body.c_str());
    }
    const CURLcode result = curl_easy_perform(curl);
    char* effective = nullptr;
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
    page.address = effective ? effective : request.address;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &page.status);
    char* content_type = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &content_type);
    if (result == CURLE_OK || (result == CURLE_WRITE_ERROR && body.cut)) {
      page.completed = true;
      page.cut = body.cut;
      page.charset = DeclaredCharset(content_type ? content_type : "", page.source);
      page.source = PageSourceAtEdge(content_type ? content_type : "", page.source);
      page.title = PageTitle(page.source);
    } else {
      page.source.clear();
      page.error = error[0] ? error.data() : curl_easy_strerror(result);
      if (!guard.refused.empty()) {
        page.refused_address = guard.refused;
        page.error = "refused to connect to " + guard.refused +
                     ", an address this fetch may not reach (" + page.error + ")";
      }
    }
    curl_easy_cleanup(curl);
    return page;
  }

  static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<CurlPageFetcher*>(self)->locks_[data % kLocks].lock();
  }
  static void Unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<CurlPageFetcher*>(self)->locks_[data % kLocks].unlock();
  }

  // The cookies of every fetch, shared from the first on: a fetcher that is never asked for a
  // page leaves libcurl unopened.
  CURLSH* Share() {
    std::call_once(share_made_, [this] {
      share_ = curl_share_init();
      curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &Lock);
      curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &Unlock);
      curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
      curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    });
    return share_;
  }

  static constexpr int kLocks = CURL_LOCK_DATA_LAST;
  std::once_flag share_made_;
  CURLSH* share_ = nullptr;
  std::array<std::mutex, kLocks> locks_;
};

}  // namespace

std::shared_ptr<PageFetcher> MakeCurlPageFetcher() { return std::make_shared<CurlPageFetcher>(); }

std::string DeclaredCharset(std::string_view content_type, std::string_view source) {
  std::string declared = CharsetIn(content_type);
  if (declared.empty()) declared = CharsetIn(source.substr(0, kCharsetScanLength));
  return declared;
}

bool PageIsUtf8(std::string_view content_type, std::string_view source) {
  const std::string declared = DeclaredCharset(content_type, source);
  if (!declared.empty()) return IsUtf8Name(declared);
  return IsUtf8WithHighBytes(source);
}

std::string PageSourceAtEdge(std::string_view content_type, std::string_view source) {
  if (!PageIsUtf8(content_type, source)) return std::string(source);
  if (source.substr(0, 3) == "\xEF\xBB\xBF") source.remove_prefix(3);
  // Markup is ASCII, which both codes share: only the stretches holding other characters go
  // through the converter, cut at ASCII bytes, which never stand inside a UTF-8 character.
  std::string out;
  out.reserve(source.size());
  auto high = [&source](std::size_t pos) {
    return static_cast<unsigned char>(source[pos]) >= 0x80;
  };
  std::size_t pos = 0;
  while (pos < source.size()) {
    std::size_t start = pos;
    while (start < source.size() && !high(start)) ++start;
    out.append(source.substr(pos, start - pos));
    if (start == source.size()) break;
    std::size_t end = start;
    for (std::size_t ascii_run = 0; end < source.size() && ascii_run < kAsciiGap; ++end) {
      ascii_run = high(end) ? 0 : ascii_run + 1;
    }
    // Leave the trailing ASCII of the stretch to the plain copy.
    while (end > start && !high(end - 1)) --end;
    // A no-break space has no Shift_JIS form; it reads as the space it shows, not as "〓".
    out += Utf8ToSjis(ReplaceAll(source.substr(start, end - start), kNoBreakSpace, " "));
    pos = end;
  }
  return out;
}

std::string PageTitle(std::string_view source) {
  const std::size_t open = FindAsciiNoCase(source, "<title", 0);
  if (open == std::string_view::npos) return {};
  const std::size_t gt = source.find('>', open);
  if (gt == std::string_view::npos) return {};
  const std::size_t close = FindAsciiNoCase(source, "</title", gt + 1);
  const std::size_t end = close == std::string_view::npos ? source.size() : close;
  return std::string(TrimBlanks(source.substr(gt + 1, end - gt - 1)));
}

}  // namespace tovi
