#pragma once
// The name (SSID) of the Wi-Fi network this computer is connected to, for the form's
// "scanWifi" button. The provider in use can be replaced (tests install a fake).
#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class WifiNameProvider {
public:
    virtual ~WifiNameProvider() = default;
    // The current network name, none when not connected or it cannot be found. Never raises.
    virtual QCoro::Task<std::optional<QString>> currentNetworkName() = 0;
    // Whether this computer has a way to find the name at all (false: asking is pointless).
    virtual bool toolAvailable() const { return true; }

    // The provider in use (the Linux one unless another was installed).
    static std::shared_ptr<WifiNameProvider> instance();
    // nullptr returns to the Linux provider.
    static void setInstance(std::shared_ptr<WifiNameProvider> provider);
};

// Linux: "iwgetid -r", else the active entry of "nmcli -t -f ACTIVE,SSID device wifi", each
// run without a shell and awaited without blocking the event loop; a program that is not
// installed is not started, and each run is given a few seconds at most.
class LinuxWifiNameProvider final : public WifiNameProvider {
public:
    QCoro::Task<std::optional<QString>> currentNetworkName() override;
    // Either program is on the search path.
    bool toolAvailable() const override;

    // The SSID of the active line of nmcli's terse output ("yes:Office\:2"), or none.
    static std::optional<QString> parseNmcliLine(const QString &output);
};

namespace wifi_name {

// Cleans a reported name: quotes removed and blanks trimmed; a name whose characters are all
// below 256 and whose codes form valid UTF-8 (a UTF-8 name read one byte per character) gets
// its real characters back. Any other name, a valid one included, is left as it is.
// None stays none. Never raises.
std::optional<QString> fixWifiNameEncoding(const std::optional<QString> &name);

} // namespace wifi_name
