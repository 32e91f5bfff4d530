#pragma once
// Stand-ins for the parts the relay frame calls, recording what they were asked: the frame's
// own decisions (refusals, flags, timers) are what these tests look at.

#include <vector>

#include "model/relay_parts.h"

namespace tovi::testing {

struct RecordingReceiveCycle : ReceiveCycle {
  int Connect() override {
    ++connects;
    return message_count;
  }
  void Disconnect() override { ++disconnects; }
  void HandToFirstTick() override { ++handed_to_first_tick; }
  bool ConfirmManyMessages(int count) override {
    confirmed_counts.push_back(count);
    return confirm_answer;
  }
  void ReceiveTick() override { ++ticks; }

  int message_count = 0;
  bool confirm_answer = true;
  int connects = 0;
  int disconnects = 0;
  int handed_to_first_tick = 0;
  int ticks = 0;
  std::vector<int> confirmed_counts;
};

struct RecordingRegistrar : ScriptRegistrar {
  void RegisterScriptFolder() override { ++folder_registrations; }
  void RegisterBatch(const std::vector<std::filesystem::path>& files) override {
    batches.push_back(files);
  }
  int folder_registrations = 0;
  std::vector<std::vector<std::filesystem::path>> batches;
};

}  // namespace tovi::testing
