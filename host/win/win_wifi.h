#pragma once
// The name of the Wi-Fi network the computer is connected to, from the Wi-Fi LAN API
// (wlanapi.dll, loaded when first asked). The API is reached through a table of its functions,
// so a test can put a stand-in where the machine (or Wine) has no Wi-Fi.
#include "wlan_api.h"

#include <optional>
#include <string>

namespace win_wifi {

// The functions of the Wi-Fi LAN API that are used here.
struct WlanFunctions {
    wlan_api::OpenHandleFn open = nullptr;
    wlan_api::CloseHandleFn close = nullptr;
    wlan_api::EnumInterfacesFn enumInterfaces = nullptr;
    wlan_api::QueryInterfaceFn queryInterface = nullptr;
    wlan_api::FreeMemoryFn freeMemory = nullptr;

    bool complete() const { return open && close && enumInterfaces && queryInterface && freeMemory; }
};

// The system's functions; incomplete when wlanapi.dll (or one of them) is missing.
const WlanFunctions &SystemFunctions();

// The network name (the SSID's bytes as they stand) of the first connected interface; none when
// the API is missing or fails, or no interface is connected.
std::optional<std::string> CurrentNetworkName(const WlanFunctions &api = SystemFunctions());

} // namespace win_wifi
