#pragma once
// The serial ports the add-printer dialog offers: their names as the host's serial-port
// service lists them, listed on a worker thread. Tests put a lister of their own in place.
//
// list() raises std::runtime_error when the ports cannot be listed.
#include <QCoro/QCoroTask>
#include <QStringList>

#include "engine/plugins/serial_ports.h"

#include <functional>
#include <memory>

namespace serial_ports {

using Lister = std::function<QStringList()>;

// The port names (the installed service's, or the lister set for tests), listed off the GUI
// thread. Raises std::runtime_error when there is no service or the listing fails.
QCoro::Task<QStringList> list();
// The platform's service (the host's plug-in, set at start-up).
void setService(std::shared_ptr<engine::SerialPorts> service);
// Replaces the listing (tests); an empty function returns to the service.
void setLister(Lister lister);

} // namespace serial_ports
