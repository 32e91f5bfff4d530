/*
 * Builds the registry bridge, the FTP client and the distribution that works over that client.
 */
#include "workshop/script_distribution.h"

namespace tovi {

// ftp_ is declared before distribution_, so the client exists when *ftp_ is passed on, and it is
// destroyed after the distribution.
ScriptDistribution::ScriptDistribution(const ProgramFolder& folder, const RelayContext& context,
                                       RelayScripts& scripts,
                                       std::function<std::string()> server_address)
    : bridge_(scripts.registration(), scripts.selection(), context.monitor, context.ui),
      ftp_(MakeCurlFtpClient(context.loop)),
      distribution_(folder, context.settings, context.monitor, context.ui, context.loop, *ftp_,
                    std::move(server_address)) {}

}  // namespace tovi
