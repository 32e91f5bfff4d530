#pragma once
// What the core asks of the person in front of the program: message boxes, questions and text
// input. The desktop shows dialogs; the headless form logs each one and takes the answer that
// the caller documents for running without a window. Texts are Shift_JIS.

#include <string>
#include <string_view>
#include <vector>

namespace tovi {

enum class Choice { kOk, kCancel, kYes, kNo, kAbort, kRetry, kIgnore };

struct Question {
  std::string title;
  std::string text;
  std::vector<Choice> choices;  // the buttons, in order
  // The answer taken without a window. Every call site states why this answer is the safe one.
  Choice headless_answer;
};

class Ui {
 public:
  virtual ~Ui() = default;

  // A modal error box with one OK button; returns when it is closed.
  virtual void ShowError(std::string_view text) = 0;
  // A modal notice with one OK button.
  virtual void ShowMessage(std::string_view text) = 0;
  virtual Choice Ask(const Question& question) = 0;
  // A one-line text input; returns the entered text, or `default_text` when cancelled.
  virtual std::string InputBox(std::string_view caption, std::string_view prompt,
                               std::string_view default_text) = 0;

  // A progress window with a text and a bar from 0 to `maximum`: the first call opens it, later
  // ones move the bar, CloseProgress closes it. It has no working cancel button: the work it
  // shows cannot be interrupted.
  virtual void ShowProgress(std::string_view text, int position, int maximum) {}
  virtual void CloseProgress() {}
};

}  // namespace tovi
