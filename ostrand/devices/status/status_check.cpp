/*
 * Hands the status worker the program's own decoder and waits until its check ends.
 */
#include "devices/status/status_check.h"

#include "core/status_worker/check_status.h"
#include "devices/status/printer_info.h"

namespace status_check {

QCoro::Task<void> checkBatchStatus()
{
    co_await check_status::openIsolate(&printer_info::analysisPrinterStatusValue);
}

} // namespace status_check
