#pragma once
// The script host's parts taken from a Tovi object, for the tools that run scripts outside the
// relay (tovi script run, the benchmarks, the fuzzer).

#include "app/tovi.h"
#include "host/script_host.h"

namespace tovi::cli {

// The script's own state (document, context, debug pane, deletion record) stays the caller's.
inline ScriptHostParts ScriptHostPartsOf(Tovi& tovi, Document& document, ScriptContext& context,
                                         DebugOutput& debug, ForcedDeletionRecord& forced) {
  return ScriptHostParts{tovi.relay_context(), document, context, debug, forced};
}

}  // namespace tovi::cli
