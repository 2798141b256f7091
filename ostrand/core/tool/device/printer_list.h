#pragma once
// Closing every printer the print service holds open (window close, logout).
#include <QCoro/QCoroTask>

namespace printer_list {

// Asks the service for its usable printers and closes each entry that has a "guid", one after
// the other. No list (service down): closes nothing. Never raises.
QCoro::Task<void> getConnectPrinterList();

} // namespace printer_list
