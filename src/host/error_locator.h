#pragma once
// LocateScriptError: errors carry no position, so the workshop finds the failing line by
// running growing prefixes of the script in trial mode until one fails.

#include <functional>
#include <string>
#include <vector>

#include "host/debug_output.h"
#include "host/script_context.h"
#include "host/script_host.h"
#include "model/document.h"
#include "script/poor_pascal.h"

namespace tovi {

// The lines the editor marks (1-based, inclusive); none while `marked` is false.
struct ErrorMarks {
  bool marked = false;
  int first_line = 0;
  int last_line = 0;
};

// Runs the prefixes of `lines` that end at a line holding ';', each on a fresh copy of
// `mail_text` in `document`. When one fails, writes where to `debug`, fills `marks` and
// rethrows the error; returns normally when every prefix ran.
void LocateScriptError(script::TPoorPascal& interpreter, ScriptHost& host, ScriptContext& context,
                       Document& document, const std::string& mail_text,
                       const std::vector<std::string>& lines, DebugOutput& debug, ErrorMarks& marks,
                       const std::function<bool()>& stopped = nullptr);

}  // namespace tovi
