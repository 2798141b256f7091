/*
 * Closes and reopens device connections at the print service, keeping one running cycle per
 * device. The batch functions choose ids, runAll passes them to reconnectTask, and that joins a
 * run found in ongoing() or starts reconnectDevice, which closes the old handle, pauses and enters
 * one of two open loops. Both loops use openOnce for an attempt, succeed for a device that opened
 * and dropDevice for giving up. HttpApi's id lists and printerIdMap are shared state that can
 * change during a co_await, so commitOpen checks the lists again before it stores the new printer
 * id.
 */
#include "core/tool/device/reconnect.h"

#include "core/request/device_list.h"
#include "core/request/http_api.h"
#include "core/request/promise.h"
#include "core/tool/device/async_task.h"
#include "core/tool/device/completion.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/timing.h"
#include "core/tool/toast_service.h"

#include <QHash>

namespace reconnect {
namespace {

using promise::Json;
using device_tasks::SharedTask;

// The reconnect running for a device; the token tells this run's entry from a later one's.
struct Ongoing {
    SharedTask<connectResult> task;
    // Compared by address, not by content: each run allocates its own int, and the number in it is
    // not read.
    std::shared_ptr<int> token;
};

QHash<qint64, Ongoing> &ongoing()
{
    // The table has no lock, so it relies on its callers staying on the GUI thread.
    static QHash<qint64, Ongoing> tasks;
    return tasks;
}

// A missing entry is normal here: a run that ends before its first suspension releases before
// reconnectTask has inserted anything.
void release(qint64 deviceId, const std::shared_ptr<int> &token)
{
    auto &tasks = ongoing();
    if (const auto it = tasks.constFind(deviceId); it != tasks.constEnd() && it->token == token)
        tasks.remove(deviceId);
}

QString describe(const promise::Reply &reply)
{
    return reply ? QString::fromStdString(reply->dump()) : QStringLiteral("null");
}

QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// Gives -1 for a null reply, a non-object and a missing or non-integer code. A code sent as the
// text "0" therefore also reads as -1 and counts as a failed open.
int replyCode(const promise::Reply &reply)
{
    if (!reply || !reply->is_object())
        return -1;
    const auto code = reply->find("code");
    return code != reply->end() && code->is_number_integer() ? code->get<int>() : -1;
}

// Missing and non-text members both give the empty text. A numeric printerid is not converted, so
// openOnce treats such a reply as not opened.
QString textMember(const Json &reply, const char *member)
{
    const auto it = reply.find(member);
    return it != reply.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Closes the loading overlay when the scope ends, however it ends.
struct LoadingGuard {
    // Lets close() act once per show(): the retry loop closes after each attempt and the
    // destructor closes again at the end of the scope.
    bool shown = false;
    void show()
    {
        ToastService::showLoading(QString());
        shown = true;
    }
    void close()
    {
        if (shown)
            ToastService::closeLoading();
        shown = false;
    }
    ~LoadingGuard() { close(); }
};

// The device could not be reopened: it leaves the selection and the open devices.
void dropDevice(qint64 deviceId, const ItemPtr &row)
{
    // Called directly because connectPrinter has no LoadingGuard, so it also runs when no overlay
    // was shown here.
    ToastService::closeLoading();
    HttpApi::forgetConnection(deviceId);
    ToastService::showToast(translate(QStringLiteral("printerDis"), {{QStringLiteral("name"), row->deviceRecord.name}}));
}

// Stores the printer id of a successful open, unless the device left the shared state while it
// was being opened; then the handle opened here is closed again.
QCoro::Task<connectResult> commitOpen(qint64 deviceId, const Json &reply, const QString &printerId, int code)
{
    connectResult result{deviceId, true, textMember(reply, "msg")};
    // Being in either list is enough to keep the connection. If device 7 left both while its open
    // returned code 0, the new handle is closed, the result is a failure and printerIdMap stays
    // untouched. No co_await may come between this check and the insert below, or the check could
    // be outdated.
    if (!HttpApi::batchIdsList.contains(deviceId) && !HttpApi::connectIdsList.contains(deviceId)) {
        LogUtils::d("*** connectPrinter ***  设备已不在连接列表中，关闭新打开的连接 id" + QString::number(deviceId));
        // 715: the service already held the device open for someone else; that handle is not ours.
        if (code == 0)
            co_await promise::printerClose(printerId);
        co_return connectResult{deviceId, false, QStringLiteral("the device left the selection while it was reopened")};
    }
    // Replaces the id that was closed at the start of the cycle, so the next reconnectDevice
    // closes the handle opened here.
    HttpApi::printerIdMap.insert(deviceId, printerId);
    co_return result;
}

// One open attempt: the reply, whether it opened the device, and its printer id.
struct Attempt {
    promise::Reply reply;
    int code = -1;
    QString printerId;
    // True only for code 0 or 715 together with a non-empty printerId. It also implies a non-null
    // reply, which succeed relies on when it dereferences it.
    bool opened = false;
};

QCoro::Task<Attempt> openOnce(const ItemPtr &row)
{
    Attempt attempt;
    try {
        attempt.reply = co_await promise::printerOpen(row->deviceRecord.toJson());
    } catch (const std::exception &e) {
        // A device record the service cannot be asked to open counts as a failed open.
        LogUtils::d(QStringLiteral("*** connectPrinter ***  open error: ") + QString::fromUtf8(e.what()));
    }
    // After an exception the reply is still null, so the code becomes -1 and the loops see an
    // ordinary failure that they may retry.
    attempt.code = replyCode(attempt.reply);
    // Code 0 without a printerid stays unopened and is retried, while code 715 with one counts as
    // opened.
    if (attempt.reply && (attempt.code == 0 || attempt.code == 715)) {
        attempt.printerId = textMember(*attempt.reply, "printerid");
        attempt.opened = !attempt.printerId.isEmpty();
        if (!attempt.opened)
            LogUtils::d("*** connectPrinter ***  open reply without printerid " + describe(attempt.reply));
    }
    co_return attempt;
}

// Holds the attempt by reference across its awaits. That works because both loops await it
// directly with the attempt in their own frame; started detached, it would be left with a dangling
// reference.
QCoro::Task<connectResult> succeed(qint64 deviceId, const Attempt &attempt)
{
    // Done before commitOpen, so that a device leaving the lists during this wait is still noticed
    // there.
    co_await promise::setDelayTime(attempt.printerId);
    co_return co_await commitOpen(deviceId, *attempt.reply, attempt.printerId, attempt.code);
}

QCoro::Task<connectResult> reconnectDevice(qint64 deviceId, ReconnectOptions options)
{
    // Without an id there is no handle to close, so the run ends before the service is asked and
    // the device stays selected.
    const QString printerId = HttpApi::printerIdMap.value(deviceId);
    if (printerId.isEmpty())
        co_return connectResult{deviceId, false, QString::fromUtf8(noPrinterIdMessage)};

    // Looked up before the close, so a device without a row keeps the connection it has.
    ItemPtr row;
    try {
        row = device_list::getPrinterInfoById(deviceId);
    } catch (const std::exception &e) {
        LogUtils::d("***reconnectTask*** " + QString::fromUtf8(e.what()));
        co_return connectResult{deviceId, false, QString::fromUtf8(e.what())};
    }

    // The result is only logged: a close reported as failed still leads to the open, where 715 is
    // accepted.
    const promise::Reply closed = co_await promise::printerClose(printerId);
    LogUtils::d("***reconnectTask*** 关闭打印机结果 >" + describe(closed) + " 打印机id" + printerId);
    LogUtils::d("***reconnectTask*** 获取当前打印机的设备信息 >" + QString::fromStdString(row->toJson().dump()));
    co_await timing::sleep(std::chrono::milliseconds(100));

    if (options.customizeRetry) {
        LogUtils::d(QStringLiteral("***reconnectTask*** 自定义重连方式 "));
        co_return co_await connectPrinterRetry(deviceId, row, options.isWait, options.retryCount, options.retryWaitTime);
    }
    co_return co_await connectPrinter(deviceId, row);
}

// The device's reconnect; its entry in ongoing() goes as soon as it has finished, however.
QCoro::Task<connectResult> reconnectAndRelease(qint64 deviceId, ReconnectOptions options, std::shared_ptr<int> token)
{
    try {
        connectResult result = co_await reconnectDevice(deviceId, options);
        // Released before co_return, so a waiter that resumes and asks again at once starts a new
        // cycle instead of joining this finished one.
        release(deviceId, token);
        co_return result;
    } catch (...) {
        // Without this, later calls for the device would join the failed run.
        release(deviceId, token);
        throw;
    }
}

// The match is case-sensitive and works on any part of the text: "COM3" and "/dev/ttyUSB0" are
// serial, "com3" is not. A record without a port counts as non-serial.
bool isSerialPort(const ItemPtr &row)
{
    const QString port = row->deviceRecord.serialNumber.value_or(QString());
    return port.contains(QStringLiteral("COM")) || port.contains(QStringLiteral("ttyUSB"));
}

// Takes the ids by value, so devices that dropDevice removes from the selection during the run do
// not change the list being worked through.
QCoro::Task<QList<connectResult>> runAll(QList<qint64> ids, ReconnectOptions options)
{
    co_return co_await asyncTask::asyncTaskCompleter(
        std::move(ids), [options](const qint64 &id) { return reconnectTask(id, options); },
        [](const qint64 &id, const QString &error) { return connectResult{id, false, error}; });
}

// The selected devices that are not serial devices.
QList<qint64> nonSerialSelection(const QString &tag)
{
    QList<qint64> taken;
    for (qint64 id : HttpApi::batchIdsList) {
        ItemPtr row;
        try {
            row = device_list::getPrinterInfoById(id);
        } catch (const std::exception &e) {
            LogUtils::d("*** " + tag + " ***  " + QString::fromUtf8(e.what()));
            // A device without a row yields no result at all here, whereas reconnect() lists it
            // with success false.
            continue;
        }
        LogUtils::d("*** " + tag + " ***  printerPort> " + row->deviceRecord.serialNumber.value_or(QString()));
        if (!isSerialPort(row))
            taken << id;
    }
    return taken;
}

QCoro::Task<QList<connectResult>> reconnectNonSerial(QString tag, ReconnectOptions options)
{
    const QList<qint64> ids = nonSerialSelection(tag);
    QList<connectResult> results;
    if (!ids.isEmpty())
        results = co_await runAll(ids, options);
    // Announced after the run, so devices dropped by it are already out of the count, and also
    // when there was nothing to reconnect.
    HttpApi::announceBatchSize();
    for (const connectResult &result : results)
        LogUtils::d("*** reconnect1 *** 打印机id >" + QString::number(result.id) + " 重连结果为> " + flag(result.success));
    co_return results;
}

} // namespace

QCoro::Task<QList<connectResult>> reconnect()
{
    LogUtils::d(QStringLiteral("***reconnect***reconnect  Start"));
    const QList<connectResult> results = co_await runAll(HttpApi::batchIdsList, {});
    HttpApi::announceBatchSize();
    for (const connectResult &result : results)
        LogUtils::d("*** reconnect ***  重连旧 result 打印机id " + QString::number(result.id) + "+" + flag(result.success));
    LogUtils::d(QStringLiteral("***reconnect***reconnect  end"));
    co_return results;
}

QCoro::Task<QList<connectResult>> reconnect1()
{
    LogUtils::d(QStringLiteral("*** reconnect1 ***  重连1"));
    co_return co_await reconnectNonSerial(QStringLiteral("reconnect1"), {});
}

QCoro::Task<QList<connectResult>> customizeConnect()
{
    ToastService::showToast(translate(QStringLiteral("ReconnectAfterRestarts")));
    LogUtils::d(QStringLiteral("*** customizeConnect ***  重连1"));
    // Ten opens have nine waits between them, so a restarting device gets at least 4.5 seconds to
    // come back, plus the time the opens take.
    ReconnectOptions options;
    options.customizeRetry = true;
    options.isWait = true;
    options.retryCount = 10;
    options.retryWaitTime = std::chrono::milliseconds(500);
    co_return co_await reconnectNonSerial(QStringLiteral("customizeConnect"), options);
}

QCoro::Task<connectResult> reconnectTask(qint64 deviceId, ReconnectOptions options)
{
    auto &tasks = ongoing();
    // Keep this lookup and the insert below free of a co_await between them, or a second call
    // could find no entry and start a second cycle.
    if (const auto it = tasks.constFind(deviceId); it != tasks.constEnd()) {
        LogUtils::d("***reconnectTask*** 打印机id" + QString::number(deviceId) + " 已有重连任务进行中，复用进行中的任务");
        co_return co_await it->task.wait();
    }
    auto token = std::make_shared<int>(0);
    const auto task = SharedTask<connectResult>::start(reconnectAndRelease(deviceId, options, token));
    // A run can finish inside start(), for example when the device has no printer id. Its release
    // has then already happened, so inserting it now would leave an entry that nothing removes and
    // later calls would keep getting the old result.
    if (!task.done())
        tasks.insert(deviceId, Ongoing{task, token});
    co_return co_await task.wait();
}

QCoro::Task<connectResult> connectPrinter(qint64 deviceId, ItemPtr row)
{
    for (int n = 1;; ++n) {
        const Attempt attempt = co_await openOnce(row);
        LogUtils::d("*** connectPrinter ***  连接打印机结果----" + describe(attempt.reply) + "  openRes == null -> "
                    + flag(!attempt.reply));
        // Tested before the limit, so an open that works on the third attempt still counts.
        if (attempt.opened) {
            LogUtils::d(QStringLiteral("*** connectPrinter ***  连接打印机成功"));
            co_return co_await succeed(deviceId, attempt);
        }
        // Three failures mean two waits, 1000 ms in total. A -372 ends the loop on whichever
        // attempt it comes.
        if (n >= 3 || attempt.code == -372) {
            LogUtils::d("*** connectPrinter ***  连接打印机失败了，重试次数为 >" + QString::number(n) + "，id"
                        + QString::number(deviceId));
            dropDevice(deviceId, row);
            co_return connectResult{deviceId, false, QString()};
        }
        LogUtils::d("*** connectPrinter *** 连接失败，500ms 后重试，connectCount >" + QString::number(n) + "，id"
                    + QString::number(deviceId));
        co_await timing::sleep(std::chrono::milliseconds(500));
    }
}

QCoro::Task<connectResult> connectPrinterRetry(qint64 deviceId, ItemPtr row, bool isWait, int retryCount,
                                               std::chrono::milliseconds retryWaitTime)
{
    LoadingGuard loading;
    for (int n = 0;;) {
        const Attempt attempt = co_await openOnce(row);
        // Takes down the overlay of this attempt before the next wait or the success steps. The
        // first attempt runs without one, and the call then does nothing.
        loading.close();
        LogUtils::d("*** connectPrinterRetry *** connectCount" + QString::number(n) + " 连接打印机结果----"
                    + describe(attempt.reply) + "  openRes == null -> " + flag(!attempt.reply));
        ++n;
        if (attempt.opened) {
            LogUtils::d(QStringLiteral("*** connectPrinterRetry ***  连接打印机成功"));
            co_return co_await succeed(deviceId, attempt);
        }
        // n counts finished attempts, so a retryCount of 3 gives three opens, and 0 or less still
        // gives one. Code -372 has no shortcut here, so a USB device that reappears between
        // attempts can still be opened.
        if (n >= retryCount) {
            LogUtils::d("*** connectPrinterRetry ***  id" + QString::number(deviceId) + ",connect fail，connectCount >"
                        + QString::number(n) + ",max retryCount:" + QString::number(retryCount));
            dropDevice(deviceId, row);
            co_return connectResult{deviceId, false, QString()};
        }
        // Without isWait the attempts follow each other with no pause and no overlay.
        if (isWait) {
            LogUtils::d("*** connectPrinterRetry *** wait " + QString::number(retryWaitTime.count())
                        + " ms before reconnect");
            co_await timing::sleep(retryWaitTime);
            loading.show();
            LogUtils::d("*** connectPrinterRetry *** Start reconnect" + QString::number(n));
        }
    }
}

// A copy of the ids in no particular order, which may be outdated after the next co_await.
QList<qint64> ongoingReconnects() { return ongoing().keys(); }

} // namespace reconnect
