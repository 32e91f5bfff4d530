#pragma once
// The one error kind of the interpreter: it carries a message text and nothing else (no code,
// no position). Every error ends the whole run.

#include <stdexcept>
#include <string>

namespace tovi::script {

class ScriptError : public std::runtime_error {
 public:
  explicit ScriptError(const std::string& message) : std::runtime_error(message) {}
};

// Raises the error whose message is `format` (Shift_JIS) with "%s" replaced by `argument`.
[[noreturn]] void Fail(const std::string& format, const std::string& argument = {});

}  // namespace tovi::script
