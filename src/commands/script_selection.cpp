/*
 * Runs scripts on one interpreter and one shared Document. RunMailScripts applies the enabled rows
 * to a text in turn, each script seeing what the one before it left, while Describe runs a single
 * script for its declarations. Both go through RunScript, which lets script errors pass: the first
 * ends its loop on one, the second turns it into a failed result. Results are left in the shared
 * context, current item and Document, so they must be read before another run starts.
 */
#include "commands/script_selection.h"

#include "host/script_host.h"
#include "model/document.h"
#include "platform/files.h"
#include "script/messages.h"
#include "script/poor_pascal.h"
#include "text/lenient_number.h"
#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi {
namespace {

// Counted in bytes, as AppliedName compares it with name.size(): 16 bytes hold eight double-byte
// characters.
constexpr int kDefaultNameLimit = 16;

// A host-library failure outside the workshop carries no message of its own.
std::string ErrorText(const std::string& message) {
  return message.empty() ? Sjis("(メッセージなし)") : message;
}

}  // namespace

// parts_ is declared before registry_ and so initialised first; swapping the two members would
// hand registry_ a reference read from an unset parts_.
ScriptSelection::ScriptSelection(ScriptSelectionParts parts)
    : parts_(std::move(parts)), registry_(parts_.settings) {}

void ScriptSelection::RunScript(const std::vector<std::string>& lines) {
  parts_.host.PrepareRun();
  parts_.interpreter.Source = lines;
  parts_.interpreter.Run();
}

bool ScriptSelection::running() const { return parts_.interpreter.IsRunning(); }

void ScriptSelection::ClearDocument() { parts_.document.Clear(); }

std::string ScriptSelection::DocumentText() const { return parts_.document.Text(); }

std::optional<std::vector<std::string>> ScriptSelection::LoadRegistered(const std::string& name) {
  const auto content = ReadWholeFile(parts_.script_dir / ScriptFileName(name));
  if (!content) {
    parts_.monitor.AddText(Sjis("スクリプトファイルを読み込めません: ") + ScriptFileName(name),
                           false, NaviColour::kErr);
    return std::nullopt;
  }
  return SplitLines(*content);
}

std::string ScriptSelection::AppliedName(const std::string& name) const {
  if (!parts_.settings.GetBool("スクリプト名の表示文字数を制限する")) return name;
  const int limit =
      ParseIntOr(parts_.settings.GetText("カクリプト名記入時の文字数制限"), kDefaultNameLimit);
  // A negative limit leaves the name whole; without this test the cast would turn it into a huge
  // size.
  if (limit < 0 || name.size() <= static_cast<std::size_t>(limit)) return name;
  return SjisSafeCut(name, static_cast<std::size_t>(limit));
}

std::string ScriptSelection::RunMailScripts(std::string_view text,
                                            std::vector<std::string>& applied,
                                            std::vector<std::string>* ran) {
  Document& document = parts_.document;
  document.SetText(text);
  // Entries() returns a copy, so a change to the list during a run does not disturb this loop.
  for (const ScriptEntry& entry : registry_.Entries()) {
    parts_.context.script_option = entry.option;
    if (entry.name.empty()) break;
    if (!entry.enabled || entry.start_condition != Sjis("通常")) continue;
    const std::string before = document.Text();
    const auto lines = LoadRegistered(entry.name);
    // An unreadable file skips this row alone, unlike a script error, and keeps its name out of
    // `ran`.
    if (!lines) continue;
    // Noted before the run, so a script that fails is in `ran` but never in `applied`.
    if (ran) ran->push_back(entry.name);
    try {
      RunScript(*lines);
    } catch (const script::ScriptError& error) {
      document.SetText(before);
      parts_.monitor.AddText(Sjis("スクリプト") + entry.name +
                                 Sjis("でエラーが発生しました。この文章には以降のスクリプトを適用"
                                      "しません: ") +
                                 ErrorText(error.what()),
                             false, NaviColour::kErr);
      break;
    }
    // Compares the text before and after, so a script that rewrites the Document with identical
    // text does not count as applied.
    if (document.Text() == before) continue;
    parts_.monitor.AddRow("KPX", entry.name + Sjis("実行"));
    applied.push_back(AppliedName(entry.name));
  }
  return document.Text();
}

StartScriptCheck::Outcome ScriptSelection::RunAtStart() {
  MailMessage& mail = parts_.current.mail;
  // Cleared first so that a forced_address found after the run was set by these scripts and is not
  // left over from an earlier mail.
  mail.sender_address.clear();
  mail.sender_name.clear();
  mail.forced_address.clear();
  parts_.current.web_url.clear();
  parts_.current.web_title.clear();
  parts_.current.switches.menu_command.clear();
  Outcome outcome;
  std::vector<std::string> applied;
  RunMailScripts(" ", applied, &outcome.script_names);
  outcome.unconditional_address = mail.forced_address;
  return outcome;
}

DescriptionResult ScriptSelection::Describe(const std::vector<std::string>& lines,
                                            DescriptionRun run) {
  // A script waiting for the network lets the window's clicks through; a self-describing run
  // started from one must leave alone the context that script runs on.
  if (running()) return {.ok = false, .error = script::msg::AlreadyRunning(), .declared = {}};
  ScriptContext& context = parts_.context;
  // A save keeps the current script option; the other two runs start with it empty, so a value
  // found afterwards comes from the script.
  if (run != DescriptionRun::kSave) context.script_option.clear();
  if (run == DescriptionRun::kRegistration) {
    parts_.document.Clear();
    parts_.current.switches.menu_command.clear();
    context.category.clear();
    context.schedule_time = 0;
    context.schedule_days = 0;
    context.registration_run = true;
  }
  context.navigation_suppressed = true;
  DescriptionResult result;
  try {
    RunScript(lines);
    // A run stopped midway declared only part of what it would have.
    result.ok = !parts_.interpreter.stopped();
    if (!result.ok) result.error = Sjis("実行を中断しました");
  } catch (const script::ScriptError& error) {
    result.error = ErrorText(error.what());
  }
  context.registration_run = false;
  context.navigation_suppressed = false;
  // Filled in after a failure or a stop as well, so callers must check `ok` before relying on the
  // declarations.
  result.declared = ScriptDeclarations{context.schedule_kind, context.schedule_time,
                                       context.schedule_days, parts_.current.switches.menu_command,
                                       context.script_option, context.title,
                                       context.memo,          context.category};
  return result;
}

}  // namespace tovi
