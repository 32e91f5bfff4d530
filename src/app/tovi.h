#pragma once
// The program's one owner of state: the settings, the monitor, the relay's run state and timers,
// start-up (window creation and first show), start and stop of the relay, and shutdown. The
// desktop window and the headless runner both hold a Tovi& and call it; nothing here is a widget.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/current_item.h"
#include "model/relay_parts.h"
#include "platform/event_loop.h"
#include "platform/instance_lock.h"
#include "platform/secret_store.h"
#include "platform/timer.h"
#include "platform/ui.h"
#include "settings/monitor_log.h"
#include "settings/program_folder.h"
#include "settings/relay_context.h"
#include "settings/relay_state.h"
#include "settings/settings_store.h"

namespace tovi {

enum class FirstShowResult {
  kReady,           // settings loaded, the program runs
  kSecondInstance,  // another instance owns the program folder: close without saving
  kNoLock,          // the folder's lock cannot be taken at all (lock_error says why)
  kUpdaterGuard,    // the updater-folder guard ended the first show (the program still runs)
};

// How StartRelay ended, for the command line's exit code.
enum class StartOutcome {
  kStarted,          // the first tick ran
  kSettingsInvalid,  // the settings are not complete or not usable
  kConnectFailed,    // the receive server could not be used; the receive timer tries again
  kNotStarted,       // refused otherwise: already running, a start check, too many messages
};

class Tovi {
 public:
  Tovi(ProgramFolder folder, EventLoop& loop, Ui& ui, SecretStore& secrets);
  ~Tovi();
  Tovi(const Tovi&) = delete;
  Tovi& operator=(const Tovi&) = delete;

  void AttachParts(RelayParts parts) { parts_ = parts; }

  // Window creation: the working folders, the development marker, the counters, the first
  // monitor line. Returns the error message when a folder cannot be created (exit code 1).
  std::optional<std::string> Create();
  // The first show: single instance, settings, start-up checks, first-run registration, the
  // updater's instructions, auto-start.
  FirstShowResult FirstShow();
  // For the command-line tools: the delivered files and the settings, without the start-up
  // steps. With `exclusive` it holds the single-instance lock as the program does, and fails
  // (false) while another instance runs, so that its save at exit cannot undo the tool's.
  bool OpenSettingsForTool(bool exclusive);
  // Window close: saves everything unless this is a second instance. False when saving failed.
  bool Shutdown();

  StartOutcome StartRelay();
  // The stop button: stops a running relay; when the relay is not running it closes the
  // program (on_close_requested).
  void StopRelay();
  // Closing the program (the window's close, Ctrl-C, SIGTERM) stops as the stop button does:
  // the current mail is finished and a relay that retries its connection stops retrying; asked
  // again during that mail, it cancels the rest. Unlike the stop button it never closes the
  // program itself.
  void StopForShutdown();
  bool ValidateSettings();
  // The settings a relay start needs that are empty, in the order the start reports them.
  struct RequiredSetting {
    std::string_view key;    // the key name (UTF-8)
    std::string_view label;  // what the start's message calls it (UTF-8)
  };
  std::vector<RequiredSetting> MissingRequiredSettings() const;
  void ApplyReceiveInterval();
  void ResetReadPosition() { state_.next_message_no = 1; }
  void EndReceive();
  void TickRunningTime();
  std::string ShowRunningTime() const { return running_time_.Text(); }

  // "処理したメールは削除" toggled by the user: refused while the receive timer runs. Returns
  // the value the box shows afterwards.
  bool SetDeleteProcessedMail(bool on);

  // The debug button "設定ｸﾘｱ": asks, then sets the factory values. True when they were set.
  bool ResetForUploadAsked();
  // The debug button "初期値を設定": only the next item goes without detail information.
  void SkipDetailForNextItem() { current_.switches.detail_flag = false; }

  // "(" + start character + "@を除いたもの)", the hint beside the start character.
  std::string CommandCharacterHint() const;
  // The distribution server: the development address while "development.key" is present.
  std::string DistributionServerAddress() const;

  // Called when the program should close (the stop button while stopped).
  std::function<void()> on_close_requested;
  // The first receive tick of an auto-start, before it starts the relay: the window goes to
  // the tray.
  std::function<void()> on_auto_start;
  // The fast-poll end timer's event, handled by the receive cycle.
  std::function<void()> on_fast_poll_end;

  // What the working parts are built on.
  RelayContext relay_context();
  RelayTimers relay_timers();

  const ProgramFolder& folder() const { return folder_; }
  EventLoop& loop() { return loop_; }
  Ui& ui() { return ui_; }
  SecretStore& secrets() { return secrets_; }
  MonitorLog& monitor() { return monitor_; }
  SettingsStore& settings() { return settings_; }
  RelayState& state() { return state_; }
  CurrentItem& current() { return current_; }
  RunningTime& running_time() { return running_time_; }
  Timer& receive_timer() { return receive_timer_; }
  Timer& minute_timer() { return minute_timer_; }
  Timer& fast_poll_end_timer() { return fast_poll_end_timer_; }
  bool is_second_instance() const { return second_instance_; }
  // Why the folder's lock could not be taken, naming the file; empty when another instance
  // holds it.
  const std::string& lock_error() const { return lock_error_; }
  bool development_mode() const { return development_mode_; }
  std::chrono::system_clock::time_point start_time() const { return start_time_; }

 private:
  void LoadAllSettings();
  void OnReceiveTimer();
  void OnMinuteTimer();
  // Steps of the first show after the settings are loaded; false when the updater guard ends it.
  bool ProcessUpdateFile();
  void RegisterUpdatedScripts(const std::vector<std::string>& names);
  void AddRepeatedStrings(const std::vector<std::string>& entries);
  // False when the first show must end (the updater guard).
  bool HandleUpdaterDir(const std::string& dir);
  bool RefuseManyPieces();

  ProgramFolder folder_;
  EventLoop& loop_;
  Ui& ui_;
  SecretStore& secrets_;
  MonitorLog monitor_;
  SettingsStore settings_;
  RelayState state_;
  CurrentItem current_;
  RunningTime running_time_;
  Timer receive_timer_;
  Timer minute_timer_;
  Timer fast_poll_end_timer_;
  RelayParts parts_;
  std::unique_ptr<InstanceLock> instance_lock_;
  bool second_instance_ = false;
  std::string lock_error_;
  bool settings_loaded_ = false;
  bool development_mode_ = false;
  bool auto_start_pending_ = false;
  std::chrono::system_clock::time_point start_time_{};
};

// The minute tick's period; the first show warns when the timer has another.
inline constexpr Milliseconds kMinuteTick{60000};

}  // namespace tovi
