// The FTP client over libcurl. One easy handle is one session: curl keeps the logged-in control
// connection in the handle between transfers, and cleaning the handle up sends QUIT. Every
// transfer runs on a worker through EventLoop::RunInBackground; the handle is shared with the
// worker, so a transfer that outlives its wait still finishes on a handle that exists.

#include "platform/ftp_client.h"

#include <curl/curl.h>

#include <cstdio>
#include <functional>
#include <system_error>

#include "platform/curl_setup.h"
#include "platform/files.h"
#include "platform/transfer_limits.h"
#include "text/sjis.h"

namespace tovi {
namespace {

// The worker's own limits (connect, response, stalled transfer) end a dead transfer long before
// this; it only bounds how long the state thread pumps for a worker that never comes back.
constexpr Milliseconds kWorkerWait{std::chrono::minutes(30)};

size_t AppendToString(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// A download's file, refused once it grows past the limit.
struct BoundedFile {
  std::FILE* file;
  std::uintmax_t limit;  // 0: none
  std::uintmax_t written = 0;
  bool too_large = false;
};

size_t WriteToFile(char* data, size_t size, size_t count, void* target) {
  auto* sink = static_cast<BoundedFile*>(target);
  sink->written += size * count;
  if (sink->limit != 0 && sink->written > sink->limit) {
    sink->too_large = true;
    return 0;
  }
  return std::fwrite(data, size, count, sink->file) * size;
}

size_t ReadFromFile(char* data, size_t size, size_t count, void* file) {
  return std::fread(data, size, count, static_cast<std::FILE*>(file));
}

// One logged-in session. Only ever used by one thread at a time: the worker of the transfer
// under way.
class Session {
 public:
  explicit Session(FtpServer server) : server_(std::move(server)), curl_(curl_easy_init()) {
    error_[0] = '\0';
  }
  ~Session() {
    if (curl_) curl_easy_cleanup(curl_);  // QUIT
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // False (with the reason) when the handle cannot be set up.
  bool Configure(std::string& error) {
    if (!curl_) {
      error = "libcurl could not start a session";
      return false;
    }
    const long limit = static_cast<long>(server_.time_limit.count());
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, error_);
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, limit);
    curl_easy_setopt(curl_, CURLOPT_SERVER_RESPONSE_TIMEOUT, limit);
    LimitTransfer(curl_, server_.time_limit);
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl_, CURLOPT_USERNAME, server_.user.c_str());
    curl_easy_setopt(curl_, CURLOPT_PASSWORD, server_.password.c_str());
    // Active mode: the data connection comes to the address of the control connection's
    // local side, which is the one the server can reach.
    if (server_.passive) {
      curl_easy_setopt(curl_, CURLOPT_FTPPORT, nullptr);
    } else {
      curl_easy_setopt(curl_, CURLOPT_FTPPORT, "-");
    }
    // TLS or nothing: a server without AUTH TLS never sees the password.
    return server_.security != FtpSecurity::kTls ||
           SetUpVerifiedTls(curl_, CURLUSESSL_ALL, server_.ca_file, ca_bundle_, error);
  }

  // "ftp://host:port/" + the escaped name.
  std::string Url(std::string_view remote_name) const {
    std::string url = "ftp://" + UrlHost(server_.host) + ":" + std::to_string(server_.port) + "/";
    if (!remote_name.empty()) {
      char* escaped =
          curl_easy_escape(curl_, remote_name.data(), static_cast<int>(remote_name.size()));
      url += escaped;
      curl_free(escaped);
    }
    return url;
  }

  // Clears what one transfer set, so the next one starts from the session's settings.
  void Reset() {
    curl_easy_setopt(curl_, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(curl_, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, nullptr);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(curl_, CURLOPT_READFUNCTION, nullptr);
    curl_easy_setopt(curl_, CURLOPT_READDATA, nullptr);
    curl_easy_setopt(curl_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(-1));
    curl_easy_setopt(curl_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(0));
  }

  struct Outcome {
    CURLcode code = CURLE_OK;
    long response = 0;  // the server's last reply code
    std::string error;
  };

  Outcome Perform() {
    error_[0] = '\0';
    Outcome outcome;
    outcome.code = curl_easy_perform(curl_);
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &outcome.response);
    if (const char* stop = StopReason(outcome.code)) {
      outcome.error = stop;
    } else if (outcome.code != CURLE_OK) {
      outcome.error = error_[0] ? error_ : curl_easy_strerror(outcome.code);
    }
    Reset();
    return outcome;
  }

  CURL* get() const { return curl_; }
  const FtpServer& server() const { return server_; }

 private:
  FtpServer server_;
  CURL* curl_;
  char error_[CURL_ERROR_SIZE];
  std::string ca_bundle_;
};

bool IsMissing(const Session::Outcome& outcome) {
  return outcome.code == CURLE_REMOTE_FILE_NOT_FOUND || outcome.response == 550;
}

std::vector<std::string> ListingLines(const std::string& data) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < data.size()) {
    std::size_t end = data.find('\n', start);
    if (end == std::string::npos) end = data.size();
    std::string line = data.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// A sibling of `target` in the same folder, so that the finished download is renamed over the
// target in one step.
std::filesystem::path PartialPath(const std::filesystem::path& target) {
  return target.parent_path() / ("." + target.filename().string() + ".part");
}

class CurlFtpClient : public FtpClient {
 public:
  explicit CurlFtpClient(EventLoop& loop) : loop_(loop) { InitCurl(); }
  ~CurlFtpClient() override { Disconnect(); }

  bool Connect(const FtpServer& server) override {
    Disconnect();
    auto session = std::make_shared<Session>(server);
    std::string error;
    if (!session->Configure(error)) {
      error_ = error;
      return false;
    }
    session_ = session;
    // Asking for the login folder without a transfer logs in and leaves the control
    // connection open in the handle for the transfers that follow.
    auto outcome = Run([](Session& s) {
      curl_easy_setopt(s.get(), CURLOPT_URL, s.Url("").c_str());
      curl_easy_setopt(s.get(), CURLOPT_NOBODY, 1L);
      return s.Perform();
    });
    if (!outcome || outcome->code != CURLE_OK) {
      session_.reset();
      return false;
    }
    return true;
  }

  bool connected() const override { return session_ != nullptr; }

  std::optional<std::vector<std::string>> List(std::string_view mask) override {
    auto data = std::make_shared<std::string>();
    const std::string command = "LIST " + std::string(mask);
    auto outcome = Run([data, command](Session& s) {
      curl_easy_setopt(s.get(), CURLOPT_URL, s.Url("").c_str());
      curl_easy_setopt(s.get(), CURLOPT_CUSTOMREQUEST, command.c_str());
      curl_easy_setopt(s.get(), CURLOPT_WRITEFUNCTION, &AppendToString);
      curl_easy_setopt(s.get(), CURLOPT_WRITEDATA, data.get());
      Session::Outcome first = s.Perform();
      if (first.code == CURLE_OK || first.response < 500) return first;
      // Some servers take no mask (pyftpdlib answers 550): list the whole folder.
      data->clear();
      curl_easy_setopt(s.get(), CURLOPT_URL, s.Url("").c_str());
      curl_easy_setopt(s.get(), CURLOPT_WRITEFUNCTION, &AppendToString);
      curl_easy_setopt(s.get(), CURLOPT_WRITEDATA, data.get());
      return s.Perform();
    });
    if (!outcome || outcome->code != CURLE_OK) return std::nullopt;
    return ListingLines(*data);
  }

  FtpResult Retrieve(std::string_view remote_name, const std::filesystem::path& local) override {
    const std::filesystem::path partial = PartialPath(local);
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file) {
      error_ = "cannot write " + partial.string();
      return FtpResult::kFailed;
    }
    auto file_handle = std::shared_ptr<std::FILE>(file, &std::fclose);
    const std::string name(remote_name);
    auto outcome = Run([file_handle, name](Session& s) {
      const std::uintmax_t limit = s.server().max_file_bytes;
      BoundedFile sink{file_handle.get(), limit};
      curl_easy_setopt(s.get(), CURLOPT_URL, s.Url(name).c_str());
      curl_easy_setopt(s.get(), CURLOPT_WRITEFUNCTION, &WriteToFile);
      curl_easy_setopt(s.get(), CURLOPT_WRITEDATA, &sink);
      // A size the server announces is refused before anything is read.
      curl_easy_setopt(s.get(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limit));
      Session::Outcome result = s.Perform();
      if (sink.too_large || result.code == CURLE_FILESIZE_EXCEEDED) {
        result.code = CURLE_FILESIZE_EXCEEDED;
        result.error =
            "the file is larger than MaxDownloadBytes (" + std::to_string(limit) + " bytes)";
      }
      if (result.code == CURLE_OK && std::fflush(file_handle.get()) != 0) {
        result.code = CURLE_WRITE_ERROR;
        result.error = "the downloaded file could not be written";
      }
      return result;
    });
    file_handle.reset();
    std::error_code ignored;
    if (!outcome || outcome->code != CURLE_OK) {
      std::filesystem::remove(partial, ignored);
      return outcome && IsMissing(*outcome) ? FtpResult::kMissing : FtpResult::kFailed;
    }
    std::error_code renamed;
    std::filesystem::rename(partial, local, renamed);
    if (renamed) {
      std::filesystem::remove(partial, ignored);
      error_ = "cannot replace " + local.string() + ": " + renamed.message();
      return FtpResult::kFailed;
    }
    return FtpResult::kOk;
  }

  FtpResult Store(const std::filesystem::path& local, std::string_view remote_name) override {
    std::FILE* file = std::fopen(local.c_str(), "rb");
    if (!file) {
      error_ = "cannot read " + local.string();
      return FtpResult::kFailed;
    }
    auto file_handle = std::shared_ptr<std::FILE>(file, &std::fclose);
    std::error_code size_error;
    const auto size = std::filesystem::file_size(local, size_error);
    const curl_off_t known_size = size_error ? -1 : static_cast<curl_off_t>(size);
    const std::string name(remote_name);
    auto outcome = Run([file_handle, name, known_size](Session& s) {
      curl_easy_setopt(s.get(), CURLOPT_URL, s.Url(name).c_str());
      curl_easy_setopt(s.get(), CURLOPT_UPLOAD, 1L);
      curl_easy_setopt(s.get(), CURLOPT_READFUNCTION, &ReadFromFile);
      curl_easy_setopt(s.get(), CURLOPT_READDATA, file_handle.get());
      curl_easy_setopt(s.get(), CURLOPT_INFILESIZE_LARGE, known_size);
      return s.Perform();
    });
    if (!outcome || outcome->code != CURLE_OK) return FtpResult::kFailed;
    return FtpResult::kOk;
  }

  void Disconnect() override {
    if (!session_) return;
    // The QUIT is sent by the worker that drops the last reference to the session.
    auto session = std::move(session_);
    loop_.RunInBackground([session = std::move(session)]() mutable { session.reset(); },
                          kWorkerWait);
  }

  std::string LastError() const override { return error_; }

 private:
  // Runs `work` on the session from a worker while the loop pumps. nullopt when there is no
  // session or the worker did not come back in time (the session is then given up).
  std::optional<Session::Outcome> Run(std::function<Session::Outcome(Session&)> work) {
    if (!session_) {
      error_ = "not connected";
      return std::nullopt;
    }
    auto outcome = std::make_shared<Session::Outcome>();
    const bool finished = loop_.RunInBackground(
        [session = session_, outcome, work = std::move(work)] { *outcome = work(*session); },
        kWorkerWait);
    if (!finished) {
      session_.reset();
      error_ = "the FTP server did not answer in time";
      return std::nullopt;
    }
    if (outcome->code != CURLE_OK) error_ = outcome->error;
    return *outcome;
  }

  EventLoop& loop_;
  std::shared_ptr<Session> session_;
  std::string error_;
};

}  // namespace

std::optional<FtpSecurity> ParseFtpSecurity(std::string_view text) {
  std::string_view trimmed = TrimBlanks(text);
  if (trimmed.empty() || SjisEqualsNoCase(trimmed, "none")) return FtpSecurity::kNone;
  if (SjisEqualsNoCase(trimmed, "tls")) return FtpSecurity::kTls;
  return std::nullopt;
}

std::unique_ptr<FtpClient> MakeCurlFtpClient(EventLoop& loop) {
  return std::make_unique<CurlFtpClient>(loop);
}

}  // namespace tovi
