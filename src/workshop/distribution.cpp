/*
 * Brings the local script folder up to date from an FTP server. Update drives the run: connect,
 * list, parse the listing, look up the registered copies, then pass each entry to DownloadIfNewer.
 * Parsing and lookup must both succeed before the first download, so a bad listing or a missing
 * registered file leaves the folder untouched. All steps share the one connection in ftp_, and
 * every exit after connecting disconnects it. Files that arrived are collected in the result and
 * go to registration after the connection is closed.
 */
#include "workshop/distribution.h"

#include <ctime>
#include <system_error>

#include "settings/input_limits.h"
#include "settings/update_instructions.h"
#include "text/lenient_number.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi {
namespace {

constexpr int kStandardFtpPort = 21;

// tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become January 2024. Seconds are
// dropped: times from here compare by the minute.
CivilTime LocalCivilTime(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm parts{};
  localtime_r(&seconds, &parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min};
}

// The error_code overload reports failure without throwing. Any error, not just a missing file,
// gives nullopt.
std::optional<CivilTime> FileTime(const std::filesystem::path& file) {
  std::error_code error;
  const auto stamp = std::filesystem::last_write_time(file, error);
  if (error) return std::nullopt;
  return LocalCivilTime(std::chrono::file_clock::to_sys(stamp));
}

}  // namespace

std::optional<FtpServer> DistributionServerFromSettings(const SettingsStore& settings,
                                                        const std::string& address) {
  // Read first because an unknown value rules out connecting at all; ConnectDistribution turns the
  // nullopt into a monitor line.
  auto security = ParseFtpSecurity(settings.GetText("DistributionSecurity"));
  if (!security) return std::nullopt;
  FtpServer server;
  server.host = std::string(TrimBlanks(address));
  // "標準" (or anything that is no port number) means the protocol's own port.
  const int port = ParseIntOr(TrimBlanks(settings.GetText("DistributionPort")), kStandardFtpPort);
  // Numbers outside 1-65535 fall back as well: 0, -1 and 70000 all give 21, while 65535 is kept.
  server.port = port > 0 && port <= 65535 ? port : kStandardFtpPort;
  server.user = settings.GetText("DistributionUser");
  server.password = settings.GetText("DistributionPassword");
  server.passive = settings.GetBool("DistributionPassive");
  server.security = *security;
  server.ca_file = settings.GetText("CAFile");
  server.max_file_bytes = ByteLimitSetting(settings, "MaxDownloadBytes");
  return server;
}

bool AcceptServerFileName(MonitorLog& monitor, const std::string& name, std::string_view what) {
  if (IsPlainFileName(name)) return true;
  monitor.AddText(std::string(what) + Sjis("のファイル名「") + name +
                      Sjis("」はフォルダの外を指すので使いません"),
                  false, NaviColour::kErr);
  return false;
}

// Everything but the address function is held by reference, so those objects must outlive this
// one.
Distribution::Distribution(const ProgramFolder& folder, SettingsStore& settings,
                           MonitorLog& monitor, Ui& ui, const EventLoop& clock, FtpClient& ftp,
                           std::function<std::string()> server_address)
    : folder_(folder),
      settings_(settings),
      monitor_(monitor),
      ui_(ui),
      clock_(clock),
      ftp_(ftp),
      server_address_(std::move(server_address)) {}

bool Distribution::ConnectDistribution() {
  ftp_.Disconnect();
  // The address is asked for on each connect, so a change takes effect with the next operation.
  const std::optional<FtpServer> server =
      DistributionServerFromSettings(settings_, server_address_());
  // Stays false when the settings give no server, so that case and a failed connect share the exit
  // below.
  bool connected = false;
  if (!server) {
    monitor_.AddText(Sjis("DistributionSecurityの値「") +
                         settings_.GetText("DistributionSecurity") +
                         Sjis("」は none か tls ではありません"),
                     false, NaviColour::kErr);
  } else {
    connected = ftp_.Connect(*server);
  }
  if (!connected) {
    monitor_.AddText(Sjis("FTPサーバーに接続できません"), false, NaviColour::kErr);
    // Without a server no connection was tried, and LastError would not describe this failure.
    if (server) monitor_.AddText(ftp_.LastError(), false, NaviColour::kErr);
    monitor_.AddRow("FTP", "Can not connect");
    return false;
  }
  monitor_.AddText(Sjis("FTPサーバーへ接続しました"));
  monitor_.AddRow("FTP", "Connect");
  return true;
}

// Goes through the same local conversion as the file times, so the listing's guessed years and the
// local copies are in one time zone.
CivilTime Distribution::Today() const { return LocalCivilTime(clock_.WallNow()); }

// Stops at the first registered name whose file time can't be read and returns no partial list;
// Update then ends before downloading.
std::optional<std::vector<Distribution::LocalCopy>> Distribution::RegisteredCopies(
    const RegisteredScriptNames& registry) {
  std::vector<LocalCopy> copies;
  for (const std::string& name : registry.RegisteredNames()) {
    const std::string file_name = name + ".KPX";
    std::optional<CivilTime> time = FileTime(folder_.script_dir() / file_name);
    if (!time) {
      monitor_.AddText(Sjis("スクリプト") + file_name +
                           Sjis("はToviに登録されていますが、存在しないファイルです") + "\n" +
                           Sjis("アップデートの処理を中断します"),
                       false, NaviColour::kErr);
      return std::nullopt;
    }
    // Upper case lets DownloadIfNewer match without regard to case: the row "news" is kept as
    // "NEWS.KPX".
    copies.push_back({SjisToUpper(file_name), *time});
  }
  return copies;
}

void Distribution::DownloadIfNewer(const ListingEntry& entry,
                                   const std::vector<LocalCopy>& local_copies,
                                   std::vector<std::filesystem::path>& downloaded) {
  // Must come before the name is joined to the script folder, since the result is the path written
  // to.
  if (!AcceptServerFileName(monitor_, entry.name, Sjis("配布サーバー"))) return;
  const std::string upper = SjisToUpper(entry.name);
  for (const LocalCopy& copy : local_copies) {
    if (copy.file_name_upper == upper) {
      // An equal or older server copy ends here. With no match in the list the loop runs out and
      // the file is fetched as new.
      if (!ServerCopyIsNewer(entry, copy.time)) return;
      break;
    }
  }
  const std::filesystem::path target = folder_.script_dir() / entry.name;
  if (ftp_.Retrieve(entry.name, target) != FtpResult::kOk) {
    // One failed download does not cost the others; the file stays as it was.
    monitor_.AddText(entry.name + Sjis("をダウンロードできませんでした: ") + ftp_.LastError(),
                     false, NaviColour::kErr);
    return;
  }
  monitor_.AddText(entry.name + Sjis("をダウンロードしました"));
  // Reached only after a successful transfer, because this list is what gets registered.
  downloaded.push_back(target);
}

UpdateResult Distribution::Update(const RegisteredScriptNames& registry,
                                  AutomaticRegistration* registration) {
  UpdateResult result;
  if (!ConnectDistribution()) {
    result.status = UpdateStatus::kNotConnected;
    return result;
  }
  std::optional<std::vector<std::string>> lines = ftp_.List(kScriptMask);
  if (!lines) {
    monitor_.AddText(Sjis("オンライン上にはファイルがありません"), true, NaviColour::kErr);
    ftp_.Disconnect();
    result.status = UpdateStatus::kNoListing;
    return result;
  }
  // The total line is no file; a listing of nothing else has nothing to compare.
  if (!lines->empty() && IsListingTotalLine(lines->front())) lines->erase(lines->begin());
  // An empty listing skips the registered-file check too and ends as kDone with no downloads.
  if (!lines->empty()) {
    // Counts listing lines, not entries, as parsing comes later. With 5 lines of which 2 are
    // directories, last is 4 and the loop below reaches 2.
    const int last = static_cast<int>(lines->size()) - 1;
    const std::string progress_text = Sjis("KPXをダウンロードしています");
    ui_.ShowProgress(progress_text, 0, last);
    ParsedListing listing = ParseListing(*lines, Today());
    std::optional<std::vector<LocalCopy>> copies;
    if (listing.bad_month) {
      monitor_.AddText(Sjis("文字列を月へ変換できません →[") + *listing.bad_month + "]", true,
                       NaviColour::kErr);
      result.status = UpdateStatus::kBadListing;
    } else if (!(copies = RegisteredCopies(registry))) {
      result.status = UpdateStatus::kMissingRegisteredFile;
    }
    // Status still being kDone proves that copies holds a value, which the loop below
    // dereferences.
    if (result.status != UpdateStatus::kDone) {
      ui_.CloseProgress();
      ftp_.Disconnect();
      return result;
    }
    for (std::size_t i = 0; i < listing.entries.size(); ++i) {
      ui_.ShowProgress(progress_text, static_cast<int>(i), last);
      DownloadIfNewer(listing.entries[i], *copies, result.downloaded);
    }
    ui_.CloseProgress();
  }
  ftp_.Disconnect();
  monitor_.AddText(Sjis("FTPサーバーから切断しました"));
  monitor_.AddRow("FTP", "Diconnect");
  if (result.downloaded.empty()) {
    monitor_.AddText(Sjis("新しいKPXは登録されていませんでした"));
  } else if (registration) {
    // A registration that stopped at a failing script has reported it; no success line then.
    result.registered = registration->RegisterAutomatically(result.downloaded);
    // When registration stops early, the downloads stay in the result with registered left false.
    if (result.registered) {
      monitor_.AddText(Sjis("ダウンロードしたKPXを登録しました"));
      monitor_.AddRow("KPX", Sjis("登録完了"));
    }
  }
  return result;
}

}  // namespace tovi
