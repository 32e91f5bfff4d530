#pragma once
// What a compiled expression of either numeric type is: its postfix steps and what running them
// needs to know beforehand.

#include <cstdint>
#include <vector>

namespace tovi::script {

template <typename Step>
struct CompiledSequence {
  std::vector<Step> steps;
  std::uint32_t end = 0;  // the parser's position once the expression is read
  int depth = 0;          // the deepest nesting of factors, as the evaluator's depth guard counts
  int stack = 0;          // the most values held at once
};

}  // namespace tovi::script
