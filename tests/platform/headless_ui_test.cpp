/*
 * Checks a user interface that answers for itself: what it would show goes as tagged lines to a
 * log sink in memory, and its replies come from the given defaults or, for questions, from the
 * affirmative switch.
 */
#include "platform/headless_ui.h"

#include <gtest/gtest.h>

namespace tovi {
namespace {

TEST(HeadlessUiTest, QuestionsTakeTheDocumentedAnswerAndLogIt) {
  MemoryLogSink log;
  HeadlessUi ui(log);
  // The last field is the answer while the switch is off. The carriage return splits the text into
  // two entries.
  Question question{"title", "line1\rline2", {Choice::kOk, Choice::kCancel}, Choice::kCancel};
  EXPECT_EQ(ui.Ask(question), Choice::kCancel);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"[question] title", "[question] line1",
                                                   "[question] line2", "[answer] Cancel"}));
  ui.set_affirmative(true);
  EXPECT_EQ(ui.Ask(question), Choice::kOk);
  EXPECT_EQ(log.lines().back(), "[answer] OK");
}

TEST(HeadlessUiTest, BoxesAndInputAreLogged) {
  MemoryLogSink log;
  HeadlessUi ui(log);
  ui.ShowError("bad");
  ui.ShowMessage("note");
  EXPECT_EQ(ui.InputBox("cap", "prompt", "default"), "default");
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"[alert] bad", "[message] note",
                                                   "[input] cap: prompt", "[answer] default"}));
}

}  // namespace
}  // namespace tovi
