// The help files cover what the program offers scripts, read from the program's own tables:
// every built-in routine of the interpreter has its section in the language help, and every
// routine and object of the host library has its section with an example in the library help,
// whose constants are all named there.

#include <gtest/gtest.h>

#include "help_book.h"
#include "host_fixture.h"
#include "script/builtin_routines.h"
#include "script/prototype_text.h"

namespace tovi {
namespace {

bool HasExample(const std::string& section) {
  return section.find("<div class=\"example\"") != std::string::npos;
}

TEST(HelpCoverage, EveryBuiltInRoutineHasItsSectionInTheLanguageHelp) {
  const std::string html = testing::HelpText(std::string(HelpFileName(HelpBook::kLanguage)));
  ASSERT_FALSE(script::BuiltInRoutines().empty());
  for (const script::BuiltInRoutine& routine : script::BuiltInRoutines()) {
    const std::string name(script::NameOfPrototype(routine.declaration));
    const std::string section = testing::SectionOf(html, name);
    EXPECT_FALSE(section.empty()) << "no section with id=\"" << name << "\"";
    // The declaration is shown as the interpreter reads it.
    EXPECT_NE(section.find(testing::DecodeEntities(routine.declaration)), std::string::npos)
        << routine.declaration;
  }
}

TEST(HelpCoverage, EveryHostRoutineAndObjectHasItsSectionWithAnExample) {
  testing::HostFixture f;
  ASSERT_EQ(f.Run({"begin end."}), "(no error)");
  const std::string html = testing::HelpText(std::string(HelpFileName(HelpBook::kLibrary)));
  ASSERT_FALSE(f.pp.DeclarePrototype.empty());
  for (const std::string& prototype : f.pp.DeclarePrototype) {
    const std::string name(script::NameOfPrototype(prototype));
    const std::string section = testing::SectionOf(html, name);
    EXPECT_FALSE(section.empty()) << "no section with id=\"" << name << "\"";
    EXPECT_TRUE(HasExample(section)) << name << " has no example";
    EXPECT_NE(section.find(prototype), std::string::npos) << prototype;
  }
  std::size_t objects = 0;
  for (const std::string& name : f.pp.HostNames()) {
    const script::VarEntry* entry = f.pp.FindVar(name);
    ASSERT_NE(entry, nullptr) << name;
    if (entry->object) {
      ++objects;
      const std::string section = testing::SectionOf(html, name);
      EXPECT_FALSE(section.empty()) << "no section with id=\"" << name << "\"";
      EXPECT_TRUE(HasExample(section)) << name << " has no example";
    } else {
      // The constants, True, False and Nil among them, are named in the text.
      EXPECT_NE(html.find(">" + name + "<"), std::string::npos) << name;
    }
  }
  EXPECT_GT(objects, 0u);
}

}  // namespace
}  // namespace tovi
