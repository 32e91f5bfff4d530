#include "cli/interrupt_watch.h"

#include <atomic>

#include "platform/transfer_limits.h"

namespace tovi::cli {
namespace {

std::atomic<bool> g_interrupted{false};

extern "C" void OnInterruptSignal(int) { g_interrupted.store(true); }

void SetHandlers(void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// How often the state thread looks for a signal; a script lets the timer run at every block.
constexpr Milliseconds kSignalPoll{100};

}  // namespace

InterruptWatch::InterruptWatch(Tovi& tovi)
    : tovi_(tovi), watch_(tovi.loop(), [this] {
        if (!g_interrupted.load() || tovi_.state().stop_requested) return;
        tovi_.state().stop_requested = true;
        CancelTransfersAfter(kStopGrace);
      }) {
  g_interrupted.store(false);
  SetHandlers(OnInterruptSignal);
  watch_.SetInterval(kSignalPoll);
  watch_.SetEnabled(true);
}

InterruptWatch::~InterruptWatch() {
  watch_.SetEnabled(false);
  SetHandlers(SIG_DFL);
}

bool InterruptWatch::interrupted() const { return g_interrupted.load(); }

}  // namespace tovi::cli
