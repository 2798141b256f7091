// Scenario files of the simulated print service.
//
// {"devices": [ {
//    "id": "label203", "interface": "usb" | "serial" | "net", "kind": "label" | "pos",
//    "sn", "vidpid", "present", "portName", "baudRate", "parity", "stopBits",
//    "ip", "port", "mask", "gateway", "dhcp", "wifi",
//    "model", "version", "serial", "machineCode", "escposName", "dpi",
//    "status": "ff ff ff ff ff",                         (hexadecimal text)
//    "keys": {"4": "51 4c 00", ...}, "values": {"name": "5f 31 00", ...},   (hexadecimal text)
//    "readOnlyValues": [...], "actions": [...], "openStore", "requireUnlock",
//    "restartMs", "restartOpenAttempts",
//    "progress": [{"code": 702, "value": "50"}, ...], "freeSpace" } ],
//  "lists": {"usb": [ {...} ], "net(label)": [ ... ], "broadcast": [ ... ]} }
// "lists" (optional) adds entries to the "GetPrinterList" answer of that type and, under
// "broadcast", to the answer of a broadcast search.
// Members left out keep the defaults of DeviceSpec; unknown members are an error.
#pragma once

#include "zuno_sim/device.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace zuno_sim {

DeviceSpec deviceFromJson(const nlohmann::json& json);   // throws ScenarioError
std::vector<DeviceSpec> devicesFromScenario(const nlohmann::json& scenario);
nlohmann::json demoScenario();                           // the built-in demo devices

}  // namespace zuno_sim
