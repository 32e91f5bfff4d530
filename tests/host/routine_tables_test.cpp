// The routine tables check while they compile that every handler fits its prototype and that
// no Index is taken twice, reading each prototype at build time. Those checks guard the
// dispatch only while that reading is the interpreter's own.

#include <gtest/gtest.h>

#include "host_fixture.h"
#include "script/builtin_routines.h"
#include "script/prototype_text.h"

namespace tovi {
namespace {

using script::RoutineKind;
using script::ValueType;

ValueType ReturnTypeOf(RoutineKind kind) {
  switch (kind) {
    case RoutineKind::kIntFunction:
      return ValueType::kInteger;
    case RoutineKind::kRealFunction:
      return ValueType::kReal;
    default:
      return ValueType::kString;
  }
}

TEST(RoutineTables, EveryPrototypeReadsAtBuildTimeAsTheInterpreterReadsIt) {
  testing::HostFixture f;
  ASSERT_EQ(f.Run({"begin end."}), "(no error)");  // enters the host's prototypes
  std::vector<std::string> prototypes = f.pp.DeclarePrototype;
  ASSERT_EQ(prototypes.size(), 39u);
  for (const script::BuiltInRoutine& routine : script::BuiltInRoutines())
    prototypes.emplace_back(routine.declaration);
  ASSERT_EQ(prototypes.size(), 39u + 27u);

  for (const std::string& prototype : prototypes) {
    const RoutineKind kind = script::KindOfPrototype(prototype);
    const std::string name(script::NameOfPrototype(prototype));
    ASSERT_NE(kind, RoutineKind::kMalformed) << prototype;
    const script::RoutineEntry* entry =
        kind == RoutineKind::kProcedure ? f.pp.FindProcedure(name) : f.pp.FindFunction(name);
    ASSERT_NE(entry, nullptr) << prototype;
    EXPECT_EQ(entry->index, script::IndexOfPrototype(prototype)) << prototype;
    if (kind != RoutineKind::kProcedure) {
      EXPECT_EQ(entry->return_type, ReturnTypeOf(kind)) << prototype;
    }
  }
}

// The readings of the forms the tables do not use yet, so that a new line cannot slip past.
TEST(RoutineTables, TheBuildTimeReadingTakesTheLastIndexAndEitherBase) {
  struct Case {
    const char* prototype;
    RoutineKind kind;
    const char* name;
    std::int32_t index;
  };
  const Case cases[] = {
      {"procedure WriteDocument ( S : String ; Index : Integer ) ; Index 4;",
       RoutineKind::kProcedure, "WriteDocument", 4},
      {"  PROCEDURE cls;index 2;", RoutineKind::kProcedure, "cls", 2},
      {"function Round(X:Real):Integer;Index $200A;", RoutineKind::kIntFunction, "Round", 0x200A},
      {"function F(a: Integer): real; index 12;", RoutineKind::kRealFunction, "F", 12},
      {"function Reindex(s: String): String;", RoutineKind::kStrFunction, "Reindex", 0},
      {"function G(a: Integer);", RoutineKind::kMalformed, "G", 0},
      {"routine H; index 3;", RoutineKind::kMalformed, "H", 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(script::KindOfPrototype(c.prototype), c.kind) << c.prototype;
    EXPECT_EQ(script::NameOfPrototype(c.prototype), c.name) << c.prototype;
    EXPECT_EQ(script::IndexOfPrototype(c.prototype), c.index) << c.prototype;
  }
}

}  // namespace
}  // namespace tovi
