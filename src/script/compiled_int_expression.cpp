#include "script/compiled_int_expression.h"

#include "script/depth_guard.h"
#include "script/messages.h"
#include "script/poor_pascal.h"
#include "script/script_error.h"

namespace tovi::script {
namespace {

std::int64_t Wrap(std::uint64_t value) { return static_cast<std::int64_t>(value); }

std::int64_t Divide(bool mod, std::int64_t left, std::int64_t right) {
  if (right == 0) Fail(msg::DivisionByZero());
  // The one quotient that overflows wraps like the other operators.
  if (right == -1) return mod ? 0 : Wrap(0 - static_cast<std::uint64_t>(left));
  return mod ? left % right : left / right;
}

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
    case IntStep::kLiteral:
    case IntStep::kVariable:
    case IntStep::kNegate:
    case IntStep::kComplement:
    case IntStep::kDivByLiteral:
    case IntStep::kModByLiteral:
      break;
  }
  return 0;
}

template <IntStep::Code kCode>
struct OperatorOf {
  [[gnu::always_inline]] std::int64_t operator()(std::int64_t left, std::int64_t right) const {
    return ApplyIntOperator(kCode, left, right);
  }
};

}  // namespace

// Reads the grammar of the Integer evaluator (evaluator.cpp) step for step, emitting in the
// order the evaluator computes, so that variable reads happen in the same order; any turn the
// evaluator would take into another type, a call or an error ends the compilation.
class IntExpressionCompiler {
 public:
  IntExpressionCompiler(TPoorPascal& interpreter, TPPAParser& p) : pp_(interpreter), p_(p) {}

  bool Sub(int depth) {
    TPPAParser unsigned_start = p_;
    while (unsigned_start.IsSymbol('+') || unsigned_start.IsSymbol('-')) {
      unsigned_start.NextToken();
    }
    ValueType type = ValueType::kInteger;
    if (pp_.TypeOfNext(unsigned_start, type) && type != ValueType::kInteger) return false;
    return Expression(depth);
  }

  CompiledIntExpression& result() { return result_; }

 private:
  bool Expression(int depth) {
    if (!Simple(depth)) return false;
    for (IntStep::Code op = ComparisonAt(); op != IntStep::kLiteral; op = ComparisonAt()) {
      p_.NextToken();
      if (!Simple(depth)) return false;
      Emit(op);
    }
    return true;
  }

  bool Simple(int depth) {
    if (!Term(depth)) return false;
    for (;;) {
      IntStep::Code op = IntStep::kLiteral;
      if (p_.IsSymbol('+')) {
        op = IntStep::kAdd;
      } else if (p_.IsSymbol('-')) {
        op = IntStep::kSubtract;
      } else if (p_.Is(kwOr)) {
        op = IntStep::kOr;
      } else if (p_.Is(kwXor)) {
        op = IntStep::kXor;
      } else {
        return true;
      }
      p_.NextToken();
      if (!Term(depth)) return false;
      Emit(op);
    }
  }

  bool Term(int depth) {
    const bool complement = p_.Accept(kwNot);
    if (!Factor(depth)) return false;
    if (complement) Emit(IntStep::kComplement);
    for (;;) {
      IntStep::Code op = IntStep::kLiteral;
      if (p_.IsSymbol('*')) {
        op = IntStep::kMultiply;
      } else if (p_.Kind() != tkIdent) {
        return true;
      } else if (p_.Is(kwDiv)) {
        op = IntStep::kDiv;
      } else if (p_.Is(kwMod)) {
        op = IntStep::kMod;
      } else if (p_.Is(kwAnd)) {
        op = IntStep::kAnd;
      } else if (p_.Is(kwShl)) {
        op = IntStep::kShl;
      } else if (p_.Is(kwShr)) {
        op = IntStep::kShr;
      } else {
        return true;
      }
      p_.NextToken();
      if (!Factor(depth)) return false;
      Emit(op);
    }
  }

  bool Factor(int outer_depth) {
    const int depth = outer_depth + 1;
    if (depth > result_.depth) result_.depth = depth;
    if (p_.IsSymbol('(')) {
      p_.NextToken();
      if (!Sub(depth) || !p_.IsSymbol(')')) return false;
      p_.NextToken();
      return true;
    }
    if (p_.IsSymbol('+') || p_.IsSymbol('-')) {
      const bool negate = p_.IsSymbol('-');
      p_.NextToken();
      if (!Term(depth)) return false;
      if (negate) Emit(IntStep::kNegate);
      return true;
    }
    if (p_.Kind() == tkInteger) {
      Push({IntStep::kLiteral, p_.CurrentToken().int_value, nullptr});
      p_.NextToken();
      return true;
    }
    if (p_.Kind() != tkIdent) return false;
    VarEntry* variable = pp_.Resolve(p_).var;
    if (variable == nullptr || variable->type != ValueType::kInteger) return false;
    Push({IntStep::kVariable, 0, variable});
    p_.NextToken();
    return true;
  }

  IntStep::Code ComparisonAt() const {
    const Token& token = p_.CurrentToken();
    switch (token.symbol) {
      case '=':
        return IntStep::kEqual;
      case '<':
        return IntStep::kLess;
      case '>':
        return IntStep::kGreater;
      default:
        break;
    }
    switch (token.op) {
      case opNotEqual:
        return IntStep::kNotEqual;
      case opLessEqual:
        return IntStep::kLessEqual;
      case opGreaterEqual:
        return IntStep::kGreaterEqual;
      default:
        return IntStep::kLiteral;  // no comparison
    }
  }

  void Push(IntStep step) {
    result_.steps.push_back(step);
    if (++held_ > result_.stack) result_.stack = held_;
  }
  // An operator: one operand for the signs, two for the rest, one value left. A right operand
  // that is a single push is taken by the operator itself; it is read at the same point.
  void Emit(IntStep::Code code) {
    if (code == IntStep::kNegate || code == IntStep::kComplement) {
      result_.steps.push_back({code, 0, nullptr});
      return;
    }
    --held_;
    IntStep& last = result_.steps.back();
    if (last.code == IntStep::kLiteral) {
      FoldLiteral(last, code);
      return;
    }
    if (last.code == IntStep::kVariable) {
      last.right = IntStep::kOwnVariable;
      last.code = code;
      return;
    }
    result_.steps.push_back({code, 0, nullptr});
  }

  // A literal divisor other than 0 and ±1 divides by its magic number; those three keep the
  // plain operator, which fails or wraps as the evaluator does.
  static void FoldLiteral(IntStep& step, IntStep::Code code) {
    step.right = IntStep::kOwnLiteral;
    step.code = code;
    if (code != IntStep::kDiv && code != IntStep::kMod) return;
    if (const std::optional<LiteralDivisor> divisor = MakeLiteralDivisor(step.literal)) {
      step.code = code == IntStep::kDiv ? IntStep::kDivByLiteral : IntStep::kModByLiteral;
      step.divisor = *divisor;
    }
  }

  TPoorPascal& pp_;
  TPPAParser& p_;
  CompiledIntExpression result_;
  int held_ = 0;
};

std::optional<CompiledIntExpression> CompileIntExpression(TPoorPascal& interpreter, TPPAParser p) {
  IntExpressionCompiler compiler(interpreter, p);
  if (!compiler.Sub(0) || compiler.result().stack > kMaxHeldIntValues) return std::nullopt;
  compiler.result().end = p.position();
  return std::move(compiler.result());
}

std::int64_t TPoorPascal::ReadCompiledVar(VarEntry& variable) {
  return variable.object ? ReadIntVar(variable) : variable.int_value;
}

// The value on top is kept apart from those below it, so that most steps touch no memory.
std::int64_t TPoorPascal::RunCompiledInt(const CompiledIntExpression& code) {
  std::int64_t below[kMaxHeldIntValues];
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
        const std::int64_t right = top;
        top = apply(below[--count], right);
        return;
      }
      case IntStep::kOwnLiteral:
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
      case IntStep::kNegate:
        top = Wrap(0 - static_cast<std::uint64_t>(top));
        break;
      case IntStep::kComplement:
        top = ~top;
        break;
      case IntStep::kDivByLiteral:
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

void TPoorPascal::CompileIntAt(CachedIntExpression& entry, TokenSpan text) {
  entry = {generation_, text.end, CompileIntExpression(*this, TPPAParser(text))};
}

}  // namespace tovi::script
