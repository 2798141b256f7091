#pragma once
// The serial ports the add-printer dialog offers: their names as libserialport lists them,
// listed on a worker thread. Tests put a lister of their own in place.
//
// list() raises std::runtime_error when the ports cannot be listed.
#include <QCoro/QCoroTask>
#include <QStringList>

#include <functional>

namespace serial_ports {

using Lister = std::function<QStringList()>;

// The port names (libserialport, or the lister set for tests), listed off the GUI thread.
QCoro::Task<QStringList> list();
// The libserialport listing itself; raises std::runtime_error on failure.
QStringList systemPorts();
// Replaces the listing (tests); an empty function restores the system's.
void setLister(Lister lister);

} // namespace serial_ports
