#pragma once
// The name (SSID) of the Wi-Fi network this computer is connected to, for the form's
// "scanWifi" button, and the cleaning of a reported name.
#include "engine/plugins/wifi_network.h"

#include <QString>

#include <memory>
#include <optional>

// The platform's Wi-Fi name service the form asks: the host's plug-in (set at start-up),
// or a fake in tests.
class WifiNameProvider {
public:
    // The service in use; nullptr when none is installed (the name is then unknown).
    static std::shared_ptr<engine::WifiNetwork> instance();
    static void setInstance(std::shared_ptr<engine::WifiNetwork> provider);
};

namespace wifi_name {

// Cleans a reported name: quotes removed and blanks trimmed; a name whose characters are all
// below 256 and whose codes form valid UTF-8 (a UTF-8 name read one byte per character) gets
// its real characters back. Any other name, a valid one included, is left as it is.
// None stays none. Never raises.
std::optional<QString> fixWifiNameEncoding(const std::optional<QString> &name);

} // namespace wifi_name
