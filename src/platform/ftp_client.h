#pragma once
// The script distribution server's side of the program: one FTP session at a time (connect and
// log in, a detailed listing, retrieve, store, disconnect). Every call waits for the server on a
// worker thread while the event loop pumps, so timers and clicks go on during a transfer.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event_loop.h"

namespace tovi {

enum class FtpSecurity {
  kNone,  // plain FTP: the password crosses the wire in the clear
  kTls,   // explicit FTP over TLS (AUTH TLS) for the control and the data connections
};

// "none" or "tls" in any letter case; nullopt for anything else, so that a mistyped setting is
// refused rather than read as "none" and the password sent in the clear.
std::optional<FtpSecurity> ParseFtpSecurity(std::string_view text);

struct FtpServer {
  std::string host;
  int port = 21;
  std::string user;
  std::string password;
  bool passive = true;
  FtpSecurity security = FtpSecurity::kNone;
  std::string ca_file;  // an extra CA certificate to trust besides the system's; empty: none
  // A connection that makes no progress (or less than a few hundred bytes a second) for this
  // long is given up.
  std::chrono::seconds time_limit{30};
  // A retrieved file larger than this is refused and nothing of it kept (0: no limit).
  std::uintmax_t max_file_bytes = 0;
};

enum class FtpResult {
  kOk,
  kMissing,  // the server answered that the remote file does not exist
  kFailed,   // anything else; LastError() tells what
};

class FtpClient {
 public:
  virtual ~FtpClient() = default;

  // Connects and logs in, ending a session that is still open first. False on failure.
  virtual bool Connect(const FtpServer& server) = 0;
  virtual bool connected() const = 0;

  // The lines of the detailed listing (LIST) of the login folder for a name mask such as
  // "*.KPX". A server that refuses masks is asked for the whole folder instead, so callers
  // still pick the names they want from the lines. nullopt when the listing failed.
  virtual std::optional<std::vector<std::string>> List(std::string_view mask) = 0;

  // Retrieves the remote file into `local`. The local file is replaced only when the whole
  // file arrived; a failed transfer leaves it as it was.
  virtual FtpResult Retrieve(std::string_view remote_name, const std::filesystem::path& local) = 0;

  // Stores the local file under the remote name, replacing the server's file.
  virtual FtpResult Store(const std::filesystem::path& local, std::string_view remote_name) = 0;

  // Ends the session (QUIT). Harmless when none is open.
  virtual void Disconnect() = 0;

  // The text of the last failure.
  virtual std::string LastError() const = 0;
};

// The client over real servers (libcurl); its waits pump `loop`.
std::unique_ptr<FtpClient> MakeCurlFtpClient(EventLoop& loop);

}  // namespace tovi
