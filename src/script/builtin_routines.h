#pragma once
// The built-in routines the interpreter carries out itself, one table entry each. The
// interpreter declares them from the table at creation and keeps each declared routine's entry,
// so a call goes straight to its handler.

#include <span>

#include "script/routine_table.h"
#include "script/values.h"

namespace tovi::script {

class TPoorPascal;

struct BuiltInRoutine : RoutineTableEntry<TPoorPascal&, const ArgumentList&> {
  using RoutineTableEntry::RoutineTableEntry;
};

// Every built-in routine, in the order of declaration.
std::span<const BuiltInRoutine> BuiltInRoutines();

}  // namespace tovi::script
