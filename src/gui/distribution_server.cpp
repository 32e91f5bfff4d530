/*
 * Makes a new ScriptDistribution on each call; its address callback holds tovi by reference, so
 * tovi must outlive the result.
 */
#include "gui/distribution_server.h"

namespace tovi::gui {

std::unique_ptr<ScriptDistribution> NewScriptDistribution(Tovi& tovi, RelayAssembly& relay) {
  return std::make_unique<ScriptDistribution>(tovi.folder(), tovi.relay_context(),
                                              relay.commands().scripts(),
                                              [&tovi] { return tovi.DistributionServerAddress(); });
}

}  // namespace tovi::gui
