#pragma once
// The Ui without a window: every box becomes a log line, every question takes its documented
// headless answer (optionally overridden, as `--yes` does), and the answer is logged too.

#include <optional>

#include "platform/log_sink.h"
#include "platform/ui.h"

namespace tovi {

class HeadlessUi : public Ui {
 public:
  explicit HeadlessUi(LogSink& log) : log_(log) {}

  void ShowError(std::string_view text) override;
  void ShowMessage(std::string_view text) override;
  Choice Ask(const Question& question) override;
  std::string InputBox(std::string_view caption, std::string_view prompt,
                       std::string_view default_text) override;
  // Each step becomes a "[progress] TEXT POSITION/MAXIMUM" line.
  void ShowProgress(std::string_view text, int position, int maximum) override;

  // Answers every question whose buttons include `choice` with it (`--yes` passes kOk/kYes).
  void set_affirmative(bool affirmative) { affirmative_ = affirmative; }

 private:
  void WriteBlock(std::string_view tag, std::string_view text, LogLevel level = LogLevel::kInfo);

  LogSink& log_;
  bool affirmative_ = false;
};

// The log name of a button ("OK", "Cancel", ...).
std::string_view ChoiceName(Choice choice);

}  // namespace tovi
