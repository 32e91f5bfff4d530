// The three expression evaluators (Integer, Real, String), host object reads and calls.

#include <cstring>

#include "script/conversions.h"
#include "script/depth_guard.h"
#include "script/messages.h"
#include "script/poor_pascal.h"

namespace tovi::script {

namespace {

// The comparison at the current token: 0 none, else one of the codes below.
enum Comparison { kNone, kEq, kNe, kLt, kLe, kGt, kGe };
Comparison ComparisonAt(const TPPAParser& p) {
  const Token& token = p.CurrentToken();
  switch (token.symbol) {
    case '=': return kEq;
    case '<': return kLt;
    case '>': return kGt;
    default: break;
  }
  switch (token.op) {
    case opNotEqual: return kNe;
    case opLessEqual: return kLe;
    case opGreaterEqual: return kGe;
    default: return kNone;
  }
}

template <typename T>
bool Compare(Comparison op, const T& a, const T& b) {
  switch (op) {
    case kEq: return a == b;
    case kNe: return a != b;
    case kLt: return a < b;
    case kLe: return a <= b;
    case kGt: return a > b;
    case kGe: return a >= b;
    case kNone: break;
  }
  return false;
}

bool IsSymbol(const TPPAParser& p, char c) { return p.IsSymbol(c); }

// Byte-wise on unsigned values, the shorter prefix first.
int CompareBytes(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  const int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
  if (c != 0) return c;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

std::int64_t Wrap(std::uint64_t value) { return static_cast<std::int64_t>(value); }

std::int64_t StrToIntOrMinusOne(const std::string& text) {
  return ParseIntegerText(text).value_or(-1);
}

}  // namespace

bool TPoorPascal::TypeOfNext(const TPPAParser& p, ValueType& type) {
  switch (p.Kind()) {
    case tkString: type = ValueType::kString; return true;
    case tkInteger: type = ValueType::kInteger; return true;
    case tkReal: type = ValueType::kReal; return true;
    case tkIdent: {
      const Resolution name = Resolve(p);
      if (name.var != nullptr) {
        type = name.var->type;
        return true;
      }
      if (name.function != nullptr) {
        type = name.function->return_type;
        return true;
      }
      return false;
    }
    default: return false;
  }
}

std::int64_t TPoorPascal::EvalInt(TPPAParser& p) { return IntSub(p); }

std::int64_t TPoorPascal::IntSub(TPPAParser& p) {
  if (const CompiledIntExpression* compiled = CompiledIntAt(p)) {
    p.Seek(compiled->end);
    return RunCompiledInt(*compiled);
  }
  // A leading sign takes the type of what it signs, so that an Integer assigned -2.7 gets -2
  // just as one assigned 2.7 gets 2.
  TPPAParser unsigned_start = p;
  while (unsigned_start.IsSymbol('+') || unsigned_start.IsSymbol('-')) unsigned_start.NextToken();
  ValueType type = ValueType::kInteger;
  if (!TypeOfNext(unsigned_start, type)) type = ValueType::kInteger;
  switch (type) {
    case ValueType::kReal: return TruncateToInteger(RealExpression(p));
    case ValueType::kString: return StrToIntOrMinusOne(StrExpression(p));
    case ValueType::kInteger: break;
  }
  return IntExpression(p);
}

double TPoorPascal::EvalReal(TPPAParser& p) { return RealExpression(p); }
std::string TPoorPascal::EvalStr(TPPAParser& p) { return StrExpression(p); }

std::int64_t TPoorPascal::EvalIntText(TokenSpan span) {
  if (const CompiledIntExpression* compiled = CompiledIntAt(span)) return RunCompiledInt(*compiled);
  TPPAParser p(span);
  return EvalInt(p);
}
double TPoorPascal::EvalRealText(TokenSpan span) {
  TPPAParser p(span);
  return EvalReal(p);
}
std::string TPoorPascal::EvalStrText(TokenSpan span) {
  TPPAParser p(span);
  return EvalStr(p);
}

// --- Integer --------------------------------------------------------------------------------

std::int64_t TPoorPascal::IntExpression(TPPAParser& p) {
  std::int64_t value = IntSimple(p);
  for (Comparison op = ComparisonAt(p); op != kNone; op = ComparisonAt(p)) {
    p.NextToken();
    const std::int64_t right = IntSimple(p);
    value = Compare(op, value, right) ? -1 : 0;
  }
  return value;
}

std::int64_t TPoorPascal::IntSimple(TPPAParser& p) {
  std::int64_t value = IntTerm(p);
  for (;;) {
    const auto a = static_cast<std::uint64_t>(value);
    if (IsSymbol(p, '+')) {
      p.NextToken();
      value = Wrap(a + static_cast<std::uint64_t>(IntTerm(p)));
    } else if (IsSymbol(p, '-')) {
      p.NextToken();
      value = Wrap(a - static_cast<std::uint64_t>(IntTerm(p)));
    } else if (p.Accept(kwOr)) {
      value |= IntTerm(p);
    } else if (p.Accept(kwXor)) {
      value ^= IntTerm(p);
    } else {
      return value;
    }
  }
}

std::int64_t TPoorPascal::IntTerm(TPPAParser& p) {
  const bool complement = p.Accept(kwNot);
  std::int64_t value = IntFactor(p);
  if (complement) value = ~value;
  for (;;) {
    if (IsSymbol(p, '*')) {
      p.NextToken();
      value = Wrap(static_cast<std::uint64_t>(value) * static_cast<std::uint64_t>(IntFactor(p)));
      continue;
    }
    if (p.Kind() != tkIdent) return value;
    if (p.Is(kwDiv) || p.Is(kwMod)) {
      const bool mod = p.Is(kwMod);
      p.NextToken();
      const std::int64_t right = IntFactor(p);
      if (right == 0) Fail(msg::DivisionByZero());
      if (right == -1) {  // the one quotient that overflows wraps like the other operators
        value = mod ? 0 : Wrap(0 - static_cast<std::uint64_t>(value));
      } else {
        value = mod ? value % right : value / right;
      }
    } else if (p.Accept(kwAnd)) {
      value &= IntFactor(p);
    } else if (p.Is(kwShl) || p.Is(kwShr)) {
      const bool left = p.Is(kwShl);
      p.NextToken();
      const auto count = static_cast<std::uint64_t>(IntFactor(p)) & 127;
      const auto bits = static_cast<std::uint64_t>(value);
      value = count >= 64 ? 0 : Wrap(left ? bits << count : bits >> count);
    } else {
      return value;
    }
  }
}

std::int64_t TPoorPascal::IntFactor(TPPAParser& p) {
  DepthGuard guard(*this);
  if (IsSymbol(p, '(')) {
    p.NextToken();
    const std::int64_t value = IntSub(p);
    if (!IsSymbol(p, ')')) Fail(msg::NoRightParen());
    p.NextToken();
    return value;
  }
  if (IsSymbol(p, '+')) {
    p.NextToken();
    return IntTerm(p);
  }
  if (IsSymbol(p, '-')) {
    p.NextToken();
    return Wrap(0 - static_cast<std::uint64_t>(IntTerm(p)));
  }
  if (p.Kind() == tkInteger) {
    const std::int64_t value = p.CurrentToken().int_value;
    p.NextToken();
    return value;
  }
  if (p.Kind() == tkIdent) {
    const Token& name = p.CurrentToken();
    const Resolution resolved = Resolve(p);
    if (VarEntry* var = resolved.var) {
      if (var->type != ValueType::kInteger) Fail(msg::WrongVarType(), name.text);
      const std::int64_t value = ReadIntVar(*var);
      p.NextToken();
      return value;
    }
    if (const RoutineEntry* function = resolved.function) {
      if (function->return_type != ValueType::kInteger) Fail(msg::WrongResultType(), name.text);
      return CallIntFunction(p, *function);
    }
    Fail(msg::Undefined(), name.text);
  }
  Fail(msg::SyntaxError(), p.TokenText());
}

// --- Real -----------------------------------------------------------------------------------

double TPoorPascal::RealExpression(TPPAParser& p) {
  double value = RealSimple(p);
  for (Comparison op = ComparisonAt(p); op != kNone; op = ComparisonAt(p)) {
    p.NextToken();
    const double right = RealSimple(p);
    value = Compare(op, value, right) ? -1.0 : 0.0;
  }
  return value;
}

double TPoorPascal::RealSimple(TPPAParser& p) {
  double value = RealTerm(p);
  for (;;) {
    if (IsSymbol(p, '+')) {
      p.NextToken();
      value = CheckedReal(value + RealTerm(p));
    } else if (IsSymbol(p, '-')) {
      p.NextToken();
      value = CheckedReal(value - RealTerm(p));
    } else {
      return value;
    }
  }
}

double TPoorPascal::RealTerm(TPPAParser& p) {
  double value = RealFactor(p);
  for (;;) {
    if (IsSymbol(p, '*')) {
      p.NextToken();
      value = CheckedReal(value * RealFactor(p));
    } else if (IsSymbol(p, '/')) {
      p.NextToken();
      const double right = RealFactor(p);
      if (right == 0.0) Fail(value == 0.0 ? msg::FloatInvalid() : msg::DivisionByZero());
      value = CheckedReal(value / right);
    } else {
      return value;
    }
  }
}

double TPoorPascal::RealFactor(TPPAParser& p) {
  DepthGuard guard(*this);
  if (IsSymbol(p, '(')) {
    p.NextToken();
    ValueType type = ValueType::kReal;
    if (!TypeOfNext(p, type)) type = ValueType::kReal;
    double value = 0.0;
    switch (type) {
      case ValueType::kInteger: value = static_cast<double>(IntExpression(p)); break;
      case ValueType::kReal: value = RealExpression(p); break;
      case ValueType::kString: value = ParseRealText(StrExpression(p)).value_or(0.0); break;
    }
    if (!IsSymbol(p, ')')) Fail(msg::NoRightParen());
    p.NextToken();
    return value;
  }
  if (IsSymbol(p, '+')) {
    p.NextToken();
    return RealTerm(p);
  }
  if (IsSymbol(p, '-')) {
    p.NextToken();
    return -RealTerm(p);
  }
  if (p.Kind() == tkInteger || p.Kind() == tkReal) {
    const double value = p.CurrentToken().real_value;
    p.NextToken();
    return value;
  }
  if (p.Kind() == tkIdent) {
    const Token& name = p.CurrentToken();
    const Resolution resolved = Resolve(p);
    if (VarEntry* var = resolved.var) {
      double value = 0.0;
      switch (var->type) {
        case ValueType::kInteger: value = static_cast<double>(ReadIntVar(*var)); break;
        case ValueType::kReal: value = ReadRealVar(*var); break;
        case ValueType::kString: Fail(msg::WrongVarType(), name.text);
      }
      p.NextToken();
      return value;
    }
    if (const RoutineEntry* function = resolved.function) {
      switch (function->return_type) {
        case ValueType::kInteger: return static_cast<double>(CallIntFunction(p, *function));
        case ValueType::kReal: return CallRealFunction(p, *function);
        case ValueType::kString: Fail(msg::WrongResultType(), name.text);
      }
    }
    Fail(msg::Undefined(), name.text);
  }
  Fail(msg::SyntaxError(), p.TokenText());
}

// --- String ---------------------------------------------------------------------------------

std::string TPoorPascal::StrExpression(TPPAParser& p) {
  std::string value = StrConcat(p);
  for (Comparison op = ComparisonAt(p); op != kNone; op = ComparisonAt(p)) {
    p.NextToken();
    const std::string right = StrConcat(p);
    value = Compare(op, CompareBytes(value, right), 0) ? "-1" : "0";
  }
  return value;
}

std::string TPoorPascal::StrConcat(TPPAParser& p) {
  std::string value = StrFactor(p);
  for (;;) {
    if (IsSymbol(p, '+')) {
      p.NextToken();
    } else if (p.Kind() != tkString) {
      return value;
    }
    const std::string right = StrFactor(p);
    CheckLength(value.size() + right.size());
    value += right;
  }
}

std::string TPoorPascal::StrFactor(TPPAParser& p) {
  DepthGuard guard(*this);
  if (IsSymbol(p, '(')) {
    p.NextToken();
    std::string value = StrExpression(p);
    if (!IsSymbol(p, ')')) Fail(msg::NoRightParen());
    p.NextToken();
    return value;
  }
  if (p.Kind() == tkString) {
    std::string value = DecodeStringToken(p.TokenText());
    p.NextToken();
    return value;
  }
  if (p.Kind() == tkIdent) {
    const Token& name = p.CurrentToken();
    const Resolution resolved = Resolve(p);
    if (VarEntry* var = resolved.var) {
      if (var->type != ValueType::kString) Fail(msg::WrongVarType(), name.text);
      std::string value = ReadStrVar(*var);
      p.NextToken();
      return value;
    }
    if (const RoutineEntry* function = resolved.function) {
      if (function->return_type != ValueType::kString) Fail(msg::WrongResultType(), name.text);
      return CallStrFunction(p, *function);
    }
    Fail(msg::Undefined(), name.text);
  }
  Fail(msg::SyntaxError(), p.TokenText());
}

// --- Host objects -----------------------------------------------------------------------------

void TPoorPascal::HostFailed(std::int32_t err_cd) {
  if (!ErrorProc) Fail(msg::HostError(), std::to_string(err_cd));
  std::string message;
  ErrorProc(err_cd, message);
  throw ScriptError(message);
}

std::int64_t TPoorPascal::ReadIntVar(VarEntry& entry) {
  if (!entry.object) return entry.int_value;
  std::int32_t err_cd = -1;
  std::int64_t value = entry.int_value;
  if (IntObjParam) IntObjParam(entry.name, entry.object_index, 0, err_cd, value);
  if (err_cd != 0) HostFailed(err_cd);
  return value;
}

double TPoorPascal::ReadRealVar(VarEntry& entry) {
  if (!entry.object) return entry.real_value;
  std::int32_t err_cd = -1;
  double value = entry.real_value;
  if (RealObjParam) RealObjParam(entry.name, entry.object_index, 0, err_cd, value);
  if (err_cd != 0) HostFailed(err_cd);
  return value;
}

std::string TPoorPascal::ReadStrVar(VarEntry& entry) {
  if (!entry.object) return entry.text_value;
  std::int32_t err_cd = -1;
  std::string value = entry.text_value;
  if (StrObjParam) StrObjParam(entry.name, entry.object_index, 0, err_cd, value);
  if (err_cd != 0) HostFailed(err_cd);
  return value;
}

// --- Calls ----------------------------------------------------------------------------------

ArgumentList TPoorPascal::ReadArguments(TPPAParser& p, const RoutineEntry& routine) {
  p.NextToken();
  ArgumentList args = routine.parameters;
  if (args.empty()) return args;
  if (!IsSymbol(p, '(')) Fail(msg::SyntaxError(), p.TokenText());
  p.NextToken();
  std::vector<TokenSpan> scratch;
  // Finding where each argument ends reads the text only, so all are found before the first
  // is evaluated.
  const std::vector<TokenSpan>& texts = ArgumentTexts(p, args.size(), scratch);
  for (std::size_t i = 0; i < args.size(); ++i) {
    ArgEntry& arg = args[i].second;
    switch (arg.type) {
      case ValueType::kInteger: arg.int_value = EvalIntText(texts[i]); break;
      case ValueType::kReal: arg.real_value = EvalRealText(texts[i]); break;
      case ValueType::kString: arg.text_value = StoredText(EvalStrText(texts[i])); break;
    }
  }
  return args;
}

const std::vector<TokenSpan>& TPoorPascal::ArgumentTexts(TPPAParser& p, std::size_t count,
                                                        std::vector<TokenSpan>& scratch) {
  const bool cached = caches_enabled_ && p.list() == program_.get();
  CachedArguments* entry = cached ? &arguments_[p.position()] : nullptr;
  // The routine called at a place never changes during a run (a name that names a routine is
  // never declared again), and with it the count.
  if (entry != nullptr && entry->text_end == p.span_end()) {
    p.Seek(entry->after);
    return entry->texts;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t start = p.position();
    int depth = 0;
    while (!p.AtEnd()) {
      if (depth == 0 && (IsSymbol(p, ',') || IsSymbol(p, ')'))) break;
      if (IsSymbol(p, '(')) ++depth;
      if (IsSymbol(p, ')')) --depth;
      p.NextToken();
    }
    scratch.push_back(p.SpanFrom(start));
    if (i + 1 < count) p.NextToken();
  }
  // An entry, once written, is never replaced: a call being evaluated holds on to it.
  if (entry != nullptr && entry->text_end == kNoEnd) {
    *entry = {p.span_end(), p.position(), std::move(scratch)};
    return entry->texts;
  }
  return scratch;
}

void TPoorPascal::ExpectClosingParen(TPPAParser& p, const RoutineEntry& routine) {
  if (routine.parameters.empty()) return;
  if (!IsSymbol(p, ')')) Fail(msg::SyntaxError(), p.TokenText());
  p.NextToken();
}

void TPoorPascal::CallProcedure(TPPAParser& p, const RoutineEntry& routine) {
  const std::string& token = p.TokenText();
  const ArgumentList args = ReadArguments(p, routine);
  if (routine.built_in) {
    const BuiltInRoutine::Procedure procedure = routine.built_in->procedure;
    if (procedure == nullptr) Fail(msg::UnknownBuiltinProc(), token);
    procedure(*this, args);
  } else {
    std::int32_t err_cd = -1;
    if (ProcParam) ProcParam(routine.name, routine.index, args, err_cd);
    if (err_cd != 0) HostFailed(err_cd);
  }
  ExpectClosingParen(p, routine);
}

template <typename T, typename Event, typename Handler>
T TPoorPascal::CallFunction(TPPAParser& p, const RoutineEntry& routine, const Event& event,
                            Handler handler) {
  const std::string& token = p.TokenText();
  const ArgumentList args = ReadArguments(p, routine);
  T result{};
  if (routine.built_in) {
    const auto built_in = routine.built_in->*handler;
    if (built_in == nullptr) Fail(msg::UnknownBuiltinFunc(), token);
    result = built_in(*this, args);
  } else {
    std::int32_t err_cd = -1;
    if (event) event(routine.name, routine.index, args, err_cd, result);
    if (err_cd != 0) HostFailed(err_cd);
  }
  ExpectClosingParen(p, routine);
  return result;
}

std::int64_t TPoorPascal::CallIntFunction(TPPAParser& p, const RoutineEntry& routine) {
  return CallFunction<std::int64_t>(p, routine, IntFuncParam, &BuiltInRoutine::int_function);
}

double TPoorPascal::CallRealFunction(TPPAParser& p, const RoutineEntry& routine) {
  return CallFunction<double>(p, routine, RealFuncParam, &BuiltInRoutine::real_function);
}

std::string TPoorPascal::CallStrFunction(TPPAParser& p, const RoutineEntry& routine) {
  return CallFunction<std::string>(p, routine, StrFuncParam, &BuiltInRoutine::str_function);
}

void TPoorPascal::CallFunctionDiscarding(TPPAParser& p, const RoutineEntry& routine) {
  switch (routine.return_type) {
    case ValueType::kInteger: CallIntFunction(p, routine); break;
    case ValueType::kReal: CallRealFunction(p, routine); break;
    case ValueType::kString: CallStrFunction(p, routine); break;
  }
}

}  // namespace tovi::script
