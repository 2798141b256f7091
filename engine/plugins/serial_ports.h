#pragma once
// Listing the serial ports of the machine.
#include <QStringList>

namespace engine {

class SerialPorts {
public:
    static constexpr const char *kPluginName = "serial_ports";
    virtual ~SerialPorts() = default;

    // The port names (COM3, /dev/ttyUSB0, ...). Raises std::runtime_error when listing fails.
    virtual QStringList listPorts() = 0;
};

} // namespace engine
