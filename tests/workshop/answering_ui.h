#pragma once
// A Ui for the workshop's core tests: every question gets the answer the test set, and the
// texts of questions and boxes are kept (UTF-8) for the test to read.

#include <string>
#include <vector>

#include "platform/ui.h"
#include "text/code_page.h"

namespace tovi::testing {

class AnsweringUi : public Ui {
 public:
  explicit AnsweringUi(Choice answer) : answer(answer) {}

  void ShowError(std::string_view text) override { errors.push_back(SjisToUtf8(text)); }
  void ShowMessage(std::string_view text) override { messages.push_back(SjisToUtf8(text)); }
  Choice Ask(const Question& question) override {
    questions.push_back(SjisToUtf8(question.text));
    return answer;
  }
  std::string InputBox(std::string_view, std::string_view, std::string_view text) override {
    return std::string(text);
  }

  Choice answer;
  std::vector<std::string> questions;
  std::vector<std::string> errors;
  std::vector<std::string> messages;
};

}  // namespace tovi::testing
