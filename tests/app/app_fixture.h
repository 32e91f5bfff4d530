#pragma once
// The program folder fixture with the Tovi object built on it.

#include <memory>

#include "app/tovi.h"
#include "support/folder_fixture.h"

namespace tovi::testing {

class AppFixture : public FolderFixture {
 public:
  std::unique_ptr<Tovi> MakeTovi() { return std::make_unique<Tovi>(folder, loop, ui, secrets); }
};

}  // namespace tovi::testing
