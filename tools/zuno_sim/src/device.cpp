/*
 * Fills a device's value and key stores from the plain fields of its spec. Entries go in with
 * try_emplace, so a value or key that the spec already holds wins over the derived one. Network
 * settings go under the key numbers that the readers in network_keys use.
 */
#include "zuno_sim/device.h"

#include "network_keys.h"


namespace zuno_sim {
namespace {

Bytes framedText(const std::string& text) {
  // The fixed reads answer "_" + text + NUL.
  Bytes bytes{'_'};
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}

void seedValue(DeviceSpec& spec, const std::string& name, const std::string& text) {
  if (!text.empty()) spec.values.try_emplace(name, framedText(text));
}

}  // namespace

void seedStore(DeviceSpec& spec) {
  if (!spec.model.empty()) {
    Bytes name(spec.model.begin(), spec.model.end());
    // Shorter names are padded with NULs to 32 bytes; longer ones keep their full length.
    if (name.size() < 32) name.resize(32, 0);
    spec.keys.try_emplace(4, std::move(name));
  }
  seedValue(spec, "model", spec.model);
  seedValue(spec, "version", spec.version);
  seedValue(spec, "sn", spec.serial);
  seedValue(spec, "get_mach", spec.machineCode);
  if (spec.dpi > 0) {
    // Low byte first: 300 dpi (0x012c) is stored as 2c 01.
    spec.keys.try_emplace(253, Bytes{static_cast<std::uint8_t>(spec.dpi & 0xff), static_cast<std::uint8_t>(spec.dpi >> 8)});
    seedValue(spec, "dpi", std::to_string(spec.dpi));
  }
  if (spec.status.empty()) spec.status = Bytes(5, 0xff);
  if (spec.interface == Interface::Net) {
    const net::KeySet& ids = net::keySet(spec.wifi);
    // Text that does not parse as an address leaves its key unset.
    if (auto ip = net::parseAddress(spec.ip)) spec.keys.try_emplace(ids.ip, *ip);
    if (auto mask = net::parseAddress(spec.mask)) spec.keys.try_emplace(ids.mask, *mask);
    if (auto gateway = net::parseAddress(spec.gateway)) spec.keys.try_emplace(ids.gateway, *gateway);
    spec.keys.try_emplace(ids.dhcp, Bytes{static_cast<std::uint8_t>(spec.dhcp ? 1 : 0)});
  }
}

}  // namespace zuno_sim
