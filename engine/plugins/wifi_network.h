#pragma once
// The Wi-Fi network the computer is connected to.
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace engine {

class WifiNetwork {
public:
    static constexpr const char *kPluginName = "network_info";
    virtual ~WifiNetwork() = default;

    // The network's name (SSID) as the system reports it, none when not connected or it cannot
    // be found. Never raises.
    virtual QCoro::Task<std::optional<QString>> currentNetworkName() = 0;
    // Whether this computer has a way to find the name at all (false: asking is pointless).
    virtual bool toolAvailable() const { return true; }
};

} // namespace engine
