/*
 * Builds expression text by descending from comparison to sum to term to factor and back into
 * parentheses, with each choice drawn from one generator. The seed therefore fixes the whole
 * sequence of expressions within a build, and a failing one comes up again on the next run.
 */
#pragma once
// Random expressions for the differential tests of the compiled expressions: sums of terms of
// factors with comparisons, over operators and operands each test chooses, nested to a depth.

#include <random>
#include <string>
#include <vector>

namespace tovi::script {

struct ExpressionGrammar {
  std::vector<std::string> comparisons;
  std::vector<std::string> adding;
  std::vector<std::string> multiplying;
  std::vector<std::string> operands;
};

class ExpressionMaker {
 public:
  ExpressionMaker(unsigned seed, ExpressionGrammar grammar)
      : random_(seed), grammar_(std::move(grammar)) {}

  std::string Expression(int depth) {
    std::string text = Simple(depth);
    if (Chance(4)) text += Pick(grammar_.comparisons) + Simple(depth);
    return text;
  }

 private:
  std::string Simple(int depth) {
    std::string text = Term(depth);
    for (int n = Below(3); n > 0; --n) text += Pick(grammar_.adding) + Term(depth);
    return text;
  }
  std::string Term(int depth) {
    std::string text = (Chance(8) ? "not " : "") + Factor(depth);
    for (int n = Below(3); n > 0; --n) text += Pick(grammar_.multiplying) + Factor(depth);
    return text;
  }
  std::string Factor(int depth) {
    // Only the two branches here lower the depth, so the recursion ends: at 0 a factor is a plain
    // operand.
    if (depth > 0 && Chance(4)) return "(" + Expression(depth - 1) + ")";
    if (depth > 0 && Chance(8)) return (Chance(2) ? "-" : "+") + Factor(depth - 1);
    return Pick(grammar_.operands);
  }

  bool Chance(int one_in) { return Below(one_in) == 0; }
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  // The list must not be empty, since the range drawn from would then be 0 to -1.
  const std::string& Pick(const std::vector<std::string>& from) {
    return from[static_cast<std::size_t>(Below(static_cast<int>(from.size())))];
  }

  std::mt19937 random_;
  ExpressionGrammar grammar_;
};

}  // namespace tovi::script
