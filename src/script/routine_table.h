#pragma once
// A table of routines: each entry pairs a prototype with the handler of its kind, so that the
// declarations and the dispatch are both made from one line per routine. The checks below run
// while a table compiles: a handler of the wrong kind, or two prototypes of one kind with the
// same Index, fail the build.

#include <cstddef>
#include <cstdint>
#include <string>

#include "script/prototype_text.h"

namespace tovi::script {

// The handlers are called with `Params`.
template <typename... Params>
struct RoutineTableEntry {
  using Procedure = void (*)(Params...);
  using StrFunction = std::string (*)(Params...);
  using IntFunction = std::int64_t (*)(Params...);
  using RealFunction = double (*)(Params...);

  constexpr RoutineTableEntry(const char* text, Procedure handler)
      : declaration(text), procedure(handler) {}
  constexpr RoutineTableEntry(const char* text, StrFunction handler)
      : declaration(text), str_function(handler) {}
  constexpr RoutineTableEntry(const char* text, IntFunction handler)
      : declaration(text), int_function(handler) {}
  constexpr RoutineTableEntry(const char* text, RealFunction handler)
      : declaration(text), real_function(handler) {}

  constexpr RoutineKind kind() const {
    if (procedure != nullptr) return RoutineKind::kProcedure;
    if (str_function != nullptr) return RoutineKind::kStrFunction;
    if (int_function != nullptr) return RoutineKind::kIntFunction;
    return RoutineKind::kRealFunction;
  }

  const char* declaration;
  // Exactly one is set.
  Procedure procedure = nullptr;
  StrFunction str_function = nullptr;
  IntFunction int_function = nullptr;
  RealFunction real_function = nullptr;
};

// True when every handler of the table is of its declaration's kind.
template <typename Entry, std::size_t N>
constexpr bool HandlersFitDeclarations(const Entry (&table)[N]) {
  for (const Entry& entry : table) {
    if (entry.kind() != KindOfPrototype(entry.declaration)) return false;
  }
  return true;
}

// True when every declaration has an Index and no two of one kind share it.
template <typename Entry, std::size_t N>
constexpr bool IndexesDistinctPerKind(const Entry (&table)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    if (IndexOfPrototype(table[i].declaration) == 0) return false;
    for (std::size_t j = i + 1; j < N; ++j) {
      if (table[i].kind() == table[j].kind() &&
          IndexOfPrototype(table[i].declaration) == IndexOfPrototype(table[j].declaration))
        return false;
    }
  }
  return true;
}

}  // namespace tovi::script
