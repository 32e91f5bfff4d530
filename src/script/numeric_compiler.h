#pragma once
// Compiles the numeric grammar (numeric_evaluator.h) into a postfix sequence of steps, once per
// place in the program text. The walk is the evaluator's, turn for turn, and emits in the order
// the evaluator computes, so that a host object is read at the same point; the target type says
// what its literals, variables and parenthesised expressions become. Any turn it does not
// compile (a call, another type, anything the evaluator would refuse) ends the compilation, and
// the evaluator then reads the text as always.

#include <memory>
#include <optional>

#include "script/numeric_evaluator.h"
#include "script/poor_pascal.h"

namespace tovi::script {

// Expressions that hold more values at once than this are left to the evaluator.
inline constexpr int kMaxHeldValues = 16;

// Target supplies: Kind (numeric_kinds.h); Step, with the codes kNegate and (for a kind with
// NOT) kComplement, and the fields code, right, call; Result, with steps, end, depth and stack;
// Binary(code of the kind) and Compared(Comparison), the step of an operator; Literal(token),
// Variable(entry, step) and Call(function, step), the push of an operand (false: not
// compiled); Parenthesised(
// compiler, depth), which compiles what follows a '('; Fold(step, code), which turns the push of
// a right operand into the operator that takes it, when it can.
template <typename Target>
class NumericCompiler {
 public:
  using Kind = typename Target::Kind;
  using Step = typename Target::Step;
  using Result = typename Target::Result;

  NumericCompiler(TPoorPascal& interpreter, TPPAParser& p) : pp_(interpreter), p_(p) {}

  bool Expression(int depth) {
    if (!Simple(depth)) return false;
    for (Comparison op = ComparisonAt(p_); op != kNone; op = ComparisonAt(p_)) {
      p_.NextToken();
      if (!Simple(depth)) return false;
      Emit(Target::Compared(op));
    }
    return true;
  }

  TPoorPascal& interpreter() { return pp_; }
  TPPAParser& parser() { return p_; }
  // What the identifier at the parser names.
  TPoorPascal::Resolution Resolved() { return pp_.Resolve(p_); }

  // The call of `function` at the parser, standing `depth` factors deep, when its text reads as
  // one (the name, and with parameters '(', one argument per parameter and ')'); the parser
  // goes past it. Nothing otherwise: the evaluator then raises what it raises.
  std::shared_ptr<const CompiledCall> CallAt(const RoutineEntry& function, int depth) {
    const std::uint32_t at = p_.position();
    p_.NextToken();
    if (!function.parameters.empty()) {
      if (!p_.IsSymbol('(')) return nullptr;
      p_.NextToken();
      std::vector<TokenSpan> texts;
      ScanArguments(p_, function.parameters.size(), texts);
      if (!p_.IsSymbol(')')) return nullptr;
      p_.NextToken();
    }
    return std::make_shared<const CompiledCall>(CompiledCall{&function, at, p_.span_end(), depth});
  }

  // Pushes a step that computes its value apart (an expression of the other type compiled on
  // its own, nested at most `part_depth` deep). A sequence never starts with one: a literal
  // nothing reads goes first, so that the runners' first push needs no test for a part.
  void PushPart(const Step& step, int part_depth) {
    if (part_depth > result_.depth) result_.depth = part_depth;
    if (result_.steps.empty()) Push(Target::Literal(Token{}));
    Push(step);
  }
  template <typename Part>
  bool PushPart(typename Step::Code code, std::optional<Part> part) {
    if (!part) return false;
    Step step;
    step.code = code;
    step.part = std::make_shared<const Part>(std::move(*part));
    PushPart(step, step.part->depth);
    return true;
  }

  // What was compiled, ending where the parser stands; nothing when it holds too many values.
  std::optional<Result> Finish() {
    if (result_.stack > kMaxHeldValues) return std::nullopt;
    result_.end = p_.position();
    return std::move(result_);
  }

 private:
  bool Simple(int depth) {
    if (!Term(depth)) return false;
    for (int op = Kind::AddingAt(p_); op != 0; op = Kind::AddingAt(p_)) {
      p_.NextToken();
      if (!Term(depth)) return false;
      Emit(Target::Binary(op));
    }
    return true;
  }

  bool Term(int depth) {
    const bool complement = Kind::kHasNot && p_.Accept(kwNot);
    if (!Factor(depth)) return false;
    if constexpr (Kind::kHasNot) {
      if (complement) EmitUnary(Step::kComplement);
    }
    for (int op = Kind::MultiplyingAt(p_); op != 0; op = Kind::MultiplyingAt(p_)) {
      p_.NextToken();
      if (!Factor(depth)) return false;
      Emit(Target::Binary(op));
    }
    return true;
  }

  bool Factor(int outer_depth) {
    const int depth = outer_depth + 1;
    // Deeper than the evaluator ever reads: it fails there, and the compiler's own recursion
    // must not exhaust the stack first.
    if (depth > TPoorPascal::kMaxDepth) return false;
    if (depth > result_.depth) result_.depth = depth;
    if (p_.IsSymbol('(')) {
      p_.NextToken();
      if (!Target::Parenthesised(*this, depth) || !p_.IsSymbol(')')) return false;
      p_.NextToken();
      return true;
    }
    if (p_.IsSymbol('+') || p_.IsSymbol('-')) {
      const bool negate = p_.IsSymbol('-');
      p_.NextToken();
      if (!Term(depth)) return false;
      if (negate) EmitUnary(Step::kNegate);
      return true;
    }
    if (Kind::IsLiteral(p_.Kind())) {
      Push(Target::Literal(p_.CurrentToken()));
      p_.NextToken();
      return true;
    }
    if (p_.Kind() != tkIdent) return false;
    const TPoorPascal::Resolution resolved = Resolved();
    Step step;
    if (resolved.var != nullptr) {
      if (!Target::Variable(*resolved.var, step)) return false;
      Push(step);
      p_.NextToken();
      return true;
    }
    return resolved.function != nullptr && PushCall(*resolved.function, depth);
  }

  bool PushCall(const RoutineEntry& function, int depth) {
    Step step;
    if (!Target::Call(function, step)) return false;
    step.call = CallAt(function, depth);
    if (step.call == nullptr) return false;
    PushPart(step, depth);
    return true;
  }

  void Push(const Step& step) {
    result_.steps.push_back(step);
    if (++held_ > result_.stack) result_.stack = held_;
  }
  void EmitUnary(typename Step::Code code) {
    Step step;
    step.code = code;
    result_.steps.push_back(step);
  }
  // A binary operator: two values in, one out. A right operand that is a single push is taken
  // by the operator itself; it is read at the same point.
  void Emit(typename Step::Code code) {
    --held_;
    if (Target::Fold(result_.steps.back(), code)) return;
    EmitUnary(code);
  }

  TPoorPascal& pp_;
  TPPAParser& p_;
  Result result_;
  int held_ = 0;
};

}  // namespace tovi::script
