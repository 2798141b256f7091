// The operations of the print service over the virtual devices: one request envelope in,
// one reply out. Thread-safe; every request is handled under one lock.
#pragma once

#include "virtual_device.h"

#include <nlohmann/json.hpp>

#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace zuno_sim {

using OrderedJson = nlohmann::ordered_json;

class PrintService {
 public:
  void addDevice(DeviceSpec spec);
  void removeDevice(const std::string& deviceId);
  std::vector<std::string> deviceIds() const;
  void addListEntry(const std::string& type, OrderedJson entry);

  // The reply to one request body (JSON text of the envelope).
  OrderedJson handle(const std::string& body);
  // The device a request addresses, without acting on it; empty when none.
  std::string resolveDevice(const nlohmann::json& envelope) const;

  static OrderedJson reply(int code, const std::string& printerId, const std::string& data = {},
                           OrderedJson custom = OrderedJson::object());
  static std::string message(int code);

  // Runs f(VirtualDevice&) under the lock; throws std::out_of_range for an unknown id.
  template <class F>
  decltype(auto) withDevice(const std::string& deviceId, F&& f) {
    std::lock_guard lock(_mutex);
    return f(device(deviceId));
  }
  std::optional<std::string> printerIdOf(const std::string& deviceId) const;
  void countRequest(const std::string& deviceId, int delta);   // in-flight bookkeeping

 private:
  struct Handle {
    std::string deviceId;
    std::string type;               // the `type` it was opened with
    int generation = 0;
    bool lineMatches = true;        // serial line settings equal the device's
    long long delayTime = 0;
  };
  struct Request {
    const nlohmann::json& params;
    std::string printerId;
    Clock::time_point now;
  };

  VirtualDevice& device(const std::string& deviceId);
  const VirtualDevice* findDevice(const std::string& deviceId) const;
  VirtualDevice* findOpenTarget(const nlohmann::json& params, int& refusal);
  const VirtualDevice* findOpenTarget(const nlohmann::json& params, int& refusal) const;
  bool stale(const Handle& handle) const;

  OrderedJson dispatch(const std::string& funcname, const Request& request);
  OrderedJson printerOpen(const Request& request);
  OrderedJson printerClose(const Request& request);
  OrderedJson setDelayTime(const Request& request);
  OrderedJson getPrinterList(const Request& request);
  OrderedJson getUsablePrinterList(const Request& request);
  OrderedJson dataExchange(const Request& request, const std::string& data, bool read, long long clearBuffer,
                           bool needAnswer);
  OrderedJson writeData(const Request& request);
  OrderedJson fileDownload(const Request& request);
  OrderedJson getProcess(const Request& request);
  OrderedJson broadcastSend(const Request& request);
  OrderedJson broadcastRecv(const Request& request);
  void broadcastSetPacket(const Bytes& packet, Clock::time_point now);

  mutable std::mutex _mutex;
  std::map<std::string, VirtualDevice> _devices;
  std::map<std::string, Handle> _handles;
  int _nextHandle = 1;
  std::map<std::string, std::vector<OrderedJson>> _extraLists;
  OrderedJson _searchAnswers = OrderedJson::array();
  std::deque<std::string> _setAnswers;
};

}  // namespace zuno_sim
