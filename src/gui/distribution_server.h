#pragma once
// The distribution server for one update or one upload dialog of the window, over the
// program's settings and the relay's own registry and interpreter.

#include <memory>

#include "app/tovi.h"
#include "assembly/relay_assembly.h"
#include "workshop/script_distribution.h"

namespace tovi::gui {

std::unique_ptr<ScriptDistribution> NewScriptDistribution(Tovi& tovi, RelayAssembly& relay);

}  // namespace tovi::gui
