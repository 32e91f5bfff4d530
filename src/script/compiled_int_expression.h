#pragma once
// Integer expressions of the program text turned, once per place in the text, into a postfix
// sequence that runs without reading the tokens again: the hot loops of scripts are integer
// arithmetic and comparisons. Only what cannot behave differently from reading the text is
// compiled (literals, Integer variables, the operators and parentheses, a part the first operand
// makes Real, compiled as Real and truncated, and one of two strings compared); calls, other
// string expressions and anything the evaluator would refuse are left to the evaluator, which
// reads the text as always.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "script/comparison.h"
#include "script/compiled_sequence.h"
#include "script/literal_divisor.h"
#include "script/ppa_parser.h"
#include "script/values.h"

namespace tovi::script {

class TPoorPascal;
struct RealStep;

// One side of a compiled comparison of strings: a literal, a String variable or a call of a
// String function.
struct StringOperand {
  VarEntry* variable = nullptr;  // null: the literal or the call
  std::shared_ptr<const CompiledCall> call{};
  bool reads = false;  // the value is read by an event or a call, not found in place
  std::string literal;
};

// Two string operands compared, where the first operand of an Integer expression is a String:
// the comparison's -1 or 0, as the text of its result reads as an Integer.
struct StringComparison {
  StringOperand left;
  StringOperand right;
  Comparison op = kNone;
};

struct IntStep {
  enum Code : std::uint8_t {
    kLiteral,
    kVariable,
    kNegate,
    kComplement,
    kAdd,
    kSubtract,
    kOr,
    kXor,
    kMultiply,
    kDiv,
    kMod,
    kAnd,
    kShl,
    kShr,
    kEqual,
    kNotEqual,
    kLess,
    kLessEqual,
    kGreater,
    kGreaterEqual,
    kDivByLiteral,  // div and mod by a literal divisor with a magic number
    kModByLiteral,
    kRealPart,  // a Real expression, truncated
    kStringComparison,
    kCall,  // an Integer function
  };
  // Where a binary operator finds its right operand: the value held last, or the literal or
  // variable of the step itself (a push folded into the operator that takes it).
  enum Operand : std::uint8_t { kHeld, kOwnLiteral, kOwnVariable };
  Code code = kLiteral;
  std::int64_t literal = 0;
  VarEntry* variable = nullptr;
  Operand right = kHeld;
  LiteralDivisor divisor{};
  std::shared_ptr<const CompiledSequence<RealStep>> part{};  // what a kRealPart step runs
  std::shared_ptr<const StringComparison> comparison{};
  std::shared_ptr<const CompiledCall> call{};
};

using CompiledIntExpression = CompiledSequence<IntStep>;

// The expression at the parser's position, read as the Integer evaluator reads it; nothing when
// any part of it is not of the compiled kind. The variables' entries must outlive the result.
std::optional<CompiledIntExpression> CompileIntExpression(TPoorPascal& interpreter, TPPAParser p);

// The Integer expression at the parser's position nested `depth` factors deep, as a Real one
// reads the inside of a parenthesis that starts with an Integer; the parser is left after it.
std::optional<CompiledIntExpression> CompileIntegerPart(TPoorPascal& interpreter, TPPAParser& p,
                                                        int depth);

}  // namespace tovi::script
