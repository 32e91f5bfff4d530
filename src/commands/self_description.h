#pragma once
// The runs in which a script describes itself: registration, the properties dialog and the
// workshop's save each run the script once with navigation suppressed to collect what it
// declares. The script host carries them out; programs (Exec, Shell) never start in them.

#include <string>
#include <vector>

#include "commands/script_entry.h"

namespace tovi {

enum class DescriptionRun {
  kRegistration,  // script option, menu command, category and schedule cleared first
  kProperties,    // script option and schedule cleared first, to learn the option list
  kSave,          // to learn the title
};

struct DescriptionResult {
  bool ok = false;
  std::string error;  // the script error's message when !ok (may be empty)
  ScriptDeclarations declared;
};

class SelfDescriptionRunner {
 public:
  virtual ~SelfDescriptionRunner() = default;
  virtual DescriptionResult Describe(const std::vector<std::string>& lines, DescriptionRun run) = 0;
  // True while a script runs (and lets messages through): no self-describing run may start.
  virtual bool running() const = 0;
};

}  // namespace tovi
