#pragma once
// The device-list refresh's status check. The batch and the printer-id map are copied into a
// request message for a background worker: a thread of its own with its own event loop and its
// own print-service client, which reads the "printer_status" value of every device (at most
// five at a time) and sends one result per device back to the GUI thread as a queued message.
// The GUI side then decodes the status texts (the translations live there), stores them, and
// closes and drops the devices that did not answer.
//
// Every device ends with a result, whatever its reply (none, an error code, data that cannot be
// decoded, an error on the way). A result arriving for a device whose connection changed while
// the check ran (logout, disconnect, a reconnect under a new printer id) is ignored.
#include "core/tool/device/async_task.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>

// The outcome for one device: the first status text ("" when the read failed) and whether the
// device answered.
struct PrinterIDAndState {
    qint64 deviceId = 0;
    QString stateText;
    bool ok = false;
};

namespace check_status {

// The request message to the worker: copies of HttpApi::batchIdsList and HttpApi::printerIdMap.
struct StatusRequest {
    QList<qint64> batchIdsList;
    QMap<qint64, QString> printerIdMap;
};

// What the worker read for one device: whether it answered, and its status bytes (the reply's
// data, blank-separated hexadecimal text).
struct StatusRead {
    qint64 deviceId = 0;
    bool ok = false;
    QString data;
};

// Turns a status reply's data into its status text (printer_info::analysisPrinterStatusValue
// for the program); may raise for data it cannot decode.
using StatusDecoder = std::function<QString(const QString &statusData)>;

// The whole check, from the GUI thread. The caller shows the loading overlay
// ("checkingConnectStatus") before; it is closed here in every case, before the results are
// applied. Then the batch size goes out on HttpApi::connectPrinterCount.
QCoro::Task<void> openIsolate(StatusDecoder decode);

// The worker's entry (on the worker's thread): the reads of every device of the request, in
// the order they finished; an empty batch gives an empty list.
QCoro::Task<QList<StatusRead>> checkStatus(StatusRequest request);

// One device's read (on the worker's thread); params.data["printerIdMap"] holds the copied map
// (device id in decimal -> printer id). Never raises.
QCoro::Task<StatusRead> sendAsyncTask(SinglePrinterTaskParams params);

// The reads decoded into results: a read that failed stays failed; a successful one gets the
// part of its decoded text before the first ",". Data the decoder refuses gives "" (the device
// did answer).
QList<PrinterIDAndState> decodeResults(const QList<StatusRead> &reads, const StatusDecoder &decode);

// Runs checkStatus on a new worker thread and gives its reply on the calling (GUI) thread.
QCoro::Task<QList<StatusRead>> runWorker(StatusRequest request);

} // namespace check_status
