#pragma once
// The grammar the Integer and Real evaluators share: comparisons over sums over products over
// factors (parentheses, signs, literals, variables, function calls). What differs, the
// operators each type has and what they compute, how a parenthesised expression and a name are
// read, comes from the type's kind (IntegerKind, RealKind in evaluator.cpp).

#include <cstdint>

#include "script/comparison.h"
#include "script/depth_guard.h"
#include "script/messages.h"
#include "script/poor_pascal.h"

namespace tovi::script {

// Kind supplies: Value; kHasNot (whether NOT may open a term); AddingAt and MultiplyingAt (the
// code of the operator at the current token, 0 for none) and Apply(code, left, right); Negate,
// Complement; IsLiteral, Literal; Parenthesised, Variable and Call, which read what the type
// makes of a parenthesised expression, a variable and a function.
template <typename Kind>
class NumericEvaluator {
 public:
  using Value = typename Kind::Value;

  explicit NumericEvaluator(TPoorPascal& interpreter) : pp_(interpreter) {}

  Value Expression(TPPAParser& p) {
    Value value = Simple(p);
    for (Comparison op = ComparisonAt(p); op != kNone; op = ComparisonAt(p)) {
      p.NextToken();
      const Value right = Simple(p);
      value = Compare(op, value, right) ? Value{-1} : Value{0};
    }
    return value;
  }

  Value Simple(TPPAParser& p) {
    Value value = Term(p);
    for (int op = Kind::AddingAt(p); op != 0; op = Kind::AddingAt(p)) {
      p.NextToken();
      const Value right = Term(p);
      value = Kind::Apply(op, value, right);
    }
    return value;
  }

  Value Term(TPPAParser& p) {
    const bool complement = Kind::kHasNot && p.Accept(kwNot);
    Value value = Factor(p);
    if (complement) value = Kind::Complement(value);
    for (int op = Kind::MultiplyingAt(p); op != 0; op = Kind::MultiplyingAt(p)) {
      p.NextToken();
      const Value right = Factor(p);
      value = Kind::Apply(op, value, right);
    }
    return value;
  }

  Value Factor(TPPAParser& p) {
    DepthGuard guard(pp_);
    if (p.IsSymbol('(')) {
      p.NextToken();
      const Value value = Kind::Parenthesised(pp_, p);
      if (!p.IsSymbol(')')) Fail(msg::NoRightParen());
      p.NextToken();
      return value;
    }
    if (p.IsSymbol('+')) {
      p.NextToken();
      return Term(p);
    }
    if (p.IsSymbol('-')) {
      p.NextToken();
      return Kind::Negate(Term(p));
    }
    if (Kind::IsLiteral(p.Kind())) {
      const Value value = Kind::Literal(p.CurrentToken());
      p.NextToken();
      return value;
    }
    if (p.Kind() == tkIdent) {
      const Token& name = p.CurrentToken();
      const TPoorPascal::Resolution resolved = pp_.Resolve(p);
      if (VarEntry* var = resolved.var) {
        const Value value = Kind::Variable(pp_, *var, name.text);
        p.NextToken();
        return value;
      }
      if (const RoutineEntry* function = resolved.function) {
        return Kind::Call(pp_, p, *function, name.text);
      }
      Fail(msg::Undefined(), name.text);
    }
    Fail(msg::SyntaxError(), p.TokenText());
  }

 private:
  TPoorPascal& pp_;
};

}  // namespace tovi::script
