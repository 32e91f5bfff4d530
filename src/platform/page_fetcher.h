#pragma once
// Loads one web page over HTTP or HTTPS as a browser would: redirects followed, cookies kept
// for the life of the fetcher, the document's source and title handed over. A page declared
// or detected as UTF-8 comes back in Shift_JIS; any other page comes back as it was sent, for
// the Japanese code conversion to recognise.

#include <sys/socket.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace tovi {

struct FetchedPage {
  bool completed = false;  // a document arrived (whatever its HTTP status)
  long status = 0;         // the HTTP status of the last response
  std::string address;     // the document's address after redirects
  std::string source;      // the document
  std::string title;       // the text of its <title>, blanks trimmed; same code as `source`
  std::string charset;     // the charset the page declares, lower case; empty when none
  std::string error;       // why no document arrived (the transport's words)
  // The first address the request's peer filter refused; empty when it refused none.
  std::string refused_address;
  bool cut = false;  // the document was longer than the request's limit: its start
};

// Whether a connection may be opened to a resolved address.
using PeerFilter = std::function<bool(const sockaddr& address)>;

struct PageFetchRequest {
  std::string address{};
  std::string post_body{};  // non-empty: sent as a form POST instead of a GET
  std::string ca_file{};    // an extra CA certificate file to trust besides the system's
  // Asked for every connection the fetch opens — the first and each one after a redirect — with
  // the address the name resolved to, just before connecting; a refused address is not
  // contacted. Set, it also keeps proxies out, since a proxy would connect on our behalf.
  // Empty: any address.
  PeerFilter peer_allowed{};
  std::size_t max_bytes = 0;  // the document is read up to this many bytes (0: no limit)
};

class PageFetcher {
 public:
  virtual ~PageFetcher() = default;
  // Blocks until the page is in or the transfer failed; runs on a worker thread. Once
  // `cancelled` is set (the caller stopped waiting) the transfer ends at its next progress.
  virtual FetchedPage Fetch(const PageFetchRequest& request,
                            std::shared_ptr<const std::atomic<bool>> cancelled) = 0;
};

// The libcurl fetcher. Only http and https are spoken, on the first request and on redirects.
std::shared_ptr<PageFetcher> MakeCurlPageFetcher();

// The charset the page declares: in its Content-Type, else in its head; lower case.
std::string DeclaredCharset(std::string_view content_type, std::string_view source);

// Whether the page is UTF-8: declared so, or declaring nothing and valid UTF-8 holding
// non-ASCII bytes.
bool PageIsUtf8(std::string_view content_type, std::string_view source);

// The page source as this edge hands it on: Shift_JIS when the page is UTF-8 (a byte-order
// mark dropped), otherwise the bytes as they came.
std::string PageSourceAtEdge(std::string_view content_type, std::string_view source);

// The trimmed text between "<title…>" and "</title", any case; empty without one.
std::string PageTitle(std::string_view source);

}  // namespace tovi
