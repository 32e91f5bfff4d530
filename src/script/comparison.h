#pragma once
// The comparison operators every evaluator shares: which one stands at a token, what it yields
// for two values of a type, and the byte order strings compare in.

#include <algorithm>
#include <cstring>
#include <string>

#include "script/ppa_parser.h"

namespace tovi::script {

// The comparison at the current token, if any.
enum Comparison { kNone, kEq, kNe, kLt, kLe, kGt, kGe };

inline Comparison ComparisonAt(const TPPAParser& p) {
  const Token& token = p.CurrentToken();
  switch (token.symbol) {
    case '=':
      return kEq;
    case '<':
      return kLt;
    case '>':
      return kGt;
    default:
      break;
  }
  switch (token.op) {
    case opNotEqual:
      return kNe;
    case opLessEqual:
      return kLe;
    case opGreaterEqual:
      return kGe;
    default:
      return kNone;
  }
}

template <typename T>
bool Compare(Comparison op, const T& a, const T& b) {
  switch (op) {
    case kEq:
      return a == b;
    case kNe:
      return a != b;
    case kLt:
      return a < b;
    case kLe:
      return a <= b;
    case kGt:
      return a > b;
    case kGe:
      return a >= b;
    case kNone:
      break;
  }
  return false;
}

// Byte-wise on unsigned values, the shorter prefix first.
inline int CompareBytes(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  const int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
  if (c != 0) return c;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace tovi::script
