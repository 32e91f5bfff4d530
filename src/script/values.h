#pragma once
// The value types of the language and the entries of the interpreter's three name tables.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tovi::script {

enum class ValueType : std::uint8_t { kInteger = 0, kReal = 1, kString = 2 };

// A variable, constant or host object.
struct VarEntry {
  std::string name;           // as the declarer wrote it; the table key is its upper case
  bool host_declared = false; // survives the reset at the start of each run
  bool read_only = false;
  bool object = false;        // the value lives in the host: read and written through events
  ValueType type = ValueType::kInteger;
  std::int64_t int_value = 0;
  double real_value = 0.0;
  std::string text_value;     // stored NUL-terminated: never holds a NUL byte
  std::int32_t object_index = 0;
};

// One argument as the host reads it: the field matching `type` holds the value.
struct ArgEntry {
  ValueType type = ValueType::kInteger;
  std::int64_t int_value = 0;
  double real_value = 0.0;
  std::string text_value;
};

// The parameters of a call in declaration order: upper-cased name and value.
using ArgumentList = std::vector<std::pair<std::string, ArgEntry>>;

struct BuiltInRoutine;

struct RoutineEntry {
  std::string name;           // upper-cased, the table key
  const BuiltInRoutine* built_in = nullptr;  // the interpreter's own entry; null: the host's
  std::int32_t index = 0;
  ArgumentList parameters;    // the types; values are filled per call in a copy
  // The copy the last call filled, handed to the next call to fill again (so that a call in a
  // loop allocates nothing for its arguments); empty while a call holds it.
  mutable ArgumentList spare;
  ValueType return_type = ValueType::kInteger;  // functions only
};

// Texts rest NUL-terminated: a stored text ends at its first NUL character.
inline std::string StoredText(std::string text) {
  const auto nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}

}  // namespace tovi::script
