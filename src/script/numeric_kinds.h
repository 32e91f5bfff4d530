/*
 * Supplies the type-specific half of a shared expression walk, as two stateless sets of static
 * functions passed as a template parameter. The walk asks for an operator code at the current
 * token, reads the right operand, then hands both values to Apply; code 0 ends its loop. Literal
 * and Variable leave the parser on their token and Parenthesised leaves the ')' to the caller,
 * while Call reads the call's own tokens.
 */
#pragma once
// What the Integer and Real types make of the grammar numeric_evaluator.h reads: their
// operators, what each computes, and how a parenthesised expression, a literal, a variable and
// a call of each type are read. The compiled expressions follow the same kinds, so that they
// compute exactly what reading the text computes.

#include <cstdint>

#include "script/conversions.h"
#include "script/messages.h"
#include "script/poor_pascal.h"

namespace tovi::script {

// Sums, differences and products are computed unsigned, because signed overflow is undefined in
// C++: 9223372036854775807 + 1 gives -9223372036854775808.
struct IntegerKind {
  using Value = std::int64_t;
  static constexpr bool kHasNot = true;
  // Codes start at 1 because 0 means that no operator stands here.
  enum Code { kAdd = 1, kSubtract, kOr, kXor, kMultiply, kDiv, kMod, kAnd, kShl, kShr };

  static Value Wrap(std::uint64_t value) { return static_cast<Value>(value); }

  static int AddingAt(const TPPAParser& p) {
    if (p.IsSymbol('+')) return kAdd;
    if (p.IsSymbol('-')) return kSubtract;
    if (p.Is(kwOr)) return kOr;
    if (p.Is(kwXor)) return kXor;
    return 0;
  }
  static int MultiplyingAt(const TPPAParser& p) {
    if (p.IsSymbol('*')) return kMultiply;
    // The word operators are tkIdent tokens, so another kind of token ends the product without
    // five keyword tests.
    if (p.Kind() != tkIdent) return 0;
    if (p.Is(kwDiv)) return kDiv;
    if (p.Is(kwMod)) return kMod;
    if (p.Is(kwAnd)) return kAnd;
    if (p.Is(kwShl)) return kShl;
    if (p.Is(kwShr)) return kShr;
    return 0;
  }
  static Value Apply(int code, Value left, Value right) {
    const auto a = static_cast<std::uint64_t>(left);
    const auto b = static_cast<std::uint64_t>(right);
    switch (code) {
      case kAdd:
        return Wrap(a + b);
      case kSubtract:
        return Wrap(a - b);
      // Bitwise, yet it also serves conditions, since a comparison yields -1 (all bits set) or 0.
      case kOr:
        return left | right;
      case kXor:
        return left ^ right;
      case kMultiply:
        return Wrap(a * b);
      case kDiv:
      case kMod: {
        const bool mod = code == kMod;
        // Must come before the division, which is undefined for a zero divisor.
        if (right == 0) Fail(msg::DivisionByZero());
        // The one quotient that overflows wraps like the other operators.
        if (right == -1) return mod ? 0 : Wrap(0 - a);
        // Truncates toward zero, and the remainder takes the dividend's sign: -7 div 2 is -3, -7
        // mod 2 is -1.
        return mod ? left % right : left / right;
      }
      case kAnd:
        return left & right;
      // Both shifts. The count is its low seven bits: 64 to 127 give 0, where the C++ shift would
      // be undefined, and 128 shifts by nothing. A count of -1 becomes 127, so it gives 0. shr
      // fills with zeros: -1 shr 63 is 1.
      default: {
        const std::uint64_t count = b & 127;
        return count >= 64 ? 0 : Wrap(code == kShl ? a << count : a >> count);
      }
    }
  }
  // The lowest Integer has no positive counterpart and stays itself.
  static Value Negate(Value value) { return Wrap(0 - static_cast<std::uint64_t>(value)); }
  static Value Complement(Value value) { return ~value; }
  static bool IsLiteral(TokenKind kind) { return kind == tkInteger; }
  static Value Literal(const Token& token) { return token.int_value; }
  static Value Parenthesised(TPoorPascal& pp, TPPAParser& p) { return pp.IntSub(p); }
  static Value Variable(TPoorPascal& pp, VarEntry& var, const std::string& name) {
    if (var.type != ValueType::kInteger) Fail(msg::WrongVarType(), name);
    return pp.ReadIntVar(var);
  }
  static Value Call(TPoorPascal& pp, TPPAParser& p, const RoutineEntry& function,
                    const std::string& name) {
    // Checked before the call, so a function of the wrong type fails before its arguments are
    // read.
    if (function.return_type != ValueType::kInteger) Fail(msg::WrongResultType(), name);
    return pp.CallIntFunction(p, function);
  }
};

// Integer operands are widened to double, which rounds beyond 2^53: 9007199254740993 becomes
// 9007199254740992.
struct RealKind {
  using Value = double;
  static constexpr bool kHasNot = false;
  enum Code { kAdd = 1, kSubtract, kMultiply, kDivide };

  static int AddingAt(const TPPAParser& p) {
    if (p.IsSymbol('+')) return kAdd;
    if (p.IsSymbol('-')) return kSubtract;
    return 0;
  }
  static int MultiplyingAt(const TPPAParser& p) {
    if (p.IsSymbol('*')) return kMultiply;
    if (p.IsSymbol('/')) return kDivide;
    return 0;
  }
  static Value Apply(int code, Value left, Value right) {
    switch (code) {
      case kAdd:
        return CheckedReal(left + right);
      case kSubtract:
        return CheckedReal(left - right);
      case kMultiply:
        return CheckedReal(left * right);
      default:
        // Also catches -0.0, which compares equal to 0.0.
        if (right == 0.0) Fail(left == 0.0 ? msg::FloatInvalid() : msg::DivisionByZero());
        return CheckedReal(left / right);
    }
  }
  // Only the sign changes, so the result needs no CheckedReal.
  static Value Negate(Value value) { return -value; }
  static Value Complement(Value value) { return value; }  // never asked: kHasNot is false
  static bool IsLiteral(TokenKind kind) { return kind == tkInteger || kind == tkReal; }
  // Read for tkInteger tokens too, so those must carry real_value as well as int_value.
  static Value Literal(const Token& token) { return token.real_value; }
  // Inside parentheses the type is that of the first operand.
  static Value Parenthesised(TPoorPascal& pp, TPPAParser& p) {
    ValueType type = ValueType::kReal;
    // Sets the type again on failure, whatever the look-up left in it, so that RealExpression
    // meets the text.
    if (!pp.TypeOfNext(p, type)) type = ValueType::kReal;
    switch (type) {
      case ValueType::kInteger:
        // The whole inner expression is computed as Integer, wrapping included, before it is
        // widened.
        return static_cast<double>(pp.IntExpression(p));
      case ValueType::kReal:
        return pp.RealExpression(p);
      case ValueType::kString:
        // Text that does not parse as a number counts as 0.0.
        return ParseRealText(pp.StrExpression(p)).value_or(0.0);
    }
    return 0.0;
  }
  static Value Variable(TPoorPascal& pp, VarEntry& var, const std::string& name) {
    switch (var.type) {
      case ValueType::kInteger:
        return static_cast<double>(pp.ReadIntVar(var));
      case ValueType::kReal:
        return pp.ReadRealVar(var);
      case ValueType::kString:
        // A String variable is refused here although parentheses convert one: with s a String, s +
        // 1 fails where (s) + 1 computes.
        break;
    }
    Fail(msg::WrongVarType(), name);
  }
  static Value Call(TPoorPascal& pp, TPPAParser& p, const RoutineEntry& function,
                    const std::string& name) {
    switch (function.return_type) {
      case ValueType::kInteger:
        return static_cast<double>(pp.CallIntFunction(p, function));
      case ValueType::kReal:
        return pp.CallRealFunction(p, function);
      // Refused without running the function, as for a String variable.
      case ValueType::kString:
        break;
    }
    Fail(msg::WrongResultType(), name);
  }
};

}  // namespace tovi::script
