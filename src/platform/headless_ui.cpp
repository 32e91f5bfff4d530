/*
 * Stands in for the dialog boxes when nobody is there to click: each call is written to the log as
 * tagged lines and answered from its own arguments. Boxes and questions pass through WriteBlock,
 * which splits their text into lines, while answers and progress go to the log as one line. Ask
 * settles the answer first and then logs title, text and answer, so the log reads in the order a
 * person would have seen them.
 */
#include "platform/headless_ui.h"

#include <algorithm>

#include "text/sjis.h"

namespace tovi {

std::string_view ChoiceName(Choice choice) {
  switch (choice) {
    case Choice::kOk:
      return "OK";
    case Choice::kCancel:
      return "Cancel";
    case Choice::kYes:
      return "Yes";
    case Choice::kNo:
      return "No";
    case Choice::kAbort:
      return "Abort";
    case Choice::kRetry:
      return "Retry";
    case Choice::kIgnore:
      return "Ignore";
  }
  return "?";
}

void HeadlessUi::WriteBlock(std::string_view tag, std::string_view text, LogLevel level) {
  // A box's text may hold line breaks; each becomes its own log line under the same tag.
  std::vector<std::string> lines = SplitLines(text);
  // When the split yields no line, one empty line is added so that the tag still reaches the log.
  if (lines.empty()) lines.emplace_back();
  for (const auto& line : lines) log_.Write(level, std::string(tag) + " " + line);
}

void HeadlessUi::ShowError(std::string_view text) { WriteBlock("[alert]", text, LogLevel::kError); }

void HeadlessUi::ShowMessage(std::string_view text) { WriteBlock("[message]", text); }

Choice HeadlessUi::Ask(const Question& question) {
  Choice answer = question.headless_answer;
  if (affirmative_) {
    // kOk is tried before kYes. A question that offers neither, such as Retry/Cancel, keeps its
    // headless_answer even with the override on.
    for (Choice yes : {Choice::kOk, Choice::kYes}) {
      if (std::find(question.choices.begin(), question.choices.end(), yes) !=
          question.choices.end()) {
        answer = yes;
        break;
      }
    }
  }
  if (!question.title.empty()) WriteBlock("[question]", question.title);
  WriteBlock("[question]", question.text);
  log_.WriteLine(std::string("[answer] ") + std::string(ChoiceName(answer)));
  return answer;
}

std::string HeadlessUi::InputBox(std::string_view caption, std::string_view prompt,
                                 std::string_view default_text) {
  WriteBlock("[input]", std::string(caption) + ": " + std::string(prompt));
  // The override plays no part here: the default text is the answer, even when it is empty.
  log_.WriteLine(std::string("[answer] ") + std::string(default_text));
  return std::string(default_text);
}

void HeadlessUi::ShowProgress(std::string_view text, int position, int maximum) {
  log_.WriteLine("[progress] " + std::string(text) + " " + std::to_string(position) + "/" +
                 std::to_string(maximum));
}

}  // namespace tovi
