// Where a network device keeps its address settings in its key store.
#pragma once

#include "zuno_sim/device.h"

#include <optional>
#include <string>

namespace zuno_sim::net {

struct KeySet {
  int dhcp, ip, mask, gateway;
};

inline const KeySet& keySet(bool wifi) {
  static const KeySet wired{100, 101, 102, 103};
  static const KeySet wireless{130, 129, 134, 133};
  return wifi ? wireless : wired;
}

// "a.b.c.d" as four bytes in order; none for anything else.
std::optional<Bytes> parseAddress(const std::string& text);
// Four bytes as "a.b.c.d"; the empty text for another length.
std::string formatAddress(const Bytes& bytes);

// The current settings of a network device, read from its store (empty when missing).
std::string address(const DeviceSpec& spec);
std::string mask(const DeviceSpec& spec);
std::string gateway(const DeviceSpec& spec);
bool dhcp(const DeviceSpec& spec);

}  // namespace zuno_sim::net
