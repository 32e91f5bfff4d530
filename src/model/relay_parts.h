#pragma once
// The narrow interfaces through which the relay frame calls the parts that do the work: the
// receive cycle, the script checks at start, script registration and the minute tick. The frame
// owns the state and the timers; these parts are attached once at construction of the program.

#include <filesystem>
#include <string>
#include <vector>

namespace tovi {

class ReceiveCycle {
 public:
  virtual ~ReceiveCycle() = default;
  // Opens the POP3 connection and logs in: the message count, negative on failure (the failure
  // is already reported on the monitor).
  virtual int Connect() = 0;
  virtual void Disconnect() = 0;
  // Ends the start check. Its session stays logged in for the tick the start runs straight
  // after, so that the server sees one login instead of two; if no tick takes it at once, it is
  // closed then.
  virtual void HandToFirstTick() = 0;
  // The too-many-messages dialog; false when the start is abandoned (the connection is closed).
  virtual bool ConfirmManyMessages(int count) = 0;
  // One receive tick (the receive timer's event).
  virtual void ReceiveTick() = 0;
  // The relay was stopped: whatever the cycle keeps between ticks ends.
  virtual void RelayStopped() {}
};

class StartScriptCheck {
 public:
  struct Outcome {
    std::vector<std::string> script_names;  // the scripts that ran
    std::string unconditional_address;      // set when a script changed the address anyway
  };
  virtual ~StartScriptCheck() = default;
  // Clears the current sender, page, menu command and forced address, then runs the script
  // selection once on a document holding a single blank.
  virtual Outcome RunAtStart() = 0;
};

class ScriptRegistrar {
 public:
  virtual ~ScriptRegistrar() = default;
  // Registers every "*.KPX" of the "Script" folder (first run, or a list file without marker).
  virtual void RegisterScriptFolder() = 0;
  // Registers the named files in batch mode (the updater's instructions).
  virtual void RegisterBatch(const std::vector<std::filesystem::path>& files) = 0;
};

class MinuteTickHandler {
 public:
  virtual ~MinuteTickHandler() = default;
  virtual void OnMinuteTick() = 0;
};

// Any of these may be absent while the part is not part of the program yet.
struct RelayParts {
  ReceiveCycle* receive_cycle = nullptr;
  StartScriptCheck* start_check = nullptr;
  ScriptRegistrar* registrar = nullptr;
  MinuteTickHandler* minute_tick = nullptr;
};

}  // namespace tovi
