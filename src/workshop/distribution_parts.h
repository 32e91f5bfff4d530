#pragma once
// What the script update and upload need of the script registry and of the interpreter. The
// registry and the script runner implement these; the distribution knows nothing else of them.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tovi {

class RegisteredScriptNames {
 public:
  virtual ~RegisteredScriptNames() = default;
  // The names of the registration list's rows (file names without ".KPX"), in list order.
  virtual std::vector<std::string> RegisteredNames() const = 0;
};

class AutomaticRegistration {
 public:
  virtual ~AutomaticRegistration() = default;
  // Registers the files in batch with the automatic flag: the automatic-registration setting
  // decides whether the rows start enabled, and a script registered before moves to the end.
  // False when a file could not be registered (reported); the files after it are left.
  virtual bool RegisterAutomatically(const std::vector<std::filesystem::path>& files) = 0;
};

class ScriptTitleReader {
 public:
  virtual ~ScriptTitleReader() = default;
  // Runs the script once with navigation suppressed and returns the title it declares (empty
  // when it declares none); nullopt when the run failed, which the runner has reported.
  virtual std::optional<std::string> DeclaredTitle(const std::string& script_text) = 0;
};

}  // namespace tovi
