#pragma once
// The Wi-Fi network name service the host registers: the Wi-Fi LAN API on Windows
// (host/win/win_wifi), the network tools on Linux.
#include "engine/plugins/wifi_network.h"

#include <chrono>

namespace desktop_wifi {

class DesktopWifiNetwork final : public engine::WifiNetwork {
public:
    QCoro::Task<std::optional<QString>> currentNetworkName() override;
    // Linux: either network tool is on the search path. Windows: the API is always asked.
    bool toolAvailable() const override;
};

// How long one network tool may take to start and then to finish.
struct ToolLimits {
    std::chrono::milliseconds start{2000};
    std::chrono::milliseconds finish{3000};
};

// Linux: "iwgetid -r", else the active entry of "nmcli -t -f ACTIVE,SSID device wifi", each
// run without a shell and awaited without blocking the event loop; a program that is not
// installed is not started, and one that overruns its limits is stopped and counts as failed.
QCoro::Task<std::optional<QString>> linuxNetworkName(ToolLimits limits = {});

// Either Linux network tool is on the search path.
bool linuxToolAvailable();

// The SSID of the active line of nmcli's terse output ("yes:Office\:2"), or none.
std::optional<QString> parseNmcliLine(const QString &output);

// The name as the Wi-Fi LAN API hands it: its bytes one character each (the app's cleaning
// turns a UTF-8 name read so back into its characters).
QString fromSsidBytes(const std::string &bytes);

} // namespace desktop_wifi
