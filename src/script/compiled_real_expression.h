#pragma once
// Real expressions of the program text turned, once per place in the text, into a postfix
// sequence that runs without reading the tokens again, as Integer ones are
// (compiled_int_expression.h): literals, Real and Integer variables, the operators, signs and
// parentheses, of either type. Calls, strings and anything the evaluator would refuse are left
// to the evaluator, which reads the text as always.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "script/compiled_sequence.h"
#include "script/ppa_parser.h"
#include "script/values.h"

namespace tovi::script {

class TPoorPascal;
struct IntStep;

struct RealStep {
  // The binary operators first, numbered as the Real kind numbers them (numeric_kinds.h).
  enum Code : std::uint8_t {
    kAdd = 1,
    kSubtract,
    kMultiply,
    kDivide,
    kEqual,
    kNotEqual,
    kLess,
    kLessEqual,
    kGreater,
    kGreaterEqual,
    kLiteral,
    kVariable,
    kIntegerVariable,  // an Integer variable, read as a Real
    kNegate,
    kIntegerPart,  // a parenthesised Integer expression, read as a Real
    kCall,         // a Real function
    kIntegerCall,  // an Integer function, read as a Real
  };
  // Where a binary operator finds its right operand: the value held last, or the literal or
  // variable of the step itself (a push folded into the operator that takes it).
  enum Operand : std::uint8_t { kHeld, kOwnLiteral, kOwnVariable, kOwnIntegerVariable };
  Code code = kLiteral;
  Operand right = kHeld;
  double literal = 0.0;
  VarEntry* variable = nullptr;
  std::shared_ptr<const CompiledSequence<IntStep>> part{};  // what a kIntegerPart step runs
  std::shared_ptr<const CompiledCall> call{};
};

using CompiledRealExpression = CompiledSequence<RealStep>;

// The expression at the parser's position nested `depth` factors deep, read as the Real
// evaluator reads it (also where an Integer expression reads a part whose first operand is
// Real); nothing when any part of it is not of the compiled kind. The parser is left after it;
// the variables' entries must outlive the result.
std::optional<CompiledRealExpression> CompileRealExpression(TPoorPascal& interpreter, TPPAParser& p,
                                                            int depth);

}  // namespace tovi::script
