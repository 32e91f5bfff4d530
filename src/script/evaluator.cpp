// The three expression evaluators (Integer, Real, String), host object reads and calls.

#include <cstring>

#include "script/conversions.h"
#include "script/depth_guard.h"
#include "script/messages.h"
#include "script/numeric_evaluator.h"
#include "script/numeric_kinds.h"
#include "script/poor_pascal.h"

namespace tovi::script {

namespace {

bool IsSymbol(const TPPAParser& p, char c) { return p.IsSymbol(c); }

// Text that is not an integer yields -1 rather than an error, so 'abc' and '-1' both give -1 where
// an Integer is wanted.
std::int64_t StrToIntOrMinusOne(const std::string& text) {
  return ParseIntegerText(text).value_or(-1);
}

}  // namespace

// Judges by the current token alone and does not move p. On false, for example at '(' or at a name
// that is neither a variable nor a function, type is left as the caller set it. A variable is
// looked for before a function.
bool TPoorPascal::TypeOfNext(const TPPAParser& p, ValueType& type) {
  switch (p.Kind()) {
    case tkString:
      type = ValueType::kString;
      return true;
    case tkInteger:
      type = ValueType::kInteger;
      return true;
    case tkReal:
      type = ValueType::kReal;
      return true;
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
    default:
      return false;
  }
}

std::int64_t TPoorPascal::EvalInt(TPPAParser& p) { return IntSub(p); }

// The first operand picks the evaluator for the whole expression: 2.7 + 1 is computed as Real,
// 3.7, and then truncated to 3. A compiled form is tried first, and p is moved to its end so that
// the caller goes on behind the expression just as it would after reading it.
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
  // An opening parenthesis or an unknown name tells no type and goes to the Integer evaluator.
  if (!TypeOfNext(unsigned_start, type)) type = ValueType::kInteger;
  switch (type) {
    case ValueType::kReal:
      return TruncateToInteger(RealExpression(p));
    case ValueType::kString:
      // A comparison of strings comes back as the text "-1" or "0", so 'a' = 'a' used as a
      // condition turns into the number -1 here, and 'a' = 'b' into 0.
      return StrToIntOrMinusOne(StrExpression(p));
    case ValueType::kInteger:
      break;
  }
  return IntExpression(p);
}

double TPoorPascal::EvalReal(TPPAParser& p) { return RealExpression(p); }
std::string TPoorPascal::EvalStr(TPPAParser& p) { return StrExpression(p); }

// Runs the compiled form when the span has one, and otherwise parses the span from its start.
// Conditions, case labels and Integer arguments come through here.
std::int64_t TPoorPascal::EvalIntText(TokenSpan span) {
  if (const CompiledIntExpression* compiled = CompiledIntAt(span)) return RunCompiledInt(*compiled);
  return ReadIntText(span);
}
std::int64_t TPoorPascal::ReadIntText(TokenSpan span) {
  TPPAParser p(span);
  return EvalInt(p);
}
// The Real counterpart of EvalIntText. EvalStrText has no compiled form to look for and parses its
// span on every call.
double TPoorPascal::EvalRealText(TokenSpan span) {
  if (const CompiledRealExpression* compiled = CompiledRealAt(span)) {
    return RunCompiledReal(*compiled);
  }
  return ReadRealText(span);
}
double TPoorPascal::ReadRealText(TokenSpan span) {
  TPPAParser p(span);
  return EvalReal(p);
}
std::string TPoorPascal::EvalStrText(TokenSpan span) {
  TPPAParser p(span);
  return EvalStr(p);
}

// --- Integer and Real --------------------------------------------------------------------

std::int64_t TPoorPascal::IntExpression(TPPAParser& p) {
  return NumericEvaluator<IntegerKind>(*this).Expression(p);
}

double TPoorPascal::RealExpression(TPPAParser& p) {
  // The lookup takes all that is left of p's span, and the seek puts p where reading the
  // expression would have left it.
  if (const CompiledRealExpression* compiled = CompiledRealAt(p.Rest())) {
    p.Seek(compiled->end);
    return RunCompiledReal(*compiled);
  }
  return NumericEvaluator<RealKind>(*this).Expression(p);
}

// --- String ---------------------------------------------------------------------------------

std::string TPoorPascal::StrExpression(TPPAParser& p) {
  std::string value = StrConcat(p);
  // Comparisons bind weaker than '+' and are taken from left to right, each result being the text
  // compared next: 'a' = 'a' = '-1' first gives "-1", which equals '-1', so the value is "-1"
  // again.
  for (Comparison op = ComparisonAt(p); op != kNone; op = ComparisonAt(p)) {
    p.NextToken();
    const std::string right = StrConcat(p);
    value = Compare(op, CompareBytes(value, right), 0) ? "-1" : "0";
  }
  return value;
}

std::string TPoorPascal::StrConcat(TPPAParser& p) {
  std::string value = StrFactor(p);
  // A string literal may follow without a '+', so 'ab' 'cd' gives abcd. A variable, a call or a
  // parenthesis needs the '+'; without it the text ends here and p stays on that token.
  for (;;) {
    if (IsSymbol(p, '+')) {
      p.NextToken();
    } else if (p.Kind() != tkString) {
      return value;
    }
    const std::string right = StrFactor(p);
    // Checked before appending, so that a text over the limit is refused before it is built.
    CheckLength(value.size() + right.size());
    value += right;
  }
}

std::string TPoorPascal::StrFactor(TPPAParser& p) {
  // Parentheses lead back here through StrExpression and StrConcat, so each open one holds a level
  // until its factor is finished.
  DepthGuard guard(*this);
  if (IsSymbol(p, '(')) {
    p.NextToken();
    std::string value = StrExpression(p);
    if (!IsSymbol(p, ')')) Fail(msg::NoRightParen());
    p.NextToken();
    return value;
  }
  if (p.Kind() == tkString) {
    const Token& literal = p.CurrentToken();
    // A token that carries its decoded value is not decoded again. Otherwise the decoding happens
    // now, and a character code without digits raises its error at this point.
    std::string value =
        literal.has_text_value ? literal.text_value : DecodeStringToken(literal.text);
    p.NextToken();
    return value;
  }
  if (p.Kind() == tkIdent) {
    const Token& name = p.CurrentToken();
    const Resolution resolved = Resolve(p);
    if (VarEntry* var = resolved.var) {
      // Nothing is converted inside a string expression: an Integer or Real variable is an error
      // here, and so is a function with such a result.
      if (var->type != ValueType::kString) Fail(msg::WrongVarType(), name.text);
      std::string value = ReadStrVar(*var);
      p.NextToken();
      return value;
    }
    if (const RoutineEntry* function = resolved.function) {
      if (function->return_type != ValueType::kString) Fail(msg::WrongResultType(), name.text);
      // CallStrFunction moves p past the name and the arguments itself, so there is no NextToken
      // here as there is for a variable.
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

// A plain variable gives its stored value. For an object the host is asked, with 0 as the third
// argument for a read, where RunAssignment passes 1 for a write. The value read is returned
// without being stored in the entry.
std::int64_t TPoorPascal::ReadIntVar(VarEntry& entry) {
  if (!entry.object) return entry.int_value;
  // Starts as a failure: with no handler set, or with one that leaves the code alone, the read
  // ends in HostFailed(-1). A handler has to set 0 to succeed.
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
  // Steps off the routine's name. A routine without parameters takes no parentheses at all, so p
  // then stays right behind the name, which ExpectClosingParen relies on.
  p.NextToken();
  if (routine.parameters.empty()) return {};
  // The list left by the last finished call is reused to save copying the parameters. Its old
  // values do no harm, since the loop below writes the value of every argument anew.
  ArgumentList args = routine.spare.empty() ? routine.parameters : std::move(routine.spare);
  // A moved-from list is not certain to be empty. In f(f(1)) the inner call must find no spare
  // list and copy the parameters, as the outer call is still filling the one it took.
  routine.spare.clear();
  if (!IsSymbol(p, '(')) Fail(msg::SyntaxError(), p.TokenText());
  p.NextToken();
  std::vector<TokenSpan> scratch;
  // Finding where each argument ends reads the text only, so all are found before the first
  // is evaluated.
  const std::vector<TokenSpan>& texts = ArgumentTexts(p, args.size(), scratch);
  for (std::size_t i = 0; i < args.size(); ++i) {
    // The parameter's type decides how the text is read, so 2.7 passed to an Integer parameter
    // arrives as 2.
    ArgEntry& arg = args[i].second;
    switch (arg.type) {
      case ValueType::kInteger:
        arg.int_value = EvalIntText(texts[i]);
        break;
      case ValueType::kReal:
        arg.real_value = EvalRealText(texts[i]);
        break;
      case ValueType::kString:
        arg.text_value = StoredText(EvalStrText(texts[i]));
        break;
    }
  }
  return args;
}

// The result refers either to the cache entry or to the caller's scratch, so scratch has to live
// as long as the result is used.
const std::vector<TokenSpan>& TPoorPascal::ArgumentTexts(TPPAParser& p, std::size_t count,
                                                         std::vector<TokenSpan>& scratch) {
  // Entries are indexed by token position in the running program. A parser over any other token
  // list would hit the entry of an unrelated place, so it does without the cache.
  const bool cached = caches_enabled_ && p.list() == program_.get();
  CachedArguments* entry = cached ? &arguments_[p.position()] : nullptr;
  // The routine called at a place never changes during a run (a name that names a routine is
  // never declared again), and with it the count.
  if (entry != nullptr && entry->text_end == p.span_end()) {
    p.Seek(entry->after);
    return entry->texts;
  }
  ScanArguments(p, count, scratch);
  // An entry, once written, is never replaced: a call being evaluated holds on to it.
  if (entry != nullptr && entry->text_end == kNoEnd) {
    *entry = {p.span_end(), p.position(), std::move(scratch)};
    return entry->texts;
  }
  return scratch;
}

// The counterpart of ReadArguments, which leaves the closing parenthesis in place. It is called
// once the routine has returned, so a missing ')' is reported after the routine's effects.
void TPoorPascal::ExpectClosingParen(TPPAParser& p, const RoutineEntry& routine) {
  if (routine.parameters.empty()) return;
  if (!IsSymbol(p, ')')) Fail(msg::SyntaxError(), p.TokenText());
  p.NextToken();
}

void TPoorPascal::CallProcedure(TPPAParser& p, const RoutineEntry& routine) {
  // Taken before ReadArguments moves p, so that the error names the routine and not what follows
  // its arguments.
  const std::string& token = p.TokenText();
  ArgumentList args = ReadArguments(p, routine);
  if (routine.built_in) {
    const BuiltInRoutine::Procedure procedure = routine.built_in->procedure;
    if (procedure == nullptr) Fail(msg::UnknownBuiltinProc(), token);
    procedure(*this, args);
  } else {
    std::int32_t err_cd = -1;
    if (ProcParam) ProcParam(routine.name, routine.index, args, err_cd);
    if (err_cd != 0) HostFailed(err_cd);
  }
  // Handed back for the next call only on success. After an exception the spare list stays empty,
  // and the next call copies the parameters again.
  routine.spare = std::move(args);
  ExpectClosingParen(p, routine);
}

// One body for the three result types. A built-in is reached through handler, a pointer to the
// member of BuiltInRoutine for that type; any other routine goes to the host's event, where a code
// left at -1 counts as failure.
template <typename T, typename Event, typename Handler>
T TPoorPascal::CallFunction(TPPAParser& p, const RoutineEntry& routine, const Event& event,
                            Handler handler) {
  const std::string& token = p.TokenText();
  ArgumentList args = ReadArguments(p, routine);
  // Starts as 0 or an empty text, which is what a host event yields when it reports success
  // without setting a result.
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
  routine.spare = std::move(args);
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

// A function used as a statement still has to go through the handler or event of its own type, so
// the return type picks the call and the value is dropped.
void TPoorPascal::CallFunctionDiscarding(TPPAParser& p, const RoutineEntry& routine) {
  switch (routine.return_type) {
    case ValueType::kInteger:
      CallIntFunction(p, routine);
      break;
    case ValueType::kReal:
      CallRealFunction(p, routine);
      break;
    case ValueType::kString:
      CallStrFunction(p, routine);
      break;
  }
}

}  // namespace tovi::script
