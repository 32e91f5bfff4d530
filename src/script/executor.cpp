// The executor: Run, blocks, statement splitting, branches and every statement kind.

#include "script/depth_guard.h"
#include "script/messages.h"
#include "script/poor_pascal.h"

namespace tovi::script {

namespace {

bool IsSymbol(const TPPAParser& p, char c) { return p.IsSymbol(c); }

// For punctuation that may be left out: without the symbol p stays where it is and nothing is
// reported.
void AcceptSymbol(TPPAParser& p, char c) {
  if (p.IsSymbol(c)) p.NextToken();
}

// A single integer literal: its value never changes from one evaluation to the next.
bool IsIntegerLiteral(TokenSpan span) {
  // The length is tested first, so an empty span never reaches the token access. A number with a
  // separate sign token is two tokens and does not count.
  return span.end == span.begin + 1 && span.list->tokens[span.begin].kind == tkInteger;
}

// BEGIN, REPEAT and CASE open a level; END and UNTIL close one.
int DepthChange(const TPPAParser& p) {
  switch (p.CurrentToken().keyword) {
    case kwBegin:
    case kwRepeat:
    case kwCase:
      return 1;
    case kwEnd:
    case kwUntil:
      return -1;
    default:
      return 0;
  }
}

// Sets the flag for as long as the object lives, whatever way the run ends.
class RunningScope {
 public:
  RunningScope(bool& running, std::shared_ptr<const TokenList>& program)
      : running_(running), program_(program) {
    running_ = true;
  }
  // Runs on an exception too, so a failed run leaves the interpreter ready for another Run and
  // lets go of its token list.
  ~RunningScope() {
    running_ = false;
    program_.reset();
  }
  RunningScope(const RunningScope&) = delete;
  RunningScope& operator=(const RunningScope&) = delete;

 private:
  bool& running_;
  std::shared_ptr<const TokenList>& program_;
};

}  // namespace

void TPoorPascal::Run() {
  // Comes before any reset: a Run called from within a running script must not wipe the flags,
  // tables and caches that the outer run still uses.
  if (running_) Fail(msg::AlreadyRunning());
  stop_ = break_ = continue_ = pause_ = exit_ = false;
  statements_run_ = 0;
  blocks_run_ = 0;
  // The clock starts before the source is tokenized, so that time counts toward the limit as well.
  deadline_ = std::chrono::steady_clock::now() + time_limit_;
  depth_ = 0;
  split_cache_.clear();
  branch_cache_.clear();
  ResetTables();
  program_ = Tokenize(NormalizeSource(Source));
  // The caches hold token positions, and spans into the token list, so all of them are emptied or
  // rebuilt whenever program_ is replaced.
  resolutions_.assign(program_->tokens.size(), {});
  // One entry more than there are tokens, because an empty span may begin behind the last token:
  // with 10 tokens an empty block at the end has begin 10, which needs 11 entries.
  int_expressions_.assign(program_->tokens.size() + 1, {});
  statements_.assign(program_->tokens.size() + 1, {});
  // Only emptied here; RunKeptCase gives it its size at the first CASE.
  case_shapes_.clear();
  real_expressions_.clear();
  arguments_.assign(program_->tokens.size() + 1, {});
  split_cache_.resize(program_->tokens.size() + 1);
  branch_cache_.resize(program_->tokens.size() + 1);
  RunningScope scope(running_, program_);
  try {
    RunProgram();
  } catch (const std::bad_alloc&) {
    // The run's own values are dropped with the run; the caller goes on as for any error.
    Fail(msg::OutOfMemory());
  }
}

// Without VAR the whole text is one block of statements. With it, the declarations are read first
// and the block reaches from there to the last END in the text, which must exist.
void TPoorPascal::RunProgram() {
  const TokenSpan whole{program_.get(), 0, static_cast<std::uint32_t>(program_->tokens.size())};
  TPPAParser p(whole);
  if (!p.Accept("VAR")) {
    ExecBlock(whole);
    return;
  }
  ReadVarSection(p);
  const std::uint32_t begin = p.position();
  std::uint32_t end = begin;
  bool found_end = false;
  // Does not stop at the first END, since that may close an inner block; the last one found wins,
  // and whatever follows it is ignored.
  for (; !p.AtEnd(); p.NextToken()) {
    if (p.Is(kwEnd)) {
      end = p.position();
      found_end = true;
    }
  }
  if (!found_end) Fail(msg::NoEnd(), "Block");
  // The span keeps the opening BEGIN but not its END. SplitStatements then stays at depth 1 and
  // yields one statement, which ExecCompound runs up to the end of the span.
  ExecBlock({program_.get(), begin, end});
}

// Does nothing between runs. During a run it does not return: Fail throws through the caller, and
// RunningScope ends the run on the way out.
void TPoorPascal::Stop() {
  if (!running_) return;
  pause_ = false;
  stop_ = true;
  Fail(msg::Interrupted());
}

void TPoorPascal::CountStatement() {
  ++statements_run_;
  // A limit of 0 means none. Going over it raises no error; stop_ is set, and the loops end on it.
  if (statement_limit_ != 0 && statements_run_ > statement_limit_) stop_ = true;
  // The clock is read every few statements only: a statement costs far less than a look at it.
  if (statements_run_ % kBlocksPerLook == 0) CheckTime();
}

// With a time limit of zero or less the deadline set by Run has no meaning, so the limit is tested
// first.
bool TPoorPascal::TimeIsUp() const {
  return time_limit_.count() > 0 && std::chrono::steady_clock::now() >= deadline_;
}

void TPoorPascal::CheckTime() {
  if (TimeIsUp()) FailTimeLimit();
}

void TPoorPascal::FailTimeLimit() {
  // Whole seconds, rounded down: a limit of 2.5 seconds is reported as 2.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time_limit_).count();
  Fail(msg::TimeLimit(), std::to_string(seconds));
}

// Counts bytes, not characters. A limit of 0 means none, and a text of exactly the limit passes.
void TPoorPascal::CheckLength(std::size_t bytes) const {
  if (string_limit_ != 0 && bytes > string_limit_)
    Fail(msg::TooLong(), std::to_string(string_limit_));
}

void TPoorPascal::ExecBlock(TokenSpan block) {
  DepthGuard guard(*this);
  // A look at the clock and the host's messages costs more than a short block: every few
  // blocks is soon enough for a timer, a click or the time limit, and the first block looks.
  if (blocks_run_++ % kBlocksPerLook == 0) {
    CheckTime();
    ProcessMessages();
  }
  // Owns the split when it cannot be cached. The loop below walks a reference that may lead here,
  // so it must live until the block is done.
  std::vector<TokenSpan> scratch;
  const bool split =
      caches_enabled_ && block.list == program_.get() && split_cache_[block.begin].end == block.end;
  const std::vector<TokenSpan>& statements =
      split ? split_cache_[block.begin].statements : SplitStatements(block, scratch);
  for (const TokenSpan& statement : statements) {
    // BREAK, CONTINUE and EXIT merely raise flags, so they are looked at before every statement.
    // The block does not clear them: the enclosing loop has to see them after its body returns.
    if (Leaving()) return;
    ExecStatement(statement);
  }
}

const std::vector<TokenSpan>& TPoorPascal::SplitStatements(TokenSpan block,
                                                           std::vector<TokenSpan>& scratch) {
  const bool cached = caches_enabled_ && block.list == program_.get();
  if (cached && split_cache_[block.begin].end == block.end)
    return split_cache_[block.begin].statements;
  scratch.clear();
  TPPAParser p(block);
  int depth = 0;
  std::uint32_t start = p.position();
  for (; !p.AtEnd(); p.NextToken()) {
    depth += DepthChange(p);
    // A ';' separates statements only outside nested blocks: a := 1; begin b := 2; c := 3 end; d
    // := 4 gives three statements, the middle one being the whole compound.
    if (depth == 0 && IsSymbol(p, ';')) {
      const TokenSpan statement = p.SpanFrom(start);
      // Doubled semicolons leave empty spans, which are dropped, as ReadStatement would reject
      // them.
      if (!statement.empty()) scratch.push_back(statement);
      start = p.position() + 1;
    }
  }
  // The last statement needs no ';' behind it.
  const TokenSpan last = p.SpanFrom(start);
  if (!last.empty()) scratch.push_back(last);
  // An entry, once written, is never replaced: a block being executed holds on to it.
  if (cached && split_cache_[block.begin].end == kNoEnd) {
    split_cache_[block.begin] = {block.end, scratch};
    return split_cache_[block.begin].statements;
  }
  return scratch;
}

// Returns the tokens before the stop word or symbol and leaves p on it: for x > 0 then y := 1 the
// result is x > 0 and p stands on THEN. Nesting is not counted. If the stop is not found, the cut
// runs to the end of the span, which callers detect with AtEnd or by testing for the symbol.
TokenSpan TPoorPascal::CutUntil(TPPAParser& p, Keyword stop, Keyword or_stop, char symbol) {
  const std::uint32_t start = p.position();
  if (p.AtEnd()) return p.SpanFrom(start);
  p.NextToken();  // at least one token is always taken
  for (; !p.AtEnd(); p.NextToken()) {
    // kwNone stands for no stop word and is therefore not passed to p.Is.
    if (stop != kwNone && (p.Is(stop) || (or_stop != kwNone && p.Is(or_stop)))) break;
    if (symbol != 0 && p.IsSymbol(symbol)) break;
  }
  return p.SpanFrom(start);
}

// Returns the body without its BEGIN, REPEAT or ELSE and without the closing word, on which p is
// left for the caller to accept. A cached branch moves p to that same place, so callers cannot
// tell the two ways apart.
TokenSpan TPoorPascal::ExtractBranch(TPPAParser& p) {
  const bool cached = caches_enabled_ && p.list() == program_.get();
  const std::uint32_t start = p.position();
  if (cached && branch_cache_[start].text_end == p.span_end()) {
    const CachedBranch& branch = branch_cache_[start];
    p.Seek(branch.after);
    return {p.list(), branch.begin, branch.end};
  }
  const TokenSpan branch = ScanBranch(p);
  // Unlike the split and argument caches this entry may be overwritten by a reading with another
  // span end: branches are returned by value, so nobody holds a reference to it.
  if (cached) branch_cache_[start] = {p.span_end(), branch.begin, branch.end, p.position()};
  return branch;
}

TokenSpan TPoorPascal::ScanBranch(TPPAParser& p) {
  Keyword closing = kwNone;
  // An ELSE met here is that of a CASE, which holds several statements up to END. The ELSE of an
  // IF has already been accepted by ReadIf, so its branch is read by its own first word.
  if (p.Is(kwBegin) || p.Is(kwElse)) {
    closing = kwEnd;
  } else if (p.Is(kwRepeat)) {
    closing = kwUntil;
  }
  if (closing != kwNone) {
    p.NextToken();
    const std::uint32_t start = p.position();
    if (p.Is(kwEnd) || p.Is(kwUntil)) return p.SpanFrom(start);
    int depth = 0;
    for (; !p.AtEnd(); p.NextToken()) {
      // The closing word is tested before the depth changes. In begin if a then begin b end; c end
      // the inner END is met at depth 1 and just lowers it to 0; the outer one is met at 0 and
      // ends the branch.
      if (depth == 0 && p.Is(closing)) break;
      depth += DepthChange(p);
    }
    return p.SpanFrom(start);
  }
  const std::uint32_t start = p.position();
  int depth = 0;
  bool took_if = false;
  for (; !p.AtEnd(); p.NextToken()) {
    // A branch without BEGIN ends at a ';' or at an ELSE that belongs to an outer IF. Once an IF
    // has been passed, ELSE is taken to be its own: in if a then if b then x else y the THEN
    // branch of the first IF is if b then x else y.
    if (depth == 0 && (IsSymbol(p, ';') || (!took_if && p.Is(kwElse)))) break;
    depth += DepthChange(p);
    if (p.Is(kwIf)) took_if = true;
  }
  return p.SpanFrom(start);
}

// Cuts the list at commas outside parentheses, so 1, 3..5, Max(a, b) gives three labels. Nothing
// is evaluated; the kind and the place of the ".." are noted for MatchLabel.
std::vector<TPoorPascal::CaseLabel> TPoorPascal::SplitLabels(TokenSpan labels) const {
  std::vector<CaseLabel> split;
  TPPAParser p(labels);
  while (!p.AtEnd()) {
    const std::uint32_t start = p.position();
    CaseLabel label;
    bool range_seen = false;  // a ".." of either kind: only the first one counts
    int depth = 0;
    for (; !p.AtEnd(); p.NextToken()) {
      if (depth == 0 && IsSymbol(p, ',')) break;
      if (IsSymbol(p, '(')) ++depth;
      if (IsSymbol(p, ')')) --depth;
      if (!range_seen) {
        if (p.IsOperator(opRange)) {
          label.kind = CaseLabel::kRange;
          label.range_at = p.position();
          // The ".." may be a token of its own or sit inside the text of another token. The first
          // case can be cut by position, while the second has to be split as text.
          range_seen = true;
        } else if (p.TokenText().find("..") != std::string::npos) {
          label.kind = CaseLabel::kInText;
          range_seen = true;
        }
      }
    }
    label.text = p.SpanFrom(start);
    // Bounds may be kept only when they cannot change: a range needs an integer literal on both
    // sides, and a label split as text is read again each time.
    label.literal = label.kind == CaseLabel::kRange
                        ? IsIntegerLiteral({labels.list, label.text.begin, label.range_at}) &&
                              IsIntegerLiteral({labels.list, label.range_at + 1, label.text.end})
                        : label.kind == CaseLabel::kValue && IsIntegerLiteral(label.text);
    split.push_back(label);
    p.NextToken();  // the ','
  }
  return split;
}

bool TPoorPascal::MatchLabel(const CaseLabel& label, std::int64_t selector) {
  // Filled in by an earlier call for a literal label, which then costs two comparisons.
  if (label.evaluated) return label.low <= selector && selector <= label.high;
  std::int64_t low = 0;
  std::int64_t high = 0;
  switch (label.kind) {
    case CaseLabel::kInText: {
      // The bounds are the label's text before and after its first "..", read afresh.
      const std::string text = label.text.Text();
      const std::size_t at = text.find("..");
      TPPAParser low_text(std::string_view(text).substr(0, at));
      // Skips both dots: in 1..5 the ".." is found at 1, so the bounds are the text before 1 and
      // the text from 3 on, "1" and "5".
      TPPAParser high_text(std::string_view(text).substr(at + 2));
      low = EvalInt(low_text);
      high = EvalInt(high_text);
      break;
    }
    case CaseLabel::kRange:
      low = EvalIntText({label.text.list, label.text.begin, label.range_at});
      high = EvalIntText({label.text.list, label.range_at + 1, label.text.end});
      break;
    case CaseLabel::kValue:
      // A single value is treated as a range of one, which lets all kinds share the test at the
      // end.
      low = high = EvalIntText(label.text);
      break;
  }
  // Other labels may depend on variables or calls, so their bounds are worked out at every match.
  if (label.literal) {
    label.low = low;
    label.high = high;
    label.evaluated = true;
  }
  // Both ends belong to the range. A reversed range such as 5..1 matches nothing.
  return low <= selector && selector <= high;
}

bool TPoorPascal::MatchLabels(TokenSpan labels, std::int64_t selector) {
  // Cutting the list reads tokens only, so all of it may be cut before the first label is
  // evaluated: the labels are still evaluated in order, up to the first that matches.
  for (const CaseLabel& label : SplitLabels(labels)) {
    if (MatchLabel(label, selector)) return true;
  }
  return false;
}

// Counts the statement first, so that repeated ones run from the cache count toward the limits
// too. Assignments and IFs are run from their kept shape; other statements go through
// ReadStatement every time.
void TPoorPascal::ExecStatement(TokenSpan statement) {
  CountStatement();
  CachedStatement* slot = nullptr;
  if (caches_enabled_ && statement.list == program_.get()) {
    slot = &statements_[statement.begin];
    // A shape points at a variable's entry, so it is used only while generation_ is the one it was
    // stored under, and only for a statement with the same end.
    if (slot->generation == generation_ && slot->text_end == statement.end) {
      RunShape(slot->shape);
      return;
    }
  }
  ReadStatement(statement, slot);
}

// Keywords are identifiers to the parser, so one kind test covers names and keywords alike. A
// resolved name is acted on before the keyword is looked at; calls run at once, while an
// assignment or IF is turned into a shape first.
void TPoorPascal::ReadStatement(TokenSpan statement, CachedStatement* slot) {
  TPPAParser p(statement);
  if (p.Kind() != tkIdent) Fail(msg::SyntaxError(), p.TokenText());
  const Token& first = p.CurrentToken();
  const Resolution resolved = Resolve(p);
  if (const RoutineEntry* procedure = resolved.procedure) {
    CallProcedure(p, *procedure);
    return;
  }
  if (const RoutineEntry* function = resolved.function) {
    CallFunctionDiscarding(p, *function);
    return;
  }
  StatementShape shape;
  if (VarEntry* var = resolved.var) {
    shape = ReadAssignment(p, *var);
  } else if (first.keyword == kwIf) {
    shape = ReadIf(p);
  } else {
    // False means that nothing has been evaluated yet, so ExecOtherStatement can start the CASE
    // from its first token and raise the error that fits.
    if (first.keyword == kwCase && slot != nullptr && RunKeptCase(statement)) return;
    ExecOtherStatement(p);
    return;
  }
  // The shape is kept before it runs: a run that fails fails the same way the next time.
  if (slot != nullptr) *slot = {generation_, statement.end, shape};
  RunShape(shape);
}

void TPoorPascal::RunShape(const StatementShape& shape) {
  if (shape.kind == StatementShape::kIf) {
    RunIf(shape);
    return;
  }
  RunAssignment(shape.value, *shape.var);
}

// BREAK, CONTINUE and EXIT do no more than set their flag; ExecBlock and the loops act on it. A
// name that is neither known nor a keyword ends in the syntax error.
void TPoorPascal::ExecOtherStatement(TPPAParser& p) {
  switch (p.CurrentToken().keyword) {
    case kwBegin:
      ExecCompound(p);
      break;
    case kwBreak:
      break_ = true;
      break;
    case kwContinue:
      continue_ = true;
      break;
    case kwExit:
      exit_ = true;
      break;
    case kwFor:
      ExecFor(p);
      break;
    case kwWhile:
      ExecWhile(p);
      break;
    case kwRepeat:
      ExecRepeat(p);
      break;
    case kwCase:
      ExecCase(p);
      break;
    default:
      Fail(msg::SyntaxError(), p.TokenText());
  }
}

// Checks the target and the ":=" without evaluating anything. The shape keeps a pointer to the
// entry and takes the rest of the statement as the value.
TPoorPascal::StatementShape TPoorPascal::ReadAssignment(TPPAParser& p, VarEntry& entry) {
  // Refused before the value is evaluated, so the calls in it have no effect.
  if (entry.read_only) Fail(msg::ReadOnly(), p.TokenText());
  p.NextToken();
  if (!p.IsOperator(opAssign)) Fail(msg::SyntaxError(), p.TokenText());
  p.NextToken();
  StatementShape shape;
  shape.kind = StatementShape::kAssignment;
  shape.var = &entry;
  shape.value = p.Rest();
  return shape;
}

void TPoorPascal::RunAssignment(TokenSpan value_text, VarEntry& entry) {
  std::int32_t err_cd = 0;
  switch (entry.type) {
    case ValueType::kInteger: {
      entry.int_value = EvalIntText(value_text);
      // The variable gets its value first; for an object the host is then told, with 1 as the
      // third argument to mark a write.
      if (entry.object && IntObjParam) {
        // The handler's value parameter can be written to, as reads depend on it. Passing a copy
        // keeps such a change out of the entry.
        std::int64_t value = entry.int_value;
        IntObjParam(entry.name, entry.object_index, 1, err_cd, value);
      }
      break;
    }
    case ValueType::kReal: {
      entry.real_value = EvalRealText(value_text);
      if (entry.object && RealObjParam) {
        double value = entry.real_value;
        RealObjParam(entry.name, entry.object_index, 1, err_cd, value);
      }
      break;
    }
    case ValueType::kString: {
      entry.text_value = StoredText(EvalStrText(value_text));
      // Measures the text as StoredText returned it, before the host hears of the new value.
      CheckLength(entry.text_value.size());
      if (entry.object && StrObjParam) {
        std::string value = entry.text_value;
        StrObjParam(entry.name, entry.object_index, 1, err_cd, value);
      }
      break;
    }
  }
}

void TPoorPascal::ExecCompound(TPPAParser& p) {
  const TokenSpan body = ExtractBranch(p);
  ExecBlock(body);
  // The END may be absent: RunProgram cuts off the last one, so the main BEGIN block ends with its
  // span.
  p.Accept(kwEnd);
  AcceptSymbol(p, ';');
}

// Takes if x > 0 then a := 1 else a := 2 apart into the condition x > 0 and the branches a := 1
// and a := 2, running none of them.
TPoorPascal::StatementShape TPoorPascal::ReadIf(TPPAParser& p) {
  StatementShape shape;
  shape.kind = StatementShape::kIf;
  p.NextToken();
  shape.value = CutUntil(p, kwThen);
  p.Accept(kwThen);
  // Reached when THEN is missing, because the cut then ran to the end, and also when nothing
  // follows THEN.
  if (p.AtEnd()) Fail(msg::SyntaxError(), "if");
  shape.then_branch = ExtractBranch(p);
  // There is an END here when the branch was a BEGIN block. It has to be passed before an ELSE can
  // be seen.
  p.Accept(kwEnd);
  // Finding the ELSE branch reads the text only, so it may come before the THEN branch runs.
  if (p.Accept(kwElse)) {
    shape.has_else = true;
    shape.else_branch = ExtractBranch(p);
  }
  return shape;
}

void TPoorPascal::RunIf(const StatementShape& shape) {
  const std::int64_t value = EvalIntText(shape.value);
  // Any value but 0 is true; a string comparison, for one, yields -1.
  if (value != 0) {
    ExecBlock(shape.then_branch);
  } else if (shape.has_else) {
    ExecBlock(shape.else_branch);
  }
}

void TPoorPascal::ExecFor(TPPAParser& p) {
  p.NextToken();
  VarEntry* var = Resolve(p).var;
  if (var == nullptr || var->type != ValueType::kInteger || var->read_only)
    Fail(msg::SyntaxError(), "for");
  const TokenSpan initial = CutUntil(p, kwTo, kwDownto);
  bool has_assign = false;
  // The part before TO or DOWNTO is run as a block of its own, so it is first checked to contain
  // an assignment.
  for (std::uint32_t i = initial.begin; i < initial.end; ++i) {
    const Token& token = initial.list->tokens[i];
    has_assign = has_assign || token.text.find(":=") != std::string::npos;
  }
  if (!has_assign || p.AtEnd()) Fail(msg::SyntaxError(), "for");
  const bool upward = p.Is(kwTo);
  p.NextToken();
  ExecBlock(initial);
  // Both bounds are reduced to their low 32 bits, read as signed: 4294967297 becomes 1.
  const auto start = static_cast<std::int32_t>(static_cast<std::uint32_t>(var->int_value));
  const TokenSpan end_text = CutUntil(p, kwDo);
  if (p.AtEnd()) Fail(msg::SyntaxError(), "for");
  p.NextToken();
  // Evaluated once, after the start value is assigned and before the first pass, so the body
  // cannot move the end.
  const auto end = static_cast<std::int32_t>(static_cast<std::uint32_t>(EvalIntText(end_text)));
  const TokenSpan body = ExtractBranch(p);
  if (upward ? end >= start : end <= start) {
    std::int64_t i = start;
    // For 3 to 5 this is 5 - 3 + 1 = 3 passes, and the same for 5 downto 3. Widening to 64 bits
    // first keeps the difference of two 32-bit bounds from overflowing.
    std::int64_t count = upward ? std::int64_t{end} - start + 1 : std::int64_t{start} - end + 1;
    for (; count > 0; --count) {
      if (stop_) break;
      // Written anew from i for each pass, so a body that changes the variable affects neither the
      // number of passes nor the next value. After a full loop the variable keeps the last value
      // used, not one beyond it.
      var->int_value = i;
      continue_ = false;
      ExecBlock(body);
      if (exit_ || break_) break;
      i += upward ? 1 : -1;
    }
  }
  // These two flags belong to the innermost loop; left set, they would end the loop around it as
  // well. exit_ and stop_ stay set so that the outer loops end too.
  break_ = false;
  continue_ = false;
}

void TPoorPascal::ExecWhile(TPPAParser& p) {
  p.NextToken();
  const TokenSpan condition = CutUntil(p, kwDo);
  if (p.AtEnd()) Fail(msg::SyntaxError(), "while");
  p.NextToken();
  const TokenSpan body = ExtractBranch(p);
  for (;;) {
    if (stop_) break;
    // Evaluated before each pass, also after a CONTINUE, so the body may run zero times.
    if (EvalIntText(condition) == 0) break;
    continue_ = false;
    // Going through ExecBlock even for an empty body keeps the clock and the host's messages
    // attended to in a loop such as while 1 do.
    ExecBlock(body);
    if (exit_ || break_) break;
  }
  break_ = false;
  continue_ = false;
}

void TPoorPascal::ExecRepeat(TPPAParser& p) {
  const TokenSpan body = ExtractBranch(p);
  p.Accept(kwUntil);
  // The condition runs to a ';' or to the end of the statement, as UNTIL has no closing word.
  const TokenSpan condition = CutUntil(p, kwNone, kwNone, ';');
  p.NextToken();
  // Starts as false so that the body runs before the condition is first evaluated. BREAK and EXIT
  // leave without evaluating it.
  std::int64_t result = 0;
  while (!stop_ && result == 0) {
    continue_ = false;
    ExecBlock(body);
    if (exit_ || break_) break;
    result = EvalIntText(condition);
  }
  break_ = false;
  continue_ = false;
}

// Reads a CASE once and keeps its arms for later runs. No generation_ check is needed, as the
// shape holds token spans and literal bounds but no variable entries.
bool TPoorPascal::RunKeptCase(TokenSpan statement) {
  // Sized once per run. It must not grow later, because kept refers into it while the arms run,
  // and these may contain a CASE of their own.
  if (case_shapes_.empty()) case_shapes_.resize(program_->tokens.size() + 1);
  CachedCase& kept = case_shapes_[statement.begin];
  if (kept.text_end != statement.end) {
    TPPAParser p(statement);
    CaseShape shape;
    if (!ReadCase(p, shape)) return false;
    kept = {statement.end, std::move(shape)};
  }
  RunCase(kept.shape);
  return true;
}

// Cuts the statement as ExecCase does but evaluates nothing, and returns false for a missing OF,
// ':' or END instead of raising an error.
bool TPoorPascal::ReadCase(TPPAParser& p, CaseShape& shape) {
  p.NextToken();
  shape.selector = CutUntil(p, kwOf);
  if (p.AtEnd()) return false;
  p.NextToken();
  do {
    const TokenSpan labels = CutUntil(p, kwNone, kwNone, ':');
    if (!IsSymbol(p, ':')) return false;
    p.NextToken();
    const TokenSpan body = ExtractBranch(p);
    shape.arms.push_back({SplitLabels(labels), body});
    // END is there after an arm written as a BEGIN block, and the ';' after either form. Past
    // both, p stands on the next label, on ELSE or on the END of the CASE.
    p.Accept(kwEnd);
    AcceptSymbol(p, ';');
    if (p.Is(kwElse)) break;
  } while (!p.Is(kwEnd) && !p.AtEnd());
  if (p.Is(kwElse)) {
    shape.has_else = true;
    shape.else_part = ExtractBranch(p);
  }
  return p.Is(kwEnd);
}

// With selector 2, the arms 1..3 and 2 both run, and an ELSE does not. The selector is evaluated
// once, before any arm.
void TPoorPascal::RunCase(const CaseShape& shape) {
  const std::int64_t selector = EvalIntText(shape.selector);
  bool matched = false;
  // Every arm whose labels match runs, in order; the labels of each are evaluated however the
  // arms before it ended.
  for (const CaseArm& arm : shape.arms) {
    for (const CaseLabel& label : arm.labels) {
      if (!MatchLabel(label, selector)) continue;
      ExecBlock(arm.body);
      matched = true;
      // One matching label is enough, so the arm runs once and its remaining labels are not
      // evaluated.
      break;
    }
  }
  if (shape.has_else && !matched) ExecBlock(shape.else_part);
}

// Reads and runs the arms in turn, for a CASE that is not kept. An arm that matches has therefore
// already run when a later one turns out to be malformed.
void TPoorPascal::ExecCase(TPPAParser& p) {
  bool matched = false;
  p.NextToken();
  const TokenSpan selector_text = CutUntil(p, kwOf);
  if (p.AtEnd()) Fail(msg::NoOf(), "case");
  p.NextToken();
  const std::int64_t selector = EvalIntText(selector_text);
  do {
    const TokenSpan labels = CutUntil(p, kwNone, kwNone, ':');
    if (!IsSymbol(p, ':')) Fail(msg::BadExpression(), "case");
    p.NextToken();
    const TokenSpan arm = ExtractBranch(p);
    if (MatchLabels(labels, selector)) {
      ExecBlock(arm);
      matched = true;
    }
    p.Accept(kwEnd);
    AcceptSymbol(p, ';');
    if (p.Is(kwElse)) break;
  } while (!p.Is(kwEnd) && !p.AtEnd());
  if (p.Is(kwElse)) {
    // Cut even when an arm has matched, since p must get past it to find the closing END.
    const TokenSpan else_part = ExtractBranch(p);
    if (!matched) ExecBlock(else_part);
  }
  if (!p.Accept(kwEnd)) Fail(msg::NoEnd(), "case");
  AcceptSymbol(p, ';');
}

}  // namespace tovi::script
