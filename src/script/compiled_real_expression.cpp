/*
 * Compiles a Real expression into postfix steps and runs those steps. RealTarget gives the shared
 * NumericCompiler what is particular to Reals: which step stands for a literal, variable, call,
 * parenthesis or operator, and which operands can be folded. CompileAt stores the outcome of
 * CompileRealExpression in a cache entry, and RunCompiledReal later walks the steps with one value
 * in hand and the rest in a small array. Integer parts and calls go through RunCompiledInt and
 * RunCall, and their results are widened to double.
 */
#include "script/compiled_real_expression.h"

#include "script/compiled_int_expression.h"
#include "script/numeric_compiler.h"
#include "script/numeric_kinds.h"
#include "script/poor_pascal.h"

namespace tovi::script {
namespace {

// What Real expressions compile to (numeric_compiler.h).
struct RealTarget {
  using Kind = RealKind;
  using Step = RealStep;
  using Result = CompiledRealExpression;

  // The cast holds only while RealStep::Code and the Real kind number the arithmetic operators
  // alike; reordering either enum would silently swap operators.
  static RealStep::Code Binary(int code) { return static_cast<RealStep::Code>(code); }
  static RealStep::Code Compared(Comparison op) {
    // The comparisons must follow each other in the same order in both enums: an op one above kEq
    // gives 5 + 1 = 6, which is kNotEqual.
    return static_cast<RealStep::Code>(RealStep::kEqual + (op - kEq));
  }
  static RealStep Literal(const Token& token) {
    return {RealStep::kLiteral, RealStep::kHeld, token.real_value, nullptr};
  }
  // Sets only the step's code, chosen by the return type; a String function is refused, since it
  // has no numeric value to hold.
  static bool Call(const RoutineEntry& function, RealStep& step) {
    switch (function.return_type) {
      case ValueType::kInteger:
        step.code = RealStep::kIntegerCall;
        return true;
      case ValueType::kReal:
        step.code = RealStep::kCall;
        return true;
      case ValueType::kString:
        break;
    }
    return false;
  }
  // The type is settled here, while compiling, so the run picks the way to read the variable from
  // the step's code and does not look at the type again.
  static bool Variable(VarEntry& variable, RealStep& step) {
    switch (variable.type) {
      case ValueType::kInteger:
        step = {RealStep::kIntegerVariable, RealStep::kHeld, 0.0, &variable};
        return true;
      case ValueType::kReal:
        step = {RealStep::kVariable, RealStep::kHeld, 0.0, &variable};
        return true;
      case ValueType::kString:
        break;
    }
    return false;
  }
  // Inside parentheses the type is that of the first operand (no sign looked past): an
  // Integer expression is read as a Real, a String one is left to the evaluator.
  static bool Parenthesised(NumericCompiler<RealTarget>& compiler, int depth) {
    ValueType type = ValueType::kReal;
    // Where no type can be told, the inside is tried as a Real expression, and Expression decides
    // whether it compiles.
    if (!compiler.interpreter().TypeOfNext(compiler.parser(), type)) type = ValueType::kReal;
    switch (type) {
      case ValueType::kInteger:
        return compiler.PushPart(
            RealStep::kIntegerPart,
            CompileIntegerPart(compiler.interpreter(), compiler.parser(), depth));
      case ValueType::kReal:
        return compiler.Expression(depth);
      case ValueType::kString:
        break;
    }
    return false;
  }
  // Turns the push of a right operand into the operator itself: x * 2.0 becomes a push of x and
  // one kMultiply step that still carries 2.0 in its literal. Only plain literals and variables
  // qualify. A computed operand exists only as a held value, and a step already folded has an
  // operator's code, so both return false with the step unchanged.
  static bool Fold(RealStep& last, RealStep::Code code) {
    switch (last.code) {
      case RealStep::kLiteral:
        last.right = RealStep::kOwnLiteral;
        break;
      case RealStep::kVariable:
        last.right = RealStep::kOwnVariable;
        break;
      case RealStep::kIntegerVariable:
        last.right = RealStep::kOwnIntegerVariable;
        break;
      default:
        return false;
    }
    last.code = code;
    return true;
  }
};

// One binary operator, exactly as the evaluator computes it.
template <RealStep::Code kCode>
struct RealOperator {
  [[gnu::always_inline]] double operator()(double left, double right) const {
    // Relies on the four arithmetic codes coming before the comparisons. The test is made at
    // compile time, so each instance holds just one operation; a true comparison yields -1.0.
    if constexpr (kCode <= RealStep::kDivide) {
      return RealKind::Apply(kCode, left, right);
    } else {
      constexpr auto op = static_cast<Comparison>(kEq + (kCode - RealStep::kEqual));
      return Compare(op, left, right) ? -1.0 : 0.0;
    }
  }
};

}  // namespace

std::optional<CompiledRealExpression> CompileRealExpression(TPoorPascal& interpreter, TPPAParser& p,
                                                            int depth) {
  NumericCompiler<RealTarget> compiler(interpreter, p);
  if (!compiler.Expression(depth)) return std::nullopt;
  return compiler.Finish();
}

// An Integer is widened to double, so a magnitude above 2^53 may lose its lowest digits. A Real
// with an object set is read through ReadRealVar instead of from the entry.
double TPoorPascal::ReadCompiledReal(VarEntry& variable, bool integer) {
  if (integer) return static_cast<double>(ReadCompiledVar(variable));
  return variable.object ? ReadRealVar(variable) : variable.real_value;
}

// The value on top is kept apart from those below it, so that most steps touch no memory.
double TPoorPascal::RunCompiledReal(const CompiledRealExpression& code) {
  // No step checks count against the array's size, so a sequence must not hold more than
  // kMaxHeldValues values below the top.
  double below[kMaxHeldValues];
  int count = 0;
  const RealStep* next = code.steps.data();
  const RealStep* const end = next + code.steps.size();
  const auto pushed = [&](const RealStep& step) __attribute__((always_inline)) {
    if (step.code == RealStep::kLiteral) return step.literal;
    return ReadCompiledReal(*step.variable, step.code == RealStep::kIntegerVariable);
  };
  // Every sequence starts with a push, which finds nothing to keep below it.
  double top = pushed(*next);
  // Only a held right operand shortens the stack; the step's own operand leaves count alone. For a
  // - b * 2.0 with a = 10 and b = 3, pushing b moves 10 into below[0], the folded multiply makes
  // top 6, and the held subtract takes 10 back as its left side and leaves 4.
  const auto binary = [&](const RealStep& step, auto apply) __attribute__((always_inline)) {
    switch (step.right) {
      case RealStep::kHeld: {
        const double right = top;
        top = apply(below[--count], right);
        return;
      }
      case RealStep::kOwnLiteral:
        top = apply(top, step.literal);
        return;
      case RealStep::kOwnVariable:
        top = apply(top, ReadCompiledReal(*step.variable, false));
        return;
      case RealStep::kOwnIntegerVariable:
        top = apply(top, ReadCompiledReal(*step.variable, true));
        return;
    }
  };
  while (++next != end) {
    const RealStep& step = *next;
    switch (step.code) {
      case RealStep::kLiteral:
      case RealStep::kVariable:
      case RealStep::kIntegerVariable:
        below[count++] = top;
        top = pushed(step);
        break;
      case RealStep::kIntegerPart:
        below[count++] = top;
        top = static_cast<double>(RunCompiledInt(*step.part));
        break;
      case RealStep::kCall:
        below[count++] = top;
        top = RunCall(*step.call, &TPoorPascal::CallRealFunction);
        break;
      case RealStep::kIntegerCall:
        below[count++] = top;
        top = static_cast<double>(RunCall(*step.call, &TPoorPascal::CallIntFunction));
        break;
      case RealStep::kNegate:
        top = -top;
        break;
      case RealStep::kAdd:
        binary(step, RealOperator<RealStep::kAdd>{});
        break;
      case RealStep::kSubtract:
        binary(step, RealOperator<RealStep::kSubtract>{});
        break;
      case RealStep::kMultiply:
        binary(step, RealOperator<RealStep::kMultiply>{});
        break;
      case RealStep::kDivide:
        binary(step, RealOperator<RealStep::kDivide>{});
        break;
      case RealStep::kEqual:
        binary(step, RealOperator<RealStep::kEqual>{});
        break;
      case RealStep::kNotEqual:
        binary(step, RealOperator<RealStep::kNotEqual>{});
        break;
      case RealStep::kLess:
        binary(step, RealOperator<RealStep::kLess>{});
        break;
      case RealStep::kLessEqual:
        binary(step, RealOperator<RealStep::kLessEqual>{});
        break;
      case RealStep::kGreater:
        binary(step, RealOperator<RealStep::kGreater>{});
        break;
      case RealStep::kGreaterEqual:
        binary(step, RealOperator<RealStep::kGreaterEqual>{});
        break;
    }
  }
  return top;
}

// Made on the first Real expression looked for: most scripts have none.
void TPoorPascal::MakeRealExpressionCache() {
  // The extra entry gives the position just past the last token a valid index too.
  real_expressions_.resize(program_->tokens.size() + 1);
}

void TPoorPascal::CompileAt(CachedExpression<CompiledRealExpression>& entry, TokenSpan text) {
  TPPAParser p(text);
  // A refusal is stored as nullopt just like a sequence, together with the generation and the end
  // of text it was made for.
  entry = {generation_, text.end, CompileRealExpression(*this, p, 0)};
}

}  // namespace tovi::script
