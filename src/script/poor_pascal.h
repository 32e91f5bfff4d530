#pragma once
// TPoorPascal: the KPX interpreter. It runs a script straight from its text: the source is
// normalised into the program text, the executor cuts that into blocks, statements and branches,
// and every expression is read again each time it runs, except Integer and Real arithmetic
// (with the calls in it and string comparisons in conditions), which is compiled once per place
// (numeric_compiler.h); what an assignment, an IF or a CASE statement is, is read once per
// place too. The host supplies named values, objects
// and routines; their values and actions come back to it through the events below. Nothing
// here knows of mail or the web.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/builtin_routines.h"
#include "script/compiled_int_expression.h"
#include "script/compiled_real_expression.h"
#include "script/ppa_parser.h"
#include "script/script_error.h"
#include "script/values.h"

namespace tovi::script {

// The host's side of routine calls and object access. Every `err_cd` comes preset to -1; a
// handler reports success by setting it to 0.
using TProcParam = std::function<void(const std::string& proc_name, std::int32_t index,
                                      const ArgumentList& argument, std::int32_t& err_cd)>;
using TIntFuncParam =
    std::function<void(const std::string& func_name, std::int32_t index,
                       const ArgumentList& argument, std::int32_t& err_cd, std::int64_t& result)>;
using TRealFuncParam =
    std::function<void(const std::string& func_name, std::int32_t index,
                       const ArgumentList& argument, std::int32_t& err_cd, double& result)>;
using TStrFuncParam =
    std::function<void(const std::string& func_name, std::int32_t index,
                       const ArgumentList& argument, std::int32_t& err_cd, std::string& result)>;
using TErrorProc = std::function<void(std::int32_t error_cd, std::string& err_message)>;
using TIntObjParam =
    std::function<void(const std::string& obj_name, std::int32_t index, std::uint8_t gs_mode,
                       std::int32_t& err_cd, std::int64_t& value)>;
using TRealObjParam =
    std::function<void(const std::string& obj_name, std::int32_t index, std::uint8_t gs_mode,
                       std::int32_t& err_cd, double& value)>;
using TStrObjParam =
    std::function<void(const std::string& obj_name, std::int32_t index, std::uint8_t gs_mode,
                       std::int32_t& err_cd, std::string& value)>;
using TPauseProc = std::function<void()>;

// What the built-ins need of the desktop: message processing, waiting, dialogs and programs.
// Each may be left empty; the documented fallback is then used.
struct PlatformServices {
  // Lets pending window messages (timers, clicks, Stop) run. Empty: nothing runs.
  std::function<void()> process_messages;
  // Processes messages until done() holds. Empty: process_messages over and over.
  std::function<void(const std::function<bool()>& done)> wait_until;
  // Empty: a real sleep of the thread.
  std::function<void(std::int32_t milliseconds)> sleep;
  // Empty: the default text, as if cancelled.
  std::function<std::string(const std::string& caption, const std::string& prompt,
                            const std::string& default_text)>
      input_box;
  // Returns the code of the button pressed. Empty: 1 (IDOK).
  std::function<std::int64_t(const std::string& text, const std::string& caption,
                             std::int32_t flags)>
      message_box;
  // Exec's result (exit code, -1 when not waited for, 0 when it could not start). Empty: 0.
  std::function<std::int64_t(const std::string& path, const std::string& command_line, bool wait)>
      exec;
  // Shell's result code (above 32 on success). Empty: 0.
  std::function<std::int64_t(const std::string& path, const std::string& parameters)> shell;
};

class TPoorPascal {
 public:
  TPoorPascal();
  TPoorPascal(const TPoorPascal&) = delete;
  TPoorPascal& operator=(const TPoorPascal&) = delete;

  // Properties: lists of lines.
  std::vector<std::string> Define;
  std::vector<std::string> Source;
  std::vector<std::string> DeclarePrototype;

  // Events.
  TProcParam ProcParam;
  TIntFuncParam IntFuncParam;
  TRealFuncParam RealFuncParam;
  TStrFuncParam StrFuncParam;
  TErrorProc ErrorProc;
  TIntObjParam IntObjParam;
  TRealObjParam RealObjParam;
  TStrObjParam StrObjParam;
  TPauseProc PauseProc;

  PlatformServices platform;

  // Runs Source. Returns when the script ends, by EXIT or after Stop; throws ScriptError
  // otherwise. Refused (ScriptError) while a run is in progress.
  void Run();
  // During a run: clears pause, sets stop and throws ScriptError("実行を中断しました") to its
  // caller; the run then winds down quietly. Outside a run: nothing.
  void Stop();
  bool IsRunning() const { return running_; }

  // Host declarations; a name already in the variable table is refused.
  void AddIntVar(const std::string& name, bool read_only, std::int64_t value);
  void AddIntObj(const std::string& name, bool read_only, std::int64_t value, std::int32_t index);
  void AddStrVar(const std::string& name, const std::string& value, bool read_only);
  void AddStrObj(const std::string& name, const std::string& value, bool read_only,
                 std::int32_t index);

  // Parses one host prototype and enters it (DeclarePrototype at each run).
  void DeclareRoutine(const std::string& declaration) { EnterRoutine(declaration, nullptr); }

  // Lookups, case-insensitive; nullptr when absent.
  const VarEntry* FindVar(std::string_view name) const;
  const RoutineEntry* FindProcedure(std::string_view name) const;
  const RoutineEntry* FindFunction(std::string_view name) const;
  // The names of the entries present from creation and declared by the host, as declared and
  // sorted: what every script sees besides the routines (the help lists them).
  std::vector<std::string> HostNames() const;

  // Limits the statements a run may carry out (0: no limit); a run that reaches it is stopped
  // as by Stop. For harnesses that run untrusted scripts (the fuzzer).
  void set_statement_limit(std::uint64_t limit) { statement_limit_ = limit; }
  // Limits the time one run may take (zero: none); a run that passes it fails with a script
  // error. Waits inside the run (Sleep, Pause) end at the limit too.
  void set_time_limit(std::chrono::milliseconds limit) { time_limit_ = limit; }
  // Limits the bytes of one string value (zero: none); a longer one is a script error.
  void set_string_limit(std::size_t bytes) { string_limit_ = bytes; }
  // Whether the last run ended by Stop (or the statement limit) rather than by itself.
  bool stopped() const { return stop_; }
  // Turns the run-time caches (split blocks, branches, statements, names, compiled Integer and
  // Real expressions) off, to check they change nothing.
  void set_caches_enabled(bool enabled) { caches_enabled_ = enabled; }

  // Evaluators (also used by the executor and the built-ins); each reads an expression of its
  // type at the parser's current token and stops at the first token that cannot continue it.
  std::int64_t EvalInt(TPPAParser& p);  // with type dispatch on the first token
  double EvalReal(TPPAParser& p);
  std::string EvalStr(TPPAParser& p);
  std::int64_t EvalIntText(TokenSpan span);
  double EvalRealText(TokenSpan span);
  std::string EvalStrText(TokenSpan span);
  // The type of an expression beginning at the current token; false when it has none.
  bool TypeOfNext(const TPPAParser& p, ValueType& type);

 private:
  friend class DepthGuard;
  template <typename Target>
  friend class NumericCompiler;
  template <typename Kind>
  friend class NumericEvaluator;
  friend struct IntegerKind;
  friend struct RealKind;
  friend struct BuiltInTable;
  using VarTable = std::unordered_map<std::string, VarEntry>;
  using RoutineTable = std::unordered_map<std::string, RoutineEntry>;

  // What the identifier at the parser's current token names in each table.
  struct Resolution {
    VarEntry* var = nullptr;
    const RoutineEntry* procedure = nullptr;
    const RoutineEntry* function = nullptr;
  };
  Resolution Resolve(const TPPAParser& p);
  void TablesChanged() { ++generation_; }

  void AddVar(VarEntry entry);
  // Enters a prototype; `built_in` is the interpreter's entry for it, null for the host's.
  void EnterRoutine(const std::string& declaration, const BuiltInRoutine* built_in);
  // Enters the built-in routines before the routine tables are first looked at or added to:
  // reading their declarations costs 0.4M instructions, and most starts of the program run no
  // script. They come first as if entered at construction.
  void EnterBuiltInRoutinesOnce() const {
    if (!built_in_routines_entered_) EnterBuiltInRoutines();
  }
  void EnterBuiltInRoutines() const;
  void ResetTables();
  void ReadVarSection(TPPAParser& p);
  void RunProgram();

  // Expressions (evaluator.cpp).
  std::int64_t IntExpression(TPPAParser& p);  // numeric_evaluator.h reads both kinds
  std::int64_t IntSub(TPPAParser& p);
  // The compiled form of the Integer expression at the parser, when it has one and running it
  // stays within the depth limit (compiled_int_expression.cpp).
  const CompiledIntExpression* CompiledIntAt(const TPPAParser& p) {
    return CompiledIntAt(p.Rest());
  }
  // The same for the expression that starts the span, read up to the span's end at most.
  // Written out for each type: through a shared template, GCC moves the span through a vector
  // register on the Integer path, two instructions more on every evaluation.
  const CompiledIntExpression* CompiledIntAt(TokenSpan text) {
    if (!caches_enabled_ || program_ == nullptr || text.list != program_.get()) return nullptr;
    CachedExpression<CompiledIntExpression>& entry = int_expressions_[text.begin];
    if (entry.generation != generation_ || entry.text_end != text.end) CompileAt(entry, text);
    if (!entry.code || depth_ + entry.code->depth > kMaxDepth) return nullptr;
    return &*entry.code;
  }
  // The same for a Real expression (compiled_real_expression.cpp).
  const CompiledRealExpression* CompiledRealAt(TokenSpan text) {
    if (!caches_enabled_ || program_ == nullptr || text.list != program_.get()) return nullptr;
    if (real_expressions_.empty()) MakeRealExpressionCache();
    CachedExpression<CompiledRealExpression>& entry = real_expressions_[text.begin];
    if (entry.generation != generation_ || entry.text_end != text.end) CompileAt(entry, text);
    if (!entry.code || depth_ + entry.code->depth > kMaxDepth) return nullptr;
    return &*entry.code;
  }
  template <typename Code>
  struct CachedExpression;
  [[gnu::noinline]] void MakeRealExpressionCache();
  void CompileAt(CachedExpression<CompiledIntExpression>& entry, TokenSpan text);
  void CompileAt(CachedExpression<CompiledRealExpression>& entry, TokenSpan text);
  std::int64_t RunCompiledInt(const CompiledIntExpression& code);
  double RunCompiledReal(const CompiledRealExpression& code);
  std::int64_t RunRealPart(const CompiledRealExpression& part);
  std::int64_t RunStringComparison(const StringComparison& comparison);
  [[gnu::noinline]] std::int64_t RunReadComparison(const StringComparison& comparison);
  // Runs a compiled call by the evaluator's call of its kind, as deep as the evaluator's factors
  // would stand there, so that its arguments meet the depth limit where they always did.
  template <typename T>
  T RunCall(const CompiledCall& call,
            T (TPoorPascal::*evaluate)(TPPAParser&, const RoutineEntry&)) {
    TPPAParser p(TokenSpan{program_.get(), call.at, call.text_end});
    depth_ += call.depth;
    struct Restore {
      int& depth;
      int by;
      ~Restore() { depth -= by; }
    } restore{depth_, call.depth};
    return (this->*evaluate)(p, *call.routine);
  }
  // EvalIntText and EvalRealText without a compiled form; apart, so that a compiled one runs
  // without its frame.
  [[gnu::noinline]] std::int64_t ReadIntText(TokenSpan span);
  [[gnu::noinline]] double ReadRealText(TokenSpan span);
  std::int64_t ReadCompiledVar(VarEntry& variable);
  double ReadCompiledReal(VarEntry& variable, bool integer);
  double RealExpression(TPPAParser& p);
  std::string StrExpression(TPPAParser& p);
  std::string StrConcat(TPPAParser& p);
  std::string StrFactor(TPPAParser& p);
  std::int64_t ReadIntVar(VarEntry& entry);
  double ReadRealVar(VarEntry& entry);
  std::string ReadStrVar(VarEntry& entry);

  // Calls (evaluator.cpp).
  ArgumentList ReadArguments(TPPAParser& p, const RoutineEntry& routine);
  // The texts of `count` arguments from the parser's position on; the parser is left after
  // the last.
  const std::vector<TokenSpan>& ArgumentTexts(TPPAParser& p, std::size_t count,
                                              std::vector<TokenSpan>& scratch);
  void CallProcedure(TPPAParser& p, const RoutineEntry& routine);
  std::int64_t CallIntFunction(TPPAParser& p, const RoutineEntry& routine);
  double CallRealFunction(TPPAParser& p, const RoutineEntry& routine);
  std::string CallStrFunction(TPPAParser& p, const RoutineEntry& routine);
  void CallFunctionDiscarding(TPPAParser& p, const RoutineEntry& routine);
  // `handler` selects the built-in's handler of the function's kind.
  template <typename T, typename Event, typename Handler>
  T CallFunction(TPPAParser& p, const RoutineEntry& routine, const Event& event, Handler handler);
  void ExpectClosingParen(TPPAParser& p, const RoutineEntry& routine);
  [[noreturn]] void HostFailed(std::int32_t err_cd);

  // What the built-ins ProcessMessages and Pause do (builtins.cpp).
  void ProcessMessages();
  void Pause();
  // A sleep past the time limit sleeps up to it and fails there.
  void Sleep(std::int32_t milliseconds);

  // Statements (executor.cpp).
  void ExecBlock(TokenSpan block);
  const std::vector<TokenSpan>& SplitStatements(TokenSpan block, std::vector<TokenSpan>& scratch);
  // The tokens up to the first stop keyword (or the stop symbol), at least one.
  TokenSpan CutUntil(TPPAParser& p, Keyword stop, Keyword or_stop = kwNone, char symbol = 0);
  TokenSpan ExtractBranch(TPPAParser& p);
  TokenSpan ScanBranch(TPPAParser& p);
  // One label of a CASE arm, cut from the label list: a value, a range with its ".." at
  // `range_at`, or a label whose first ".." stands inside a token (read from its text). Bounds
  // that are integer literals are evaluated once, the first time the label is looked at.
  struct CaseLabel {
    enum Kind : std::uint8_t { kValue, kRange, kInText };
    Kind kind = kValue;
    bool literal = false;
    mutable bool evaluated = false;
    TokenSpan text;
    std::uint32_t range_at = 0;
    mutable std::int64_t low = 0;
    mutable std::int64_t high = 0;
  };
  std::vector<CaseLabel> SplitLabels(TokenSpan labels) const;
  bool MatchLabel(const CaseLabel& label, std::int64_t selector);
  bool MatchLabels(TokenSpan labels, std::int64_t selector);
  struct CaseArm {
    std::vector<CaseLabel> labels;
    TokenSpan body;
  };
  // What an assignment or an IF statement is, read from its text: the parts that depend on the
  // text and the tables only, so that running it again needs no second reading.
  struct StatementShape {
    enum Kind : std::uint8_t { kUnread, kAssignment, kIf };
    Kind kind = kUnread;
    VarEntry* var = nullptr;  // the assigned variable
    TokenSpan value;          // the assigned expression, or the IF's condition
    TokenSpan then_branch;
    TokenSpan else_branch;
    bool has_else = false;
  };
  // A CASE statement read from its text. Kept apart from the other statements, so that theirs
  // run from the kept shape without a test for this kind.
  struct CaseShape {
    TokenSpan selector;
    std::vector<CaseArm> arms;
    bool has_else = false;
    TokenSpan else_part;
  };
  void ExecStatement(TokenSpan statement);
  struct CachedStatement;
  // Reads the statement from its text and runs it, keeping its shape in `slot` when it has
  // one. Apart from ExecStatement, so that a kept statement runs without this one's frame.
  [[gnu::noinline]] void ReadStatement(TokenSpan statement, CachedStatement* slot);
  void RunShape(const StatementShape& shape);
  StatementShape ReadAssignment(TPPAParser& p, VarEntry& entry);
  void RunAssignment(TokenSpan value_text, VarEntry& entry);
  void ExecOtherStatement(TPPAParser& p);
  void ExecCompound(TPPAParser& p);
  StatementShape ReadIf(TPPAParser& p);
  void RunIf(const StatementShape& shape);
  void ExecFor(TPPAParser& p);
  void ExecWhile(TPPAParser& p);
  void ExecRepeat(TPPAParser& p);
  void ExecCase(TPPAParser& p);
  // Runs the CASE statement that begins `statement` from its kept shape, reading it first when
  // it was not read yet. False when its text has an error, which then comes up as the statement
  // runs from its text (nothing has run yet).
  bool RunKeptCase(TokenSpan statement);
  bool ReadCase(TPPAParser& p, CaseShape& shape);
  void RunCase(const CaseShape& shape);
  bool Leaving() const { return stop_ || break_ || continue_ || exit_; }
  void CountStatement();
  // Fails the run once its time limit passed.
  void CheckTime();
  bool TimeIsUp() const;
  [[noreturn]] void FailTimeLimit();
  // Fails the run when a string of `bytes` would pass the string limit.
  void CheckLength(std::size_t bytes) const;

  VarTable variables_;
  // Filled in by EnterBuiltInRoutinesOnce, also from a const look-up.
  mutable RoutineTable procedures_;
  mutable RoutineTable functions_;
  mutable bool built_in_routines_entered_ = false;

  // Run-state flags.
  bool stop_ = false;
  bool break_ = false;
  bool continue_ = false;
  bool exit_ = false;
  bool pause_ = false;
  bool running_ = false;

  // The deepest nesting of blocks and sub-expressions (depth_guard.h).
  static constexpr int kMaxDepth = 256;
  int depth_ = 0;
  std::uint64_t statement_limit_ = 0;
  std::uint64_t statements_run_ = 0;
  std::uint64_t blocks_run_ = 0;
  // Blocks (and statements) between two looks at the clock and the host's messages.
  static constexpr std::uint64_t kBlocksPerLook = 64;
  std::chrono::milliseconds time_limit_{0};
  std::chrono::steady_clock::time_point deadline_{};
  std::size_t string_limit_ = 0;
  bool caches_enabled_ = true;
  std::shared_ptr<const TokenList> program_;
  // Caches over the program text, indexed by the token a block or branch starts at and valid
  // for the recorded end of the text it was cut from.
  static constexpr std::uint32_t kNoEnd = UINT32_MAX;
  struct CachedSplit {
    std::uint32_t end = kNoEnd;
    std::vector<TokenSpan> statements;
  };
  struct CachedBranch {
    std::uint32_t text_end = kNoEnd;
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    std::uint32_t after = 0;  // the parser's position once the branch was taken
  };
  std::vector<CachedSplit> split_cache_;
  std::vector<CachedBranch> branch_cache_;
  // Name resolutions per token of the program text, valid while their generation is current;
  // every change to a table starts a new generation.
  std::uint64_t generation_ = 1;
  std::vector<std::pair<std::uint64_t, Resolution>> resolutions_;
  // Integer and Real expressions per token of the program text they start at, compiled or
  // found not to compile, valid for their generation and the end of the text they were read
  // from. The Real ones are made on the first one looked for.
  template <typename Code>
  struct CachedExpression {
    std::uint64_t generation = 0;
    std::uint32_t text_end = kNoEnd;
    std::optional<Code> code;
  };
  std::vector<CachedExpression<CompiledIntExpression>> int_expressions_;
  std::vector<CachedExpression<CompiledRealExpression>> real_expressions_;
  // Statements per token they start at, read once, valid for their generation and the end of
  // the text they were cut from. Only assignments and IF statements are kept here; CASE
  // statements in case_shapes_, made on the first one (most scripts have none).
  struct CachedStatement {
    std::uint64_t generation = 0;
    std::uint32_t text_end = kNoEnd;
    StatementShape shape;
  };
  std::vector<CachedStatement> statements_;
  // Its reading depends on the text alone (keywords, never the tables).
  struct CachedCase {
    std::uint32_t text_end = kNoEnd;
    CaseShape shape;
  };
  std::vector<CachedCase> case_shapes_;
  // The texts of a call's arguments per token the first starts at, for the end of the text
  // they were cut from.
  struct CachedArguments {
    std::uint32_t text_end = kNoEnd;
    std::uint32_t after = 0;  // the parser's position after the last argument
    std::vector<TokenSpan> texts;
  };
  std::vector<CachedArguments> arguments_;
};

}  // namespace tovi::script
