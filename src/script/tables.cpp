// The three name tables: host declarations, prototypes, the VAR section and the reset that
// starts every run.

#include <algorithm>

#include "script/conversions.h"
#include "script/messages.h"
#include "script/poor_pascal.h"
#include "text/sjis.h"

namespace tovi::script {

namespace {

// Only looks at the current token; stepping past it is left to the caller, which can still quote
// the token in its error.
bool ReadType(const TPPAParser& p, ValueType& type) {
  if (p.Is("INTEGER")) {
    type = ValueType::kInteger;
  } else if (p.Is("REAL")) {
    type = ValueType::kReal;
  } else if (p.Is("STRING")) {
    type = ValueType::kString;
  } else {
    return false;
  }
  return true;
}

// Removes the leading keyword and the blanks after it; false when the text does not start
// with it.
bool TakeKeyword(std::string& text, std::string_view word) {
  // A text shorter than the word simply fails to match. The callers' words end in a blank, which
  // keeps "FUNCTIONAL" from passing for "FUNCTION ".
  if (text.compare(0, word.size(), word) != 0) return false;
  std::size_t i = word.size();
  while (i < text.size() && text[i] == ' ') ++i;
  text.erase(0, i);
  return true;
}

// Reads "Name { , Name } : Type" and steps past the type; `check` refuses a name by raising
// its error.
template <typename Check>
std::vector<std::string> ReadNameGroup(TPPAParser& p, ValueType& type, Check check) {
  std::vector<std::string> names;
  for (;;) {
    if (p.Kind() != tkIdent) Fail(msg::SyntaxError(), p.TokenText());
    // Runs before the name is added, so `names` holds only the earlier names of this group and a
    // name is not compared with itself.
    check(p, names);
    names.push_back(p.TokenText());
    p.NextToken();
    if (!p.Accept(",")) break;
  }
  if (!p.Accept(":")) Fail(msg::SyntaxError(), p.TokenText());
  if (!ReadType(p, type)) Fail(msg::SyntaxError(), p.TokenText());
  p.NextToken();
  return names;
}

}  // namespace

void TPoorPascal::AddVar(VarEntry entry) {
  // The key is upper case, so "Count" and "COUNT" collide, while the entry keeps its declarer's
  // spelling. The test comes first because emplace would silently keep the old entry.
  const std::string key = SjisToUpper(entry.name);
  if (variables_.count(key) > 0) Fail(msg::DuplicateVar(), entry.name);
  variables_.emplace(key, std::move(entry));
  TablesChanged();
}

namespace {

VarEntry HostEntry(const std::string& name, bool read_only, ValueType type, bool object,
                   std::int32_t index) {
  VarEntry entry;
  entry.name = name;
  // This flag is what makes ResetTables keep the entry, with whatever value it holds by then.
  entry.host_declared = true;
  entry.read_only = read_only;
  entry.object = object;
  entry.type = type;
  entry.object_index = index;
  return entry;
}

}  // namespace

void TPoorPascal::AddIntVar(const std::string& name, bool read_only, std::int64_t value) {
  VarEntry entry = HostEntry(name, read_only, ValueType::kInteger, false, 0);
  entry.int_value = value;
  AddVar(std::move(entry));
}

void TPoorPascal::AddIntObj(const std::string& name, bool read_only, std::int64_t value,
                            std::int32_t index) {
  VarEntry entry = HostEntry(name, read_only, ValueType::kInteger, true, index);
  entry.int_value = value;
  AddVar(std::move(entry));
}

void TPoorPascal::AddStrVar(const std::string& name, const std::string& value, bool read_only) {
  VarEntry entry = HostEntry(name, read_only, ValueType::kString, false, 0);
  entry.text_value = StoredText(value);
  AddVar(std::move(entry));
}

void TPoorPascal::AddStrObj(const std::string& name, const std::string& value, bool read_only,
                            std::int32_t index) {
  VarEntry entry = HostEntry(name, read_only, ValueType::kString, true, index);
  entry.text_value = StoredText(value);
  AddVar(std::move(entry));
}

const VarEntry* TPoorPascal::FindVar(std::string_view name) const {
  const auto it = variables_.find(SjisToUpper(name));
  return it == variables_.end() ? nullptr : &it->second;
}
std::vector<std::string> TPoorPascal::HostNames() const {
  std::vector<std::string> names;
  for (const auto& [key, entry] : variables_) {
    if (entry.host_declared) names.push_back(entry.name);
  }
  // Byte order of the names as written, not of the upper-case keys: "Zeta" comes before "alpha".
  std::sort(names.begin(), names.end());
  return names;
}

const RoutineEntry* TPoorPascal::FindProcedure(std::string_view name) const {
  // Built-in routines are entered at first need, so a lookup made before any declaration finds
  // them too.
  EnterBuiltInRoutinesOnce();
  const auto it = procedures_.find(SjisToUpper(name));
  return it == procedures_.end() ? nullptr : &it->second;
}
const RoutineEntry* TPoorPascal::FindFunction(std::string_view name) const {
  EnterBuiltInRoutinesOnce();
  const auto it = functions_.find(SjisToUpper(name));
  return it == functions_.end() ? nullptr : &it->second;
}

// Looks the name up in all three tables and leaves the choice between the hits to the caller; a
// token that is no identifier gives an empty result.
TPoorPascal::Resolution TPoorPascal::Resolve(const TPPAParser& p) {
  const Token& name = p.CurrentToken();
  if (name.kind != tkIdent) return {};
  EnterBuiltInRoutinesOnce();
  // A position identifies a token only within one list, so only a parser walking program_ itself
  // may use the cache. The null test matters when both sides of the comparison are null.
  const bool cached = caches_enabled_ && p.list() == program_.get() && program_ != nullptr;
  // A slot filled under another generation_ is ignored and overwritten below, so the slots need no
  // clearing when a table changes.
  if (cached && resolutions_[p.position()].first == generation_)
    return resolutions_[p.position()].second;
  Resolution resolution;
  if (auto it = variables_.find(name.upper); it != variables_.end()) resolution.var = &it->second;
  if (auto it = procedures_.find(name.upper); it != procedures_.end())
    resolution.procedure = &it->second;
  if (auto it = functions_.find(name.upper); it != functions_.end())
    resolution.function = &it->second;
  if (cached) resolutions_[p.position()] = {generation_, resolution};
  return resolution;
}

// Parses one prototype: "function Add(A, B: Integer): Integer; index 7;" becomes the functions_
// entry ADD with integer parameters A and B and index 7. The whole text is upper-cased first, so
// token texts can serve as table keys as they are.
void TPoorPascal::EnterRoutine(const std::string& declaration, const BuiltInRoutine* built_in) {
  EnterBuiltInRoutinesOnce();
  std::string text = SjisToUpper(TrimBlanks(declaration));
  bool is_function = false;
  if (TakeKeyword(text, "FUNCTION ")) {
    is_function = true;
  } else if (!TakeKeyword(text, "PROCEDURE ")) {
    Fail(msg::BadDeclaration());
  }
  // Only the closing ';' is removed; the one before INDEX stays and is read further down.
  if (text.empty() || text.back() != ';') Fail(msg::BadDeclaration());
  text.pop_back();
  while (!text.empty() && text.back() == ' ') text.pop_back();

  TPPAParser p(text);
  if (p.Kind() != tkIdent) Fail(msg::BadDeclaration());
  RoutineEntry routine;
  routine.name = p.TokenText();
  routine.built_in = built_in;
  p.NextToken();
  // Both tables are searched, so one name cannot stand for a procedure and a function.
  if (procedures_.count(routine.name) > 0 || functions_.count(routine.name) > 0)
    Fail(msg::DuplicateRoutine(), routine.name);

  if (p.Is("(")) {
    if (text.find(')') == std::string::npos) Fail(msg::BadDeclaration());
    p.NextToken();
    while (!p.AtEnd() && !p.Is(")")) {
      ValueType type{};
      std::vector<std::string> names =
          ReadNameGroup(p, type, [&](const TPPAParser& at, const std::vector<std::string>& group) {
            // Two searches are needed because a group's names join routine.parameters only after
            // its type is read: the first catches "A: REAL; A: REAL", the second "A, A: REAL".
            for (const auto& [existing, arg] : routine.parameters) {
              if (existing == at.TokenText()) Fail(msg::DuplicateParam(), at.TokenText());
            }
            for (const std::string& existing : group) {
              if (existing == at.TokenText()) Fail(msg::DuplicateParam(), at.TokenText());
            }
          });
      if (!p.Is(";") && !p.Is(")")) Fail(msg::SyntaxError(), p.TokenText());
      p.Accept(";");
      for (std::string& name : names) {
        ArgEntry arg;
        arg.type = type;
        routine.parameters.emplace_back(std::move(name), std::move(arg));
      }
    }
    p.Accept(")");
  }
  if (is_function) {
    if (!p.Accept(":") || !ReadType(p, routine.return_type)) Fail(msg::BadDeclaration());
    p.NextToken();
  }
  // The index clause is optional; without it the index stays 0.
  if (p.Accept(";") && p.Accept("INDEX") && p.Kind() == tkInteger)
    routine.index = static_cast<std::int32_t>(IntegerLiteralValue(p.TokenText()));
  RoutineTable& table = is_function ? functions_ : procedures_;
  const std::string key = routine.name;
  table.emplace(key, std::move(routine));
  TablesChanged();
}

void TPoorPascal::ResetTables() {
  EnterBuiltInRoutinesOnce();
  // Host routines go too, as the prototypes are declared again below; only built-ins and host
  // variables stay.
  std::erase_if(variables_, [](const auto& item) { return !item.second.host_declared; });
  std::erase_if(procedures_, [](const auto& item) { return !item.second.built_in; });
  std::erase_if(functions_, [](const auto& item) { return !item.second.built_in; });
  // Needed even with no prototypes to declare: the erased entries must not be reached through
  // lookups that Resolve remembered.
  TablesChanged();
  for (const std::string& line : DeclarePrototype) {
    const std::string_view trimmed = TrimBlanks(line);
    if (!trimmed.empty()) DeclareRoutine(std::string(trimmed));
  }
}

void TPoorPascal::ReadVarSection(TPPAParser& p) {
  do {
    ValueType type{};
    const std::vector<std::string> names =
        ReadNameGroup(p, type, [this](const TPPAParser& at, const std::vector<std::string>&) {
          // Refuses names of host variables and of earlier groups, which are already in the table:
          // "a: REAL; A: REAL;" raises the error at the second name.
          if (variables_.count(at.TokenUpper()) > 0) Fail(msg::DuplicateVar(), at.TokenText());
        });
    if (!p.Accept(";")) Fail(msg::SyntaxError(), p.TokenText());
    for (const std::string& name : names) {
      // A name written twice in one list keeps its first entry.
      VarEntry entry;
      entry.name = name;
      entry.type = type;
      variables_.emplace(SjisToUpper(name), std::move(entry));
      TablesChanged();
    }
  } while (!p.AtEnd() && !p.Is("BEGIN"));
}

}  // namespace tovi::script
