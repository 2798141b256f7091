/*
 * Asks each printer of the current batch for its status on a short-lived thread and updates the
 * shared connection lists from the answers. openIsolate takes a copy of the batch and the id map,
 * runWorker passes it to the new thread, and serve awaits checkStatus there, which starts one
 * sendAsyncTask per device. The reads return as a queued call. Decoding and the changes to
 * HttpApi's lists come after that, back in openIsolate, and only for devices whose printer id
 * still matches the copy.
 */
#include "core/status_worker/check_status.h"

#include "core/request/http_api.h"
#include "core/request/promise.h"
#include "core/request/request_log.h"
#include "core/tool/command/custom_instruction.h"
#include "core/tool/device/completion.h"
#include "core/tool/log_utils.h"
#include "core/tool/toast_service.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThread>

#include <memory>

namespace check_status {
namespace {

constexpr int kValueRead = 1;
const char *const kPrinterIdMap = "printerIdMap";

QString describe(const QList<PrinterIDAndState> &results)
{
    QStringList parts;
    // Both texts go in through one arg call, so a "%3" inside a status text is not taken for a
    // place marker.
    for (const auto &r : results)
        parts << QStringLiteral("{deviceId: %1, stateText: %2, ok: %3}")
                     .arg(r.deviceId)
                     .arg(r.stateText, r.ok ? QStringLiteral("true") : QStringLiteral("false"));
    return '[' + parts.join(QStringLiteral(", ")) + ']';
}

// The request message as the worker received it.
QString describe(const StatusRequest &request)
{
    QStringList ids;
    for (qint64 id : request.batchIdsList)
        ids << QString::number(id);
    QStringList printers;
    for (auto it = request.printerIdMap.cbegin(); it != request.printerIdMap.cend(); ++it)
        printers << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
    return QStringLiteral("{batchIdsList: [%1], printerIdMap: {%2}}")
        .arg(ids.join(QStringLiteral(", ")), printers.join(QStringLiteral(", ")));
}

// QVariantMap has text keys, so device 42 is stored under "42". sendAsyncTask has to build the
// same decimal text to find its printer id.
QVariantMap toVariant(const QMap<qint64, QString> &map)
{
    QVariantMap out;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        out.insert(QString::number(it.key()), it.value());
    return out;
}

// Whether the device still has the connection the check was made for.
bool sameConnection(const StatusRequest &request, qint64 deviceId)
{
    // With 7 -> "A" in the request and 7 -> "B" now, the last comparison gives false. The contains
    // tests are needed as well: a missing entry reads as an empty text on both sides and would
    // compare equal.
    return HttpApi::connectIdsList.contains(deviceId) && HttpApi::printerIdMap.contains(deviceId)
           && HttpApi::printerIdMap.value(deviceId) == request.printerIdMap.value(deviceId);
}

// The worker's side: runs on the worker thread, posts its reply to the GUI side's context.
QCoro::Task<void> serve(StatusRequest request, QPointer<QObject> replyPort,
                        device_tasks::Completion<QList<StatusRead>> reply)
{
    QList<StatusRead> reads;
    try {
        reads = co_await checkStatus(std::move(request));
    } catch (const std::exception &e) {
        // Nothing is dropped for a fault of the worker itself: the GUI side gets what it has.
        request_log::print(QStringLiteral("status worker error: ") + QString::fromUtf8(e.what()));
    }
    // The lambda holds its own copy of the reads and runs on the port's thread, so the reply is
    // completed there and not on the worker. When the port is gone, nothing is posted.
    if (replyPort)
        QMetaObject::invokeMethod(replyPort.data(), [reply, reads]() mutable { reply.complete(reads); },
                                  Qt::QueuedConnection);
    // Ending the event loop makes QThread::finished fire, which releases the thread and the worker
    // object. It is reached after a caught error too; otherwise the thread would keep running.
    QThread::currentThread()->quit();
}

} // namespace

QCoro::Task<StatusRead> sendAsyncTask(SinglePrinterTaskParams params)
{
    StatusRead read{params.id, false, QString()};
    try {
        // An id that is not in the map gives an empty printer id here, not an error.
        const QString printerId = params.data.value(kPrinterIdMap).toMap().value(QString::number(params.id)).toString();
        const promise::Reply reply = co_await promise::getResponseData(
            printerId, custom_instruction::getVal(QStringLiteral("printer_status")), kValueRead, 1);
        QString data;
        // Stays -1 unless the reply holds an integer code, so a null reply or one without a code
        // cannot pass for the success code 0.
        int code = -1;
        if (reply && reply->is_object()) {
            // The type is tested before get, which throws on a mismatch. A 701 reply whose data is
            // null therefore still counts as an answer.
            const auto dataIt = reply->find("data");
            if (dataIt != reply->end() && dataIt->is_string())
                data = QString::fromStdString(dataIt->get<std::string>());
            const auto codeIt = reply->find("code");
            if (codeIt != reply->end() && codeIt->is_number_integer())
                code = codeIt->get<int>();
        }
        request_log::print(QStringLiteral("get print status response")
                           + (reply ? QString::fromStdString(reply->dump()) : QStringLiteral("null")));
        request_log::print(QStringLiteral("printer_status -----------> ") + data);
        // 701 always counts as an answer, even without data.
        read.ok = code == 701 || (code == 0 && !data.isEmpty());
        // Code 0 with data gives ok and that data; code 0 with an empty text is a failed read; 701
        // with an empty text is ok. Data that came with any other code is dropped.
        read.data = read.ok ? data : QString();
    } catch (const std::exception &e) {
        request_log::print(QStringLiteral("get print status error ") + QString::fromUtf8(e.what()));
        // The failed read keeps the device id, so the GUI side can still tell which device to
        // close.
        read = StatusRead{params.id, false, QString()};
    }
    co_return read;
}

QCoro::Task<QList<StatusRead>> checkStatus(StatusRequest request)
{
    request_log::print(QStringLiteral("子线程收到： ") + describe(request));
    if (request.batchIdsList.isEmpty())
        co_return {};
    const QVariantMap printerIds = toVariant(request.printerIdMap);
    QList<SinglePrinterTaskParams> inputs;
    // Each input carries the whole map; Qt's implicit sharing makes that a shared reference, not a
    // deep copy.
    for (qint64 id : request.batchIdsList)
        inputs << SinglePrinterTaskParams{id, {{kPrinterIdMap, printerIds}}};
    // Both functions return a StatusRead with the input's id, which is what ties a result to its
    // device when the reads finish out of order.
    co_return co_await asyncTask::asyncTaskCompleter(
        std::move(inputs), [](const SinglePrinterTaskParams &params) { return sendAsyncTask(params); },
        [](const SinglePrinterTaskParams &params, const QString &) { return StatusRead{params.id, false, QString()}; });
}

QCoro::Task<QList<StatusRead>> runWorker(StatusRequest request)
{
    device_tasks::Completion<QList<StatusRead>> reply;
    // Belongs to the calling thread, so a call queued on it runs there. It lives in this
    // coroutine's frame, and once the frame is destroyed the QPointer held by serve is null.
    auto replyPort = std::make_unique<QObject>();
    auto *thread = new QThread;
    auto *worker = new QObject;
    worker->moveToThread(thread);
    // Nothing else owns the thread or the worker. Qt still handles deferred deletions after the
    // loop has stopped, so the worker is released as the thread winds down.
    QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    QPointer<QObject> port = replyPort.get();
    // The queued call runs in the new thread's event loop, because the worker was moved there
    // first. The QCoro task goes on after its handle is dropped, and serve takes its arguments by
    // value since the lambda does not outlive the coroutine.
    QMetaObject::invokeMethod(
        worker, [request, port, reply] { [[maybe_unused]] auto running = serve(request, port, reply); },
        Qt::QueuedConnection);
    co_return co_await reply.wait();
}

QList<PrinterIDAndState> decodeResults(const QList<StatusRead> &reads, const StatusDecoder &decode)
{
    QList<PrinterIDAndState> results;
    for (const StatusRead &read : reads) {
        PrinterIDAndState result{read.deviceId, QString(), read.ok};
        if (read.ok) {
            try {
                const QString decoded = decode ? decode(read.data) : QString();
                // "Ready,Idle" gives "Ready"; a text without a comma comes back whole.
                result.stateText = decoded.section(u',', 0, 0);
            } catch (const std::exception &e) {
                LogUtils::d("check status: the status of device " + QString::number(read.deviceId)
                            + " cannot be decoded: " + QString::fromUtf8(e.what()));
            }
        }
        results << result;
    }
    return results;
}

QCoro::Task<void> openIsolate(StatusDecoder decode)
{
    // Copied before the first await: the shared lists can change while the worker runs, and
    // sameConnection needs the state from the start.
    StatusRequest request{HttpApi::batchIdsList, HttpApi::printerIdMap};
    QList<PrinterIDAndState> results;
    try {
        const QList<StatusRead> reads = co_await runWorker(request);
        results = decodeResults(reads, decode);
    } catch (const std::exception &e) {
        // The results stay empty after an error, so the loop below drops no device, while the
        // overlay is still closed and the batch size still announced.
        LogUtils::d(QStringLiteral("check status error: ") + QString::fromUtf8(e.what()));
    }
    request_log::print(QStringLiteral("主线程收到消息：") + describe(results));
    ToastService::closeLoading();

    for (const PrinterIDAndState &result : results) {
        if (!sameConnection(request, result.deviceId))
            continue;
        if (result.ok) {
            HttpApi::printerIdStatusMap.insert(result.deviceId, result.stateText);
            continue;
        }
        // The close needs the printer id, so the map entry is removed after it. The device leaves
        // both lists and the map together, which keeps them in step.
        co_await promise::printerClose(HttpApi::printerIdMap.value(result.deviceId));
        HttpApi::connectIdsList.removeOne(result.deviceId);
        HttpApi::batchIdsList.removeOne(result.deviceId);
        HttpApi::printerIdMap.remove(result.deviceId);
    }
    request_log::print(QStringLiteral("check status 更新连接数量 ") + QString::number(HttpApi::batchIdsList.size()));
    HttpApi::announceBatchSize();
}

} // namespace check_status
