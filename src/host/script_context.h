#pragma once
// ScriptContext: the host-side state that the script library reads and writes around a run.
// The per-item switches (menu command and option, disabled filters, the mail filter and detail
// flags) are the current item's (CurrentItem::switches); everything else a run needs is here.
// Runners prepare it before Run and read it afterwards; what no runner resets carries over.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tovi {

// What the script workshop offers as test inputs in place of the relay's values.
struct WorkshopInputs {
  std::string sender_address;  // MailAddress
  std::string sender_name;     // PersonName
  std::string subject;         // MailSubject
  std::string url;             // WebURL
  std::string title;           // WebTitle
  std::string menu;            // the debug menu input: command word, a space, the option
  std::string option_text;     // the text of the option selector (KPXOption)
  std::vector<std::string> option_items;  // refilled by SetKPXOption
};

enum ScheduleKind : std::int32_t { kNoSchedule = 0, kDiInterval = 1, kDiClock = 2 };

struct ScriptContext {
  static constexpr int kMenuArgs = 11;
  std::array<std::string, kMenuArgs> menu_args;  // 0: the whole menu option; 1..10 its words
  int menu_arg_count = 0;

  std::string script_option;  // KPXOption
  std::string title;          // Title
  std::string memo;           // Memo
  std::string category;       // Category
  std::int32_t schedule_kind = kNoSchedule;
  std::int32_t schedule_time = 0;  // hours * 100 + minutes
  std::int32_t schedule_days = 0;  // day-of-week bits, 0: every day

  bool diff_on_navigate = true;
  std::int32_t search_cursor = -1;  // the line last found by LineSearch/NextSearch, -1: none

  bool workshop_run = false;
  bool registration_run = false;
  bool trial_mode = false;
  bool navigation_suppressed = false;
  // A workshop run started with "ウェブを読込まずに実行/F10": Navigate does nothing.
  bool workshop_without_web = false;

  // Results a workshop run reports: a "[KPXエラー]" line was written (the run is marked failed),
  // and ErrorProc saw an error.
  bool workshop_failed = false;
  bool error_reported = false;

  // The running-time text a script assigned to GetRunningTimeStr; the view shows it until the
  // next minute updates the time (which empties it).
  std::string shown_running_time;

  WorkshopInputs workshop;
};

// The command word and the option of a menu call: the text up to the first half-width or
// full-width space, and the text after it (not trimmed).
struct MenuCall {
  std::string command;
  std::string option;
};
MenuCall SplitMenuCall(const std::string& text);

// Rebuilds the menu arguments from the menu option (run at the start of every run).
void BuildMenuArguments(ScriptContext& context, const std::string& menu_option);

// The items of an option list "A,B,C" (empty items count).
std::vector<std::string> OptionItems(const std::string& option_list);

}  // namespace tovi
