#pragma once
// The device-list refresh's status check with the program's status decoding: every batch
// device's "printer_status" is read by the status worker and decoded by
// printer_info::analysisPrinterStatusValue on the GUI thread (the translations live there).
// The caller shows the loading overlay ("checkingConnectStatus"); it is closed here.
#include <QCoro/QCoroTask>

namespace status_check {

QCoro::Task<void> checkBatchStatus();

} // namespace status_check
