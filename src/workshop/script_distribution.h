#pragma once
// The distribution server as one update or one upload dialog uses it: an FTP client of its
// own over the program's settings, the registry the downloads are registered into and the
// title run of an upload. Each user of the server builds one, so that an update and an upload
// never share a connection.

#include <functional>
#include <memory>
#include <string>

#include "commands/relay_scripts.h"
#include "platform/ftp_client.h"
#include "settings/program_folder.h"
#include "settings/relay_context.h"
#include "workshop/distribution.h"
#include "workshop/registry_bridge.h"
#include "workshop/upload_session.h"

namespace tovi {

class ScriptDistribution {
 public:
  // `server_address` gives the address at the moment of connecting (Tovi's
  // DistributionServerAddress).
  ScriptDistribution(const ProgramFolder& folder, const RelayContext& context,
                     RelayScripts& scripts, std::function<std::string()> server_address);

  // The update, its downloads registered automatically.
  UpdateResult Update() { return distribution_.Update(bridge_, &bridge_); }
  // The upload dialog's session; the author field starts with the author setting.
  UploadSession NewUploadSession() { return UploadSession(distribution_, bridge_); }

  Distribution& distribution() { return distribution_; }

 private:
  RegistryBridge bridge_;
  std::unique_ptr<FtpClient> ftp_;
  Distribution distribution_;
};

}  // namespace tovi
