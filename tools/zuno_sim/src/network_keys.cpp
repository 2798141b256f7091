/*
 * Translates IPv4 settings between dotted text and the four bytes kept in a device's key store.
 * The readers choose wired or wireless key numbers by the device's wifi flag and look in the store
 * each time, so they follow changes to those keys rather than the spec's text fields.
 */
#include "network_keys.h"

namespace zuno_sim::net {
namespace {

// A missing key and a value that is not four bytes long both give the empty text.
std::string keyAddress(const DeviceSpec& spec, int keyId) {
  const auto it = spec.keys.find(keyId);
  return it == spec.keys.end() ? std::string() : formatAddress(it->second);
}

}  // namespace

std::optional<Bytes> parseAddress(const std::string& text) {
  Bytes bytes;
  std::size_t pos = 0;
  for (int part = 0; part < 4; ++part) {
    std::size_t end = pos;
    // Three digits at most are taken for a part, so a fourth one fails the test for the dot or the
    // end; 256 fails the range check.
    int value = 0;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9' && end - pos < 3) value = value * 10 + (text[end++] - '0');
    if (end == pos || value > 255) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(value));
    if (part < 3) {
      if (end >= text.size() || text[end] != '.') return std::nullopt;
      ++end;
    }
    pos = end;
  }
  // Refuses anything behind the fourth number, as in "1.2.3.4.5".
  if (pos != text.size()) return std::nullopt;
  return bytes;
}

std::string formatAddress(const Bytes& bytes) {
  if (bytes.size() != 4) return {};
  return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
         std::to_string(bytes[3]);
}

std::string address(const DeviceSpec& spec) { return keyAddress(spec, keySet(spec.wifi).ip); }
std::string mask(const DeviceSpec& spec) { return keyAddress(spec, keySet(spec.wifi).mask); }
std::string gateway(const DeviceSpec& spec) { return keyAddress(spec, keySet(spec.wifi).gateway); }

bool dhcp(const DeviceSpec& spec) {
  const auto it = spec.keys.find(keySet(spec.wifi).dhcp);
  return it != spec.keys.end() && !it->second.empty() && it->second[0] != 0;
}

}  // namespace zuno_sim::net
