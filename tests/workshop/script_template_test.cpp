// "読込" and "修正" of the template "Template.Txt" in the program folder.

#include "workshop/script_template.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "text/code_page.h"
#include "workshop/answering_ui.h"

namespace tovi {
namespace {

using testing::AnsweringUi;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Drives ScriptTemplate through its three calls, LoadIntoEditor, TextToEdit and Save, with a UI
// that gives a fixed answer and records questions and errors. Load asks before it replaces the
// editor's text; TextToEdit gives the same text for the editing dialog, and Save writes it back.
// Between them the line breaks change: CR LF in the file, LF in the editor.
constexpr const char* kLoadQuestion =
    "KPXテンプレートを読み込みます\n現在編集中のスクリプトは消去されますがよろしいですか？";

class ScriptTemplateTest : public ::testing::Test {
 protected:
  TempDir dir;
  // Built from dir, so it has to stay declared after it: members are initialised in the order of
  // declaration.
  ProgramFolder folder{dir.path()};
};

TEST_F(ScriptTemplateTest, LoadAsksFirstAndGivesTheTemplateWithEditorLineBreaks) {
  // The file exists before the Cancel, so the empty result below comes from the answer and not
  // from a missing template.
  WriteFile(folder.template_file(), Utf8ToSjis("begin\r\n  Title('新規');\r\nend.\r\n"));
  AnsweringUi cancel(Choice::kCancel);
  EXPECT_EQ(ScriptTemplate(folder, cancel).LoadIntoEditor(), std::nullopt);
  EXPECT_EQ(cancel.questions, std::vector<std::string>{kLoadQuestion});

  AnsweringUi ok(Choice::kOk);
  const std::optional<std::string> text = ScriptTemplate(folder, ok).LoadIntoEditor();
  ASSERT_TRUE(text);
  EXPECT_EQ(SjisToUtf8(*text), "begin\n  Title('新規');\nend.\n");
  EXPECT_TRUE(ok.errors.empty());
}

TEST_F(ScriptTemplateTest, AMissingTemplateIsReportedAndNothingLoaded) {
  AnsweringUi ok(Choice::kOk);
  ScriptTemplate templates(folder, ok);
  EXPECT_EQ(templates.LoadIntoEditor(), std::nullopt);
  // LoadIntoEditor reports the missing file once, naming it.
  ASSERT_EQ(ok.errors.size(), 1u);
  EXPECT_NE(ok.errors[0].find("Template.Txt"), std::string::npos) << ok.errors[0];
  // The editing dialog opens empty, and its OK creates the file.
  EXPECT_EQ(templates.TextToEdit(), "");
  EXPECT_TRUE(templates.Save("begin\nend."));
  // Save also ends the last line: "end." had no line break and gets CR LF.
  EXPECT_EQ(ReadFile(folder.template_file()), "begin\r\nend.\r\n");
}

TEST_F(ScriptTemplateTest, AnEditedTemplateIsWhatTheNextLoadGives) {
  WriteFile(folder.template_file(), Utf8ToSjis("// 古い\r\nbegin\r\nend.\r\n"));
  AnsweringUi ok(Choice::kOk);
  ScriptTemplate templates(folder, ok);
  EXPECT_EQ(SjisToUtf8(templates.TextToEdit()), "// 古い\nbegin\nend.\n");
  // This text already ends in a line break, so Save adds none: the blank line in the middle and
  // the one at the end come back as they were.
  const std::string edited = Utf8ToSjis("// 新しい\nbegin\n\n  Category('汎用');\nend.\n\n");
  ASSERT_TRUE(templates.Save(edited));
  // Shift_JIS with CR LF on disk, as the program's text files are.
  EXPECT_EQ(ReadFile(folder.template_file()),
            Utf8ToSjis("// 新しい\r\nbegin\r\n\r\n  Category('汎用');\r\nend.\r\n\r\n"));
  EXPECT_EQ(templates.TextToEdit(), edited);
  EXPECT_EQ(templates.LoadIntoEditor(), edited);
}

TEST_F(ScriptTemplateTest, AFailedWriteIsReportedAndKeepsTheOldTemplate) {
  WriteFile(folder.template_file(), "old\r\n");
  AnsweringUi ok(Choice::kOk);
  // The parent folders do not exist either, and Save does not create them, so the write has to
  // fail.
  ProgramFolder missing(dir / "no" / "such" / "folder");
  EXPECT_FALSE(ScriptTemplate(missing, ok).Save("new"));
  ASSERT_EQ(ok.errors.size(), 1u);
  EXPECT_NE(ok.errors[0].find("Template.Txt"), std::string::npos);
  EXPECT_EQ(ReadFile(folder.template_file()), "old\r\n");
}

}  // namespace
}  // namespace tovi
