#pragma once
// The script distribution server: connecting with the Distribution* settings, and the update
// that downloads every script that is new on the server or newer than the registered copy. Each
// operation opens its own connection and closes it.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/event_loop.h"
#include "platform/ftp_client.h"
#include "platform/ui.h"
#include "settings/monitor_log.h"
#include "settings/program_folder.h"
#include "settings/settings_store.h"
#include "workshop/distribution_listing.h"
#include "workshop/distribution_parts.h"

namespace tovi {

// The mask of the listing and the ownership list's name on the server.
inline constexpr const char* kScriptMask = "*.KPX";
inline constexpr const char* kOwnershipFile = "list.csv";

// The server from the settings and the address (the development server's while the marker file
// exists). nullopt when DistributionSecurity is neither "none" nor "tls".
std::optional<FtpServer> DistributionServerFromSettings(const SettingsStore& settings,
                                                        const std::string& address);

enum class UpdateStatus {
  kDone,                  // the listing was worked through (maybe with nothing new)
  kNotConnected,          // ConnectDistribution failed
  kNoListing,             // the server gave no listing
  kBadListing,            // a month that is none: nothing was downloaded
  kMissingRegisteredFile  // a registered script's file is missing: nothing was downloaded
};

struct UpdateResult {
  UpdateStatus status = UpdateStatus::kDone;
  std::vector<std::filesystem::path> downloaded;  // the pending registration list
  bool registered = false;                        // every download was registered automatically
};

class Distribution {
 public:
  // `server_address` gives the address at the moment of connecting (Tovi's
  // DistributionServerAddress).
  Distribution(const ProgramFolder& folder, SettingsStore& settings, MonitorLog& monitor, Ui& ui,
               const EventLoop& clock, FtpClient& ftp, std::function<std::string()> server_address);

  // Ends an open connection, connects and logs in; the outcome goes to the monitor.
  bool ConnectDistribution();
  // Closes the connection without a monitor line.
  void CloseConnection() { ftp_.Disconnect(); }

  // The update. Without `registration` the downloads are left unregistered in the result, for
  // a caller that has no registry to hand them to.
  UpdateResult Update(const RegisteredScriptNames& registry, AutomaticRegistration* registration);

  const ProgramFolder& folder() const { return folder_; }
  SettingsStore& settings() { return settings_; }
  MonitorLog& monitor() { return monitor_; }
  Ui& ui() { return ui_; }
  FtpClient& ftp() { return ftp_; }

 private:
  // A registered script's file: its upper-case file name and its local modification time.
  struct LocalCopy {
    std::string file_name_upper;
    CivilTime time;
  };
  // The registered scripts' files in list order; nullopt (reported) when one is missing.
  std::optional<std::vector<LocalCopy>> RegisteredCopies(const RegisteredScriptNames& registry);
  // Downloads the entry when no registered copy matches it or the server's copy is newer.
  void DownloadIfNewer(const ListingEntry& entry, const std::vector<LocalCopy>& local_copies,
                       std::vector<std::filesystem::path>& downloaded);
  CivilTime Today() const;

  const ProgramFolder& folder_;
  SettingsStore& settings_;
  MonitorLog& monitor_;
  Ui& ui_;
  const EventLoop& clock_;
  FtpClient& ftp_;
  std::function<std::string()> server_address_;
};

// A name from the server is written into a local folder only when it is a plain file name; any
// other is refused with a red monitor line naming `what` it came from. True when plain.
bool AcceptServerFileName(MonitorLog& monitor, const std::string& name, std::string_view what);

}  // namespace tovi
