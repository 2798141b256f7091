// One virtual device: its store, its conditions and how it executes parameter commands.
#pragma once

#include "command_language.h"
#include "zuno_sim/device.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace zuno_sim {

using Clock = std::chrono::steady_clock;

class VirtualDevice {
 public:
  explicit VirtualDevice(DeviceSpec spec);

  DeviceSpec spec;

  // Conditions. `generation` changes whenever the device goes away (restart, unplug), which
  // breaks the printer ids opened before.
  bool restarting(Clock::time_point now);
  void finishRestart();
  void countRefusedOpen();          // an open refused while restarting
  bool reachable(Clock::time_point now) { return spec.present && !restarting(now); }
  void setPresent(bool present);
  int generation = 0;

  struct Outcome {
    int code = 0;                   // 0, or the refusal of the first refused item
    Bytes answer;                   // what the device sent back
    bool answered = false;          // some item was a command the device acknowledges
  };
  // Executes the items in order; stops at the first refused one or when the device restarts.
  Outcome execute(const std::vector<command::Item>& items, Clock::time_point now);

  // Download progress: each poll gives the next step, the last repeats.
  void startProgress();
  std::optional<ProgressStep> pollProgress();

  bool unlocked = false;
  Bytes pendingOutput;              // answers the service has not read yet
  Bytes printed;
  std::vector<std::string> actions;
  std::vector<Download> downloads;
  DeviceCounters counters;
  int inFlight = 0;

 private:
  int executeOne(const command::Item& item, Outcome& outcome, Clock::time_point now);
  int doAction(const command::Item& item, Clock::time_point now);
  void startRestart(Clock::time_point now);

  std::optional<Clock::time_point> _restartUntil;
  int _restartOpensLeft = 0;
  std::string _receiveTarget;       // value that the next data bytes fill (certificates)
  std::optional<std::size_t> _progressStep;
};

}  // namespace zuno_sim
