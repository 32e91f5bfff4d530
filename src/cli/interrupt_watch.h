#pragma once
// Ctrl-C (SIGINT) and SIGTERM for the tools that run scripts and transfers (`scripts register`,
// `scripts setup`, `scripts update`): the script under way stops at its next statement, as the
// stop button stops a relay run, and transfers end after a short grace.

#include <csignal>

#include "app/tovi.h"
#include "platform/timer.h"

namespace tovi::cli {

class InterruptWatch {
 public:
  explicit InterruptWatch(Tovi& tovi);
  // The default handlers come back.
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // Whether a signal came.
  bool interrupted() const;

 private:
  Tovi& tovi_;
  Timer watch_;
};

}  // namespace tovi::cli
