#pragma once
// Reconnecting devices before a device action: each device is closed at the print service and
// opened again, so the action runs on a fresh connection. A device that cannot be reopened is
// dropped from the selection (HttpApi::batchIdsList, connectIdsList, printerIdMap) with the
// toast "printerDis".
//
// A reconnect already running for a device is shared: a second call for the same device waits
// for the same close-and-open cycle and gets the same result.
//
// A reconnect that finishes after its device left the shared state (logout, disconnect, a
// failed status check) does not put it back: the handle it opened is closed again and the
// result reports the device as not reconnected.
//
// All functions run on the GUI thread and never raise: every device ends with a result
// (a device without a row, or a reply without a printer id, gives success false).
#include "core/request/item.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <chrono>

// The outcome of one device's reconnect. message: the service's msg after a successful open,
// "打印机id不存在" when the device had no printer id, otherwise the reason it failed ("" when
// the device could not be opened).
struct connectResult {
    qint64 id = 0;
    bool success = false;
    QString message;
};

struct ReconnectOptions {
    bool customizeRetry = false;
    // Only with customizeRetry:
    bool isWait = true;
    int retryCount = 3;
    std::chrono::milliseconds retryWaitTime{500};
};

namespace reconnect {

inline constexpr const char *noPrinterIdMessage = "打印机id不存在";

// Every device of HttpApi::batchIdsList (at most five at a time); then the batch size on
// HttpApi::connectPrinterCount. Results in the order the devices finished.
QCoro::Task<QList<connectResult>> reconnect();
// The selected devices whose port name contains neither "COM" nor "ttyUSB".
QCoro::Task<QList<connectResult>> reconnect1();
// After a device restart: the toast "ReconnectAfterRestarts", then the non-serial selected
// devices with up to ten opens 500 ms apart.
QCoro::Task<QList<connectResult>> customizeConnect();

// One device's reconnect, shared while it runs (the options of a joining call are ignored).
QCoro::Task<connectResult> reconnectTask(qint64 deviceId, ReconnectOptions options = {});

// Opening with the fixed rule: up to three opens 500 ms apart, a single one when the service
// reports -372 (USB device not present).
QCoro::Task<connectResult> connectPrinter(qint64 deviceId, ItemPtr row);
// Opening with the caller's rule: up to retryCount opens; with isWait, retryWaitTime between
// them with the loading overlay shown during each further attempt.
QCoro::Task<connectResult> connectPrinterRetry(qint64 deviceId, ItemPtr row, bool isWait, int retryCount,
                                               std::chrono::milliseconds retryWaitTime);

// Reconnects running now (device ids).
QList<qint64> ongoingReconnects();

} // namespace reconnect
