// The simulated print service: JSON requests over loopback HTTP, virtual devices behind it.
//
// A Simulator serves POST requests on the root path of 127.0.0.1 from its own threads.
// start() binds (port 0 picks a free one) and returns the port; stop() ends it. Every public
// call is thread-safe and may be made while the service runs. Calls that name an unknown
// device id throw std::out_of_range; bad scenario files throw ScenarioError.
#pragma once

#include "zuno_sim/codes.h"
#include "zuno_sim/device.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zuno_sim {

struct ScenarioError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A scripted deviation for matching requests. A request matches when its funcname equals
// `funcname` (empty: any) and it is addressed to `deviceId` (empty: any device or none).
// The first `skip` matches pass untouched; the next `times` matches (-1: all) are handled by
// the rule; the first active matching rule in order of adding wins.
struct ScriptRule {
  std::string funcname;
  std::string deviceId;
  int skip = 0;
  int times = -1;

  std::chrono::milliseconds delay{0};   // wait before answering (then the effect below, or normal handling)
  bool hold = false;                    // wait until release(ruleId) (then as delay)
  std::optional<int> code;              // answer this code without acting on the device
  std::optional<std::string> msg;       // msg of that answer (default: the code's message)
  std::optional<int> httpStatus;        // answer this HTTP status with `rawBody` (or an empty body)
  bool drop = false;                    // close the connection without any reply bytes
  std::optional<std::string> rawBody;   // answer status 200 (or httpStatus) with these bytes as body
  std::optional<nlohmann::json> merge;  // after normal handling, overwrite these members of the reply
};

// One request as it arrived.
struct RecordedRequest {
  std::size_t seq = 0;                  // 0, 1, 2, ... in order of arrival
  std::string method;                   // HTTP method
  std::string path;                     // HTTP path
  std::string body;                     // the exact body bytes
  std::string funcname;                 // empty when the body has no text "funcname"
  std::string printerId;                // the envelope's printerid, empty when absent
  std::string deviceId;                 // the device it addressed, empty when none
  int code = 0;                         // code of the reply sent (none for drops and HTTP errors)
  int httpStatus = 0;                   // HTTP status sent; 0 for a dropped connection
  // The body parsed with member order kept; null when it is not JSON.
  nlohmann::ordered_json json() const;
};

struct Options {
  std::string host = "127.0.0.1";
  int port = 0;                         // 0: pick a free port
  std::size_t threads = 48;             // request threads (one per open connection)
};

class Simulator {
 public:
  explicit Simulator(Options options = {});
  ~Simulator();                         // stops the service
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Service.
  int start();                          // throws std::runtime_error when the port cannot be bound
  void stop();
  bool running() const;
  int port() const;                     // 0 before start()

  // Devices. A scenario file is JSON: {"devices": [ {device}, ... ]} (see scenario.h).
  void loadScenarioFile(const std::filesystem::path& file);
  void loadScenario(const nlohmann::json& scenario);
  void addDevice(DeviceSpec spec);      // throws std::invalid_argument on a duplicate id or address
  void removeDevice(const std::string& deviceId);
  std::vector<std::string> deviceIds() const;
  DeviceSpec device(const std::string& deviceId) const;   // its current state, store included

  // Key/value store of a device (exact bytes).
  std::optional<Bytes> key(const std::string& deviceId, int keyId) const;
  void setKey(const std::string& deviceId, int keyId, Bytes bytes);
  std::optional<Bytes> value(const std::string& deviceId, const std::string& name) const;
  void setValue(const std::string& deviceId, const std::string& name, Bytes bytes);
  void setStatus(const std::string& deviceId, Bytes status);   // 5, 10 or 20 bytes

  // Device conditions.
  void setPresent(const std::string& deviceId, bool present);  // unplug / plug in
  bool restarting(const std::string& deviceId) const;
  void finishRestart(const std::string& deviceId);             // ends a restart now
  std::optional<std::string> printerId(const std::string& deviceId) const;  // open printer id
  bool unlocked(const std::string& deviceId) const;

  // What the device received and did.
  Bytes printed(const std::string& deviceId) const;            // bytes outside parameter commands
  std::vector<std::string> actions(const std::string& deviceId) const;  // do-commands, in order, arguments joined by blanks
  std::vector<Download> downloads(const std::string& deviceId) const;
  void setProgress(const std::string& deviceId, std::vector<ProgressStep> steps);
  DeviceCounters counters(const std::string& deviceId) const;

  // Answers of "GetPrinterList" beyond the devices (added to the list of that type, "usb",
  // "net(label)" or "net(pos)"), and of the broadcast search (type "broadcast").
  void addListEntry(const std::string& type, nlohmann::ordered_json entry);

  // Scripting.
  int addRule(ScriptRule rule);         // returns the rule id
  void removeRule(int ruleId);
  void clearRules();
  void release(int ruleId);             // lets held requests of the rule go on, and all later ones
  int ruleHits(int ruleId) const;       // requests the rule has handled

  // Recording.
  std::vector<RecordedRequest> requests() const;
  std::vector<RecordedRequest> requests(const std::string& funcname) const;
  std::vector<std::string> requestBodies() const;
  std::size_t requestCount() const;
  void clearRecords();                  // also resets the peaks
  int inFlight() const;
  int peakInFlight() const;
  int peakInFlight(const std::string& deviceId) const;
  bool waitForInFlight(int count, std::chrono::milliseconds limit) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> _impl;
};

}  // namespace zuno_sim
