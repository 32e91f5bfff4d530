#pragma once
// What a compiled expression of either numeric type is: its postfix steps and what running them
// needs to know beforehand; and a call inside one.

#include <cstdint>
#include <vector>

namespace tovi::script {

struct RoutineEntry;

// A function called inside a compiled expression, run by the evaluator's own call from its name
// on, as deep as the evaluator's factors stand there, so that its arguments are read as always.
struct CompiledCall {
  const RoutineEntry* routine = nullptr;
  std::uint32_t at = 0;        // the name's position
  std::uint32_t text_end = 0;  // the end of the text the evaluator reads it from
  int depth = 0;               // the nesting of factors the call stands at
};

template <typename Step>
struct CompiledSequence {
  std::vector<Step> steps;
  std::uint32_t end = 0;  // the parser's position once the expression is read
  int depth = 0;          // the deepest nesting of factors, as the evaluator's depth guard counts
  int stack = 0;          // the most values held at once
};

}  // namespace tovi::script
