/*
 * Finds where a script fails by running ever longer prefixes of it until one throws. TrialMode
 * keeps three context flags set during the search and puts them back on return or throw.
 * LocateScriptError remembers the last line whose prefix ran; that line and the failing one bound
 * the range it reports before the error goes on to the caller.
 */
#include "host/error_locator.h"

#include "text/sjis.h"
#include "text/sjis_literal.h"

namespace tovi {

namespace {

// Trial mode for as long as the locator runs, however it ends.
class TrialMode {
 public:
  explicit TrialMode(ScriptContext& context) : context_(context), saved_(context) {
    context_.trial_mode = true;
    context_.workshop_run = true;
    context_.navigation_suppressed = true;
  }
  // Only these three flags are put back, although saved_ copies the whole context; other changes
  // the trial runs make to it stay.
  ~TrialMode() {
    context_.trial_mode = saved_.trial_mode;
    context_.workshop_run = saved_.workshop_run;
    context_.navigation_suppressed = saved_.navigation_suppressed;
  }
  TrialMode(const TrialMode&) = delete;
  TrialMode& operator=(const TrialMode&) = delete;

 private:
  ScriptContext& context_;
  const ScriptContext saved_;
};

bool ContainsUpper(const std::vector<std::string>& source, std::string_view word) {
  for (const std::string& line : source) {
    if (SjisFind(SjisToUpper(line), word) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

void LocateScriptError(script::TPoorPascal& interpreter, ScriptHost& host, ScriptContext& context,
                       Document& document, const std::string& mail_text,
                       const std::vector<std::string>& lines, DebugOutput& debug, ErrorMarks& marks,
                       const std::function<bool()>& stopped) {
  TrialMode trial(context);
  marks = {};
  int last_good = -1;  // 0-based
  for (std::size_t n = 0; n < lines.size(); ++n) {
    if (SjisFind(lines[n], ";") == std::string::npos) continue;
    std::vector<std::string> source(lines.begin(), lines.begin() + static_cast<long>(n) + 1);
    // A prefix can stop short of the script's body or its end, so a missing begin or end; is added
    // after the cut.
    if (!ContainsUpper(source, "BEGIN")) source.push_back("begin");
    if (!ContainsUpper(source, "END;")) source.push_back("end;");
    interpreter.Source = source;
    document.SetText(mail_text);
    host.PrepareRun();
    try {
      interpreter.Run();
      // A stopped prefix ends the search: the longer ones would run into the same place.
      if (stopped && stopped()) return;
      last_good = static_cast<int>(n);
    } catch (const script::ScriptError&) {
      const int first = last_good + 2;  // 1-based line after the last good one
      const int line = static_cast<int>(n) + 1;
      if (first == line) {
        debug.Add(std::to_string(line) + Sjis("行でエラー"));
      } else {
        debug.Add(std::to_string(first) + Sjis("～") + std::to_string(line) +
                  Sjis("行の範囲でエラー"));
      }
      debug.Add(Sjis("→ ") + lines[n]);
      marks = {true, first, line};
      throw;
    }
  }
}

}  // namespace tovi
