#pragma once
// What the working parts of the relay are built on: the state the Tovi object owns and the
// services it runs on (RelayContext), and the frame's timers with the calls back into the frame
// (RelayTimers). Every part takes these two instead of a list of references of its own.

#include <chrono>
#include <functional>

#include "model/current_item.h"
#include "platform/event_loop.h"
#include "platform/timer.h"
#include "platform/ui.h"
#include "settings/monitor_log.h"
#include "settings/relay_state.h"
#include "settings/settings_store.h"

namespace tovi {

struct RelayContext {
  SettingsStore& settings;
  MonitorLog& monitor;
  RelayState& state;
  RunningTime& running_time;
  CurrentItem& current;
  EventLoop& loop;
  Ui& ui;
};

struct RelayTimers {
  Timer& receive_timer;
  Timer& fast_poll_end_timer;
  std::function<void()> end_receive;             // Receiving off, receive timer on, Idle on
  std::function<void()> apply_receive_interval;  // the receive interval from 動作間隔
  std::function<void()> tick_running_time;       // TickRunningTime (warns at day overflow)
  // When the relay was last started; a change means it started again since the last look.
  std::function<std::chrono::system_clock::time_point()> relay_start_time;
};

// The receive cycle and the minute tick use both.
struct RelayFrame : RelayContext, RelayTimers {};

}  // namespace tovi
