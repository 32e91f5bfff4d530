/*
 * Compiles Integer expressions of a script into a flat sequence of steps and runs that sequence,
 * with the results the evaluator would give. IntTarget supplies what NumericCompiler needs for
 * Integers: step codes, type tests and the folding of operands into operators. A compile that
 * yields nothing leaves the expression to the evaluator. RunCompiledInt carries out the steps,
 * turning to the interpreter for object variables, Real parts, String comparisons and calls, and
 * CompileAt stores the outcome for reuse.
 */
#include "script/compiled_int_expression.h"

#include "script/compiled_real_expression.h"
#include "script/conversions.h"
#include "script/depth_guard.h"
#include "script/messages.h"
#include "script/numeric_compiler.h"
#include "script/numeric_kinds.h"
#include "script/poor_pascal.h"
#include "script/script_error.h"

namespace tovi::script {
namespace {

// Arithmetic is done on unsigned values, because signed overflow is undefined in C++; converting
// back gives two's complement wrapping, so the highest value plus 1 becomes the lowest.
std::int64_t Wrap(std::uint64_t value) { return static_cast<std::int64_t>(value); }

// Division truncates toward zero and the remainder takes the sign of the left operand: -7 div 2 is
// -3 and -7 mod 2 is -1.
std::int64_t Divide(bool mod, std::int64_t left, std::int64_t right) {
  if (right == 0) Fail(msg::DivisionByZero());
  // The one quotient that overflows wraps like the other operators.
  if (right == -1) return mod ? 0 : Wrap(0 - static_cast<std::uint64_t>(left));
  return mod ? left % right : left / right;
}

// The count is taken modulo 128, and 64 to 127 shift everything out; C++ leaves a shift by 64 or
// more undefined, hence the test. A count of 128 therefore shifts by 0, and -1 becomes 127 and
// gives 0. A right shift fills with zeros, so -1 shr 1 is the highest Integer.
std::int64_t Shift(bool left, std::int64_t value, std::int64_t by) {
  const auto count = static_cast<std::uint64_t>(by) & 127;
  const auto bits = static_cast<std::uint64_t>(value);
  return count >= 64 ? 0 : Wrap(left ? bits << count : bits >> count);
}

// One binary operator of the sequence, exactly as the evaluator computes it. Inlined into the
// loop that runs the sequence: a call per step costs as much as the step.
[[gnu::always_inline]] inline std::int64_t ApplyIntOperator(IntStep::Code code, std::int64_t left,
                                                            std::int64_t right) {
  const auto a = static_cast<std::uint64_t>(left);
  const auto b = static_cast<std::uint64_t>(right);
  switch (code) {
    case IntStep::kAdd:
      return Wrap(a + b);
    case IntStep::kSubtract:
      return Wrap(a - b);
    case IntStep::kMultiply:
      return Wrap(a * b);
    case IntStep::kOr:
      return left | right;
    case IntStep::kXor:
      return left ^ right;
    case IntStep::kAnd:
      return left & right;
    case IntStep::kDiv:
      return Divide(false, left, right);
    case IntStep::kMod:
      return Divide(true, left, right);
    case IntStep::kShl:
      return Shift(true, left, right);
    case IntStep::kShr:
      return Shift(false, left, right);
    // Comparisons yield -1 or 0, the script's True and False, so their results can be joined with
    // the bitwise operators.
    case IntStep::kEqual:
      return left == right ? -1 : 0;
    case IntStep::kNotEqual:
      return left != right ? -1 : 0;
    case IntStep::kLess:
      return left < right ? -1 : 0;
    case IntStep::kLessEqual:
      return left <= right ? -1 : 0;
    case IntStep::kGreater:
      return left > right ? -1 : 0;
    case IntStep::kGreaterEqual:
      return left >= right ? -1 : 0;
    // Not operators on two operands, so RunCompiledInt handles them itself. Listing them instead
    // of writing a default lets the compiler warn when a new code is left out.
    case IntStep::kLiteral:
    case IntStep::kVariable:
    case IntStep::kNegate:
    case IntStep::kComplement:
    case IntStep::kDivByLiteral:
    case IntStep::kModByLiteral:
    case IntStep::kRealPart:
    case IntStep::kStringComparison:
    case IntStep::kCall:
      break;
  }
  return 0;
}

// Makes a type of each operator code, so the code is a constant wherever `binary` is used and the
// switch in ApplyIntOperator can be settled at compile time.
template <IntStep::Code kCode>
struct OperatorOf {
  [[gnu::always_inline]] std::int64_t operator()(std::int64_t left, std::int64_t right) const {
    return ApplyIntOperator(kCode, left, right);
  }
};

}  // namespace

namespace {

// What Integer expressions compile to (numeric_compiler.h).
struct IntTarget {
  using Kind = IntegerKind;
  using Step = IntStep;
  using Result = CompiledIntExpression;

  static IntStep::Code Binary(int code) {
    switch (code) {
      case IntegerKind::kAdd:
        return IntStep::kAdd;
      case IntegerKind::kSubtract:
        return IntStep::kSubtract;
      case IntegerKind::kOr:
        return IntStep::kOr;
      case IntegerKind::kXor:
        return IntStep::kXor;
      case IntegerKind::kMultiply:
        return IntStep::kMultiply;
      case IntegerKind::kDiv:
        return IntStep::kDiv;
      case IntegerKind::kMod:
        return IntStep::kMod;
      case IntegerKind::kAnd:
        return IntStep::kAnd;
      case IntegerKind::kShl:
        return IntStep::kShl;
      // Stands for kShr, the one operator left: a new operator needs its own case above, or it
      // would run as a right shift.
      default:
        return IntStep::kShr;
    }
  }
  // Must be given a real comparison: kNone would fall to the default and come out as >=.
  static IntStep::Code Compared(Comparison op) {
    switch (op) {
      case kEq:
        return IntStep::kEqual;
      case kNe:
        return IntStep::kNotEqual;
      case kLt:
        return IntStep::kLess;
      case kLe:
        return IntStep::kLessEqual;
      case kGt:
        return IntStep::kGreater;
      default:
        return IntStep::kGreaterEqual;
    }
  }
  static IntStep Literal(const Token& token) {
    return {IntStep::kLiteral, token.int_value, nullptr};
  }
  // The step is of use only when this returns true; its code is set before the return type is
  // tested.
  static bool Call(const RoutineEntry& function, IntStep& step) {
    step.code = IntStep::kCall;
    return function.return_type == ValueType::kInteger;
  }
  // The step holds a pointer to the variable, not its value, so each run sees the current value
  // and the entry has to outlive the compiled sequence.
  static bool Variable(VarEntry& variable, IntStep& step) {
    if (variable.type != ValueType::kInteger) return false;
    step = {IntStep::kVariable, 0, &variable};
    return true;
  }
  // The type is that of the first operand, a leading sign taking the type of what it signs: a
  // Real expression is truncated, a String one is left to the evaluator.
  static bool Parenthesised(NumericCompiler<IntTarget>& compiler, int depth) {
    // A copy that looks ahead; the compiler's own parser stays before the signs, which are still
    // to be compiled. In -+1.5 both signs are passed over and 1.5 makes the type Real.
    TPPAParser unsigned_start = compiler.parser();
    while (unsigned_start.IsSymbol('+') || unsigned_start.IsSymbol('-')) {
      unsigned_start.NextToken();
    }
    ValueType type = ValueType::kInteger;
    // When the type cannot be told, Integer is tried, and Expression then decides whether it
    // compiles.
    if (!compiler.interpreter().TypeOfNext(unsigned_start, type)) type = ValueType::kInteger;
    switch (type) {
      case ValueType::kInteger:
        return compiler.Expression(depth);
      case ValueType::kReal:
        return compiler.PushPart(
            IntStep::kRealPart,
            CompileRealExpression(compiler.interpreter(), compiler.parser(), depth));
      case ValueType::kString:
        return StringComparisonPart(compiler, depth);
    }
    return false;
  }
  // Only two operands compared, nothing joined to either and no second comparison: the String
  // evaluator reads each operand as a factor of its own, one level deeper.
  static bool StringComparisonPart(NumericCompiler<IntTarget>& compiler, int depth) {
    TPPAParser& p = compiler.parser();
    auto comparison = std::make_shared<StringComparison>();
    // Nesting that is too deep is not reported here; refusing to compile leaves it to the
    // evaluator.
    if (depth + 1 > DepthGuard::kMaxDepth) return false;
    if (!StringOperandAt(compiler, depth + 1, comparison->left)) return false;
    comparison->op = ComparisonAt(p);
    if (comparison->op == kNone) return false;
    p.NextToken();
    if (!StringOperandAt(compiler, depth + 1, comparison->right)) return false;
    // So a = b + 'x' and a = b = c are both refused once the second operand has been read.
    if (p.IsSymbol('+') || p.Kind() == tkString || ComparisonAt(p) != kNone) return false;
    IntStep step;
    step.code = IntStep::kStringComparison;
    step.comparison = std::move(comparison);
    compiler.PushPart(step, depth + 1);
    return true;
  }
  // A literal whose value is known, a String variable or a call of a String function standing
  // `depth` factors deep; the parser steps past it.
  static bool StringOperandAt(NumericCompiler<IntTarget>& compiler, int depth,
                              StringOperand& operand) {
    TPPAParser& p = compiler.parser();
    if (p.Kind() == tkString) {
      const Token& literal = p.CurrentToken();
      if (!literal.has_text_value) return false;
      operand.literal = literal.text_value;
      p.NextToken();
      return true;
    }
    if (p.Kind() != tkIdent) return false;
    const auto resolved = compiler.Resolved();
    if (VarEntry* variable = resolved.var) {
      if (variable->type != ValueType::kString) return false;
      operand.variable = variable;
      // An object's variable has to be read through ReadStrVar on each run; a plain one can be
      // compared where it is stored.
      operand.reads = variable->object;
      p.NextToken();
      return true;
    }
    const RoutineEntry* function = resolved.function;
    if (function == nullptr || function->return_type != ValueType::kString) return false;
    operand.call = compiler.CallAt(*function, depth);
    // Sends the whole comparison through RunReadComparison, which keeps the order of reads and
    // calls.
    operand.reads = true;
    return operand.call != nullptr;
  }
  // Merges the operand pushed last into the operator that uses it: a + 5 becomes a push of a and
  // one add with its own literal 5, instead of two pushes and an add. A merged step takes the
  // operator's code, so it cannot be mistaken for a plain operand and merged again. False leaves
  // the step as it was, for a right operand that must be computed first.
  static bool Fold(IntStep& last, IntStep::Code code) {
    if (last.code == IntStep::kLiteral) {
      FoldLiteral(last, code);
      return true;
    }
    if (last.code == IntStep::kVariable) {
      last.right = IntStep::kOwnVariable;
      last.code = code;
      return true;
    }
    return false;
  }
  // A literal divisor other than 0 and ±1 divides by its magic number; those three keep the
  // plain operator, which fails or wraps as the evaluator does.
  static void FoldLiteral(IntStep& step, IntStep::Code code) {
    step.right = IntStep::kOwnLiteral;
    step.code = code;
    if (code != IntStep::kDiv && code != IntStep::kMod) return;
    // Thus x div 10 becomes kDivByLiteral, while x div 0 stays kDiv and fails only when it is run.
    if (const std::optional<LiteralDivisor> divisor = MakeLiteralDivisor(step.literal)) {
      step.code = code == IntStep::kDiv ? IntStep::kDivByLiteral : IntStep::kModByLiteral;
      step.divisor = *divisor;
    }
  }
};

}  // namespace

std::optional<CompiledIntExpression> CompileIntExpression(TPoorPascal& interpreter, TPPAParser p) {
  NumericCompiler<IntTarget> compiler(interpreter, p);
  // The whole expression is treated like one in parentheses, so its first operand decides whether
  // it is Integer, a truncated Real or a String comparison.
  if (!IntTarget::Parenthesised(compiler, 0)) return std::nullopt;
  return compiler.Finish();
}

std::optional<CompiledIntExpression> CompileIntegerPart(TPoorPascal& interpreter, TPPAParser& p,
                                                        int depth) {
  NumericCompiler<IntTarget> compiler(interpreter, p);
  // Starts at Expression with no look at the type, so the caller must already know the part is
  // Integer. The caller's depth is carried on, so nesting keeps counting across parts.
  if (!compiler.Expression(depth)) return std::nullopt;
  return compiler.Finish();
}

std::int64_t TPoorPascal::ReadCompiledVar(VarEntry& variable) {
  return variable.object ? ReadIntVar(variable) : variable.int_value;
}

std::int64_t TPoorPascal::RunRealPart(const CompiledRealExpression& part) {
  // The same conversion as the script's Trunc, so the Real part is cut, not rounded.
  return TruncateToInteger(RunCompiledReal(part));
}

std::int64_t TPoorPascal::RunStringComparison(const StringComparison& comparison) {
  const StringOperand& left = comparison.left;
  const StringOperand& right = comparison.right;
  // Operands that need no read or call are compared as they stand; if either needs one, both take
  // the longer way.
  if (left.reads || right.reads) return RunReadComparison(comparison);
  // CompareBytes gives a sign, and the operator is applied to that sign against 0: for 'ab' < 'b'
  // the sign is negative, so the result is -1.
  return Compare(comparison.op,
                 CompareBytes(left.variable ? left.variable->text_value : left.literal,
                              right.variable ? right.variable->text_value : right.literal),
                 0)
             ? -1
             : 0;
}

// The left operand is read before the right, as the evaluator reads them.
std::int64_t TPoorPascal::RunReadComparison(const StringComparison& comparison) {
  const auto read = [this](const StringOperand& operand) {
    if (operand.variable != nullptr) return ReadStrVar(*operand.variable);
    if (operand.call != nullptr) return RunCall(*operand.call, &TPoorPascal::CallStrFunction);
    return operand.literal;
  };
  // Two separate statements fix the order; as arguments of one call, C++ could evaluate them
  // either way round, and a called function may change what the other operand reads.
  const std::string left = read(comparison.left);
  const std::string right = read(comparison.right);
  return Compare(comparison.op, CompareBytes(left, right), 0) ? -1 : 0;
}

// The value on top is kept apart from those below it, so that most steps touch no memory.
std::int64_t TPoorPascal::RunCompiledInt(const CompiledIntExpression& code) {
  // Not checked while running, so a sequence must never need more than kMaxHeldValues values below
  // the top. Being local, it also lets a called function run compiled code of its own.
  std::int64_t below[kMaxHeldValues];
  int count = 0;
  // Every sequence starts with a push, which finds nothing to keep below it.
  const IntStep* next = code.steps.data();
  const IntStep* const end = next + code.steps.size();
  std::int64_t top =
      next->code == IntStep::kLiteral ? next->literal : ReadCompiledVar(*next->variable);
  // Each operator has its own case, so that one jump per step reaches it.
  const auto binary = [&](const IntStep& step, auto apply) __attribute__((always_inline)) {
    switch (step.right) {
      case IntStep::kHeld: {
        // The top is the right operand and the value below it the left, which matters for
        // subtraction, division, shifts and ordering.
        const std::int64_t right = top;
        top = apply(below[--count], right);
        return;
      }
      case IntStep::kOwnLiteral:
        // An operand carried by the step leaves the values below untouched.
        top = apply(top, step.literal);
        return;
      case IntStep::kOwnVariable:
        top = apply(top, ReadCompiledVar(*step.variable));
        return;
    }
  };
  while (++next != end) {
    const IntStep& step = *next;
    switch (step.code) {
      case IntStep::kLiteral:
        below[count++] = top;
        top = step.literal;
        break;
      case IntStep::kVariable:
        below[count++] = top;
        top = ReadCompiledVar(*step.variable);
        break;
      case IntStep::kRealPart:
        below[count++] = top;
        top = RunRealPart(*step.part);
        break;
      case IntStep::kStringComparison:
        below[count++] = top;
        top = RunStringComparison(*step.comparison);
        break;
      case IntStep::kCall:
        below[count++] = top;
        // The member pointer selects the call whose result is an Integer; RunReadComparison passes
        // the String one to the same RunCall.
        top = RunCall(*step.call, &TPoorPascal::CallIntFunction);
        break;
      case IntStep::kNegate:
        // Negating the lowest Integer wraps back to itself.
        top = Wrap(0 - static_cast<std::uint64_t>(top));
        break;
      case IntStep::kComplement:
        top = ~top;
        break;
      case IntStep::kDivByLiteral:
        // No test for zero is needed: FoldLiteral gives this code only to divisors other than 0
        // and ±1.
        top = QuotientBy(step.divisor, top);
        break;
      case IntStep::kModByLiteral:
        top = RemainderBy(step.divisor, top);
        break;
      case IntStep::kAdd:
        binary(step, OperatorOf<IntStep::kAdd>{});
        break;
      case IntStep::kSubtract:
        binary(step, OperatorOf<IntStep::kSubtract>{});
        break;
      case IntStep::kOr:
        binary(step, OperatorOf<IntStep::kOr>{});
        break;
      case IntStep::kXor:
        binary(step, OperatorOf<IntStep::kXor>{});
        break;
      case IntStep::kMultiply:
        binary(step, OperatorOf<IntStep::kMultiply>{});
        break;
      case IntStep::kDiv:
        binary(step, OperatorOf<IntStep::kDiv>{});
        break;
      case IntStep::kMod:
        binary(step, OperatorOf<IntStep::kMod>{});
        break;
      case IntStep::kAnd:
        binary(step, OperatorOf<IntStep::kAnd>{});
        break;
      case IntStep::kShl:
        binary(step, OperatorOf<IntStep::kShl>{});
        break;
      case IntStep::kShr:
        binary(step, OperatorOf<IntStep::kShr>{});
        break;
      case IntStep::kEqual:
        binary(step, OperatorOf<IntStep::kEqual>{});
        break;
      case IntStep::kNotEqual:
        binary(step, OperatorOf<IntStep::kNotEqual>{});
        break;
      case IntStep::kLess:
        binary(step, OperatorOf<IntStep::kLess>{});
        break;
      case IntStep::kLessEqual:
        binary(step, OperatorOf<IntStep::kLessEqual>{});
        break;
      case IntStep::kGreater:
        binary(step, OperatorOf<IntStep::kGreater>{});
        break;
      case IntStep::kGreaterEqual:
        binary(step, OperatorOf<IntStep::kGreaterEqual>{});
        break;
    }
  }
  return top;
}

void TPoorPascal::CompileAt(CachedExpression<CompiledIntExpression>& entry, TokenSpan text) {
  // A refusal is stored as well, as an empty optional, along with the interpreter's generation at
  // the time and the end of the text, so the entry records that this text was already tried.
  entry = {generation_, text.end, CompileIntExpression(*this, TPPAParser(text))};
}

}  // namespace tovi::script
