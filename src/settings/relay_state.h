#pragma once
// The relay's run state, counters and running time. The flags keep the re-entrant pieces apart
// (a receive tick, the minute tick, stop) without locks: everything runs on the state thread.

#include <cstdint>
#include <string>

namespace tovi {

struct RelayState {
  bool running = false;           // the start button reads "動作中"
  bool receiving = false;         // a receive tick is between its start and its end
  bool idle = true;               // no receive tick is active; the minute tick runs only then
  bool receive_allowed = true;    // cleared by the minute tick while it runs schedules
  bool command_stopped = false;   // paused by the phone's stop command
  bool stop_requested = false;    // stop pressed while running: the current mail is finished,
                                  // then loops end
  bool cancel_requested = false;  // stop pressed again: waits end and sends are cancelled
  bool no_send_delay = false;     // set only while the send test runs
  int next_message_no = 1;        // next POP3 message to read in keep-on-server mode
  int resume_scan_from = 1;       // first message scanned for the resume command
  bool first_run = false;         // the "Web" folder had to be created

  // Never persisted; 32-bit signed as scripts see them.
  std::int32_t mail_count_recv = 0;
  std::int32_t mail_count_send = 0;
  std::int32_t mail_count_force_delete = 0;
};

// Days, hours and minutes of relay time, advanced by the idle minute tick.
class RunningTime {
 public:
  // One minute more. Returns false when the day count reached its largest value and was reset
  // (the caller shows the warning).
  bool Tick();
  // "%d日%d時間%d分" in Shift_JIS, as the label shows it and scripts read it.
  std::string Text() const;

  std::int32_t days() const { return days_; }
  std::int32_t hours() const { return hours_; }
  std::int32_t minutes() const { return minutes_; }
  void set(std::int32_t days, std::int32_t hours, std::int32_t minutes) {
    days_ = days;
    hours_ = hours;
    minutes_ = minutes;
  }

 private:
  std::int32_t days_ = 0;
  std::int32_t hours_ = 0;
  std::int32_t minutes_ = 0;
};

}  // namespace tovi
