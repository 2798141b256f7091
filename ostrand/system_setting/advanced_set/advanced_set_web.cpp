// The web-file panel of the update centre: its list of files and the batch that sends several
// files one after another, each to the devices one after another.
#include "system_setting/advanced_set/advanced_set_bloc.h"

#include "core/request/http_api.h"
#include "core/request/promise.h"
#include "core/tool/config/fuction_type.h"
#include "core/tool/device/completion.h"
#include "core/tool/device/reconnect.h"
#include "core/tool/error_hooks.h"
#include "core/tool/files/cache_utils.h"
#include "core/tool/files/file.h"
#include "core/request/device_list.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/timing.h"
#include "core/tool/toast_service.h"
#include "devices/account/account_check.h"
#include "system_setting/advanced_set/download_request.h"
#include "system_setting/advanced_set/progress_poll.h"
#include "system_setting/advanced_set/update_toasts.h"

#include <QElapsedTimer>
#include <QFileInfo>

using namespace std::chrono_literals;

namespace {

// Counts the first try as well: one send and up to five retries, logged as 1/5 to 5/5.
constexpr int kAttempts = 6;
// Waited before each retry but not before the first try, so a device that keeps failing adds five
// pauses, 2.5 seconds in all before any scaling.
constexpr std::chrono::milliseconds kRetryPause{500};
// Applies to one attempt, not to the device. A device that accepts each send but does not finish
// can hold the batch for 6 x 300 = 1800 seconds before any scaling, plus the pauses.
constexpr std::chrono::seconds kPollLimit{300};

// One device's progress poll of the batch: its first outcome is final.
struct WebPoll {
    QString printerId;
    QElapsedTimer started;
    // Completed by webPollTick and awaited by pollProgressForPrinter; true means the device
    // reported the file as finished.
    device_tasks::Completion<bool> result;
};

// Gets null when the poll is already gone. While it waits for a reply, its own shared_ptr keeps
// the poll alive. A tick is not held back by an earlier one still waiting, hence the second done()
// test after the wait.
QCoro::Task<void> webPollTick(std::shared_ptr<WebPoll> poll)
{
    if (!poll || poll->result.done())
        co_return;
    // A time-out counts as a failed attempt, so downloadToPrinterWithRetry sends the file again if
    // it has tries left.
    if (poll->started.elapsed() > timing::scaled(kPollLimit).count()) {
        poll->result.complete(false);
        co_return;
    }
    try {
        const promise::Reply reply = co_await promise::getProcess(poll->printerId);
        if (poll->result.done())
            co_return; // a later reply of an ended poll
        const progress_poll::Reading reading = progress_poll::read(reply);
        // A silent device is not a failure at once, unlike in progressTick; the time limit above
        // is what ends its poll.
        if (!reply || !reading.hasCustom)
            co_return; // no answer yet: the poll goes on
        switch (reading.outcome) {
        case progress_poll::Reading::Outcome::done:
            poll->result.complete(true);
            break;
        case progress_poll::Reading::Outcome::running:
            break;
        // Any outcome other than done or running ends this attempt, and the log keeps the device's
        // own code and value.
        default:
            LogUtils::d(QStringLiteral("Web poll error: printerId=%1, code=%2, value=%3")
                            .arg(poll->printerId)
                            .arg(reading.code)
                            .arg(reading.value));
            poll->result.complete(false);
        }
    } catch (...) {
        LogUtils::d(QStringLiteral("Web poll error: printerId=") + poll->printerId + QStringLiteral(", ")
                    + error_hooks::describeCurrentException());
        // Turns an exception into a plain failure, so the waiting coroutine wakes now instead of
        // at a later tick.
        poll->result.complete(false);
    }
}

} // namespace

// Accepts both separators, since a path may carry either. For C:\web\index.html the last backslash
// is at 6 and there is no slash (-1), so the text from 7 on is returned. With neither present the
// cut is -1 and the whole string comes back.
QString AdvancedSetBloc::getFileNameFromPath(const QString &path)
{
    const int cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

// Gives the name for one file and a count such as "3 files" for more. With an empty list it falls
// back to the last dropped file, the same order of choice as startWebFileDownload uses.
QString AdvancedSetBloc::buildWebPathDisplayString() const
{
    const QStringList &list = _state.webPathList;
    QString text;
    if (list.size() == 1)
        text = getFileNameFromPath(list.first());
    else if (list.size() > 1)
        text = QString::number(list.size()) + QStringLiteral(" files");
    if (text.isEmpty() && !_state.webFilePath.isEmpty())
        text = getFileNameFromPath(_state.webFilePath);
    return text;
}

QString AdvancedSetBloc::webPathToolTip() const
{
    return _state.webPathList.isEmpty() ? _state.webFilePath : _state.webPathList.join(QLatin1Char('\n'));
}

// Holds busy while the file dialog is open, so that no download or second dialog starts from this
// page meanwhile.
QCoro::Task<void> AdvancedSetBloc::addWebFiles()
{
    if (_state.busy || _state.isWebDownloading)
        co_return;
    _state.busy = true;
    publish();
    QPointer<AdvancedSetBloc> self(this);
    try {
        file::PickOptions options;
        options.multiple = true;
        const QStringList paths = co_await file::pickFilePaths(options);
        if (!self)
            co_return;
        // Picking b and c when the list holds a and b gives a, b, c: the order is kept and an
        // exact repeat is skipped.
        for (const QString &path : paths)
            if (!_state.webPathList.contains(path))
                _state.webPathList.append(path);
    } catch (...) {
        // The exception may arrive after the page is gone, so this test comes before any use of
        // the state here too.
        if (!self)
            co_return;
        debug_log::debugLog(QStringLiteral("_addWebFiles: ") + error_hooks::describeCurrentException());
    }
    // Reached after a pick and after a caught exception alike, so busy is given back in both
    // cases.
    _state.busy = false;
    publish();
}

// Has no busy test: a running batch works from its own copy of the list, so a removal does not
// shift the files it still has to send.
void AdvancedSetBloc::removeWebFile(int index)
{
    if (index < 0 || index >= _state.webPathList.size())
        return;
    _state.webPathList.removeAt(index);
    publish();
}

// Refused during a batch, because the batch is still adding to the failure records that are
// cleared here.
void AdvancedSetBloc::clearWebFiles()
{
    if (_state.busy || _state.isWebDownloading)
        return;
    _state.webPathList.clear();
    _state.webFailedRecords.clear();
    publish();
}

// Checks the files and the configured function type first, then takes one of two ways: a single
// file goes through fileDownLoad, several go through the batch with its own dialog.
QCoro::Task<void> AdvancedSetBloc::startWebFileDownload()
{
    if (_state.busy || _state.isWebDownloading)
        co_return;
    QStringList files = _state.webPathList;
    if (files.isEmpty() && !_state.webFilePath.isEmpty())
        files.append(_state.webFilePath);
    if (files.isEmpty()) {
        update_toasts::show("fileNotExist");
        co_return;
    }
    const QString method =
        fuction_type::webFunctionType(update_kinds::member(update_kinds::member(_state.fileConfig, "WebFileDownloadParam"), "FunctionType"));
    if (method.isEmpty()) {
        update_toasts::show("setFileType");
        co_return;
    }
    // Sends a cache copy, not the chosen file itself, and leaves isWebDownloading alone because
    // the batch dialog is not used here.
    if (files.size() == 1) {
        if (!QFileInfo(files.first()).isFile()) {
            update_toasts::show("fileNotExist");
            co_return;
        }
        const QString copy = CacheUtils::newCacheFile(files.first());
        if (copy.isEmpty())
            co_return;
        auto single = fileDownLoad(copy, QString::fromLatin1(update_kinds::webFile), method);
        co_await std::move(single);
        co_return;
    }
    QPointer<AdvancedSetBloc> self(this);
    // Both flags are set before the first wait; otherwise a second start could pass the guard at
    // the top while this one is suspended.
    _state.isWebDownloading = true;
    _state.busy = true;
    _state.webFailedRecords.clear();
    showWebMultiProgressDialog(int(files.size()));
    try {
        auto batch = downloadWebFilesSequentially(files, method);
        co_await std::move(batch);
    } catch (...) {
        if (!self)
            co_return;
        debug_log::debugLog(QStringLiteral("_startWebFileDownload: ") + error_hooks::describeCurrentException());
        // The dialog can only be closed in its end state: an aborted batch ends there too.
        _state.webDownloadFinished = true;
        _state.webCurrentFileName.clear();
    }
    if (!self)
        co_return;
    // Reached after a full, a refused and an aborted batch, so the page is released in each case.
    _state.isWebDownloading = false;
    _state.busy = false;
    publish();
}

// Resets the counters and publishes them before the signal, so the dialog does not open on the
// numbers of the last batch. The failure records are cleared by the caller.
void AdvancedSetBloc::showWebMultiProgressDialog(int n)
{
    _state.webTotalCount = n;
    _state.webCurrentIndex = 0;
    _state.webSuccessCount = 0;
    _state.webCurrentFileName.clear();
    _state.webDownloadFinished = false;
    publish();
    emit webDialogRequested();
}

// Does nothing while files are still being sent; the batch must reach its end state first.
void AdvancedSetBloc::closeWebDialog()
{
    if (!_state.webDownloadFinished)
        return;
    _state.webDownloadFinished = false;
    publish();
}

// Reconnects, asks whether printers may be changed, then sends file by file. A file that fails is
// recorded and the batch goes on. Both lists are taken by value because they must last across the
// waits.
QCoro::Task<void> AdvancedSetBloc::downloadWebFilesSequentially(QStringList files, QString method)
{
    QPointer<AdvancedSetBloc> self(this);
    co_await reconnect::reconnect();
    if (!self)
        co_return;
    bool allowed = false;
    if (!HttpApi::batchIdsList.isEmpty()) {
        auto check = account_check::mayChangePrinters();
        allowed = co_await std::move(check);
        if (!self)
            co_return;
    }
    // The device list is tested again because it is shared and may have changed during the check.
    // The end state is set so that closeWebDialog can close the dialog although nothing was sent.
    if (!allowed || HttpApi::batchIdsList.isEmpty()) {
        _state.webDownloadFinished = true;
        publish();
        co_return;
    }
    for (int i = 0; i < files.size(); ++i) {
        const QString path = files[i];
        const QString name = getFileNameFromPath(path);
        _state.webCurrentIndex = i + 1;
        _state.webCurrentFileName = name;
        publish();
        // Gives one record for the file rather than one per device, since no device was tried.
        if (!QFileInfo(path).isFile()) {
            _state.webFailedRecords.append({name, QStringLiteral("file not found")});
        } else if (const QString copy = CacheUtils::newCacheFile(path); copy.isEmpty()) {
            _state.webFailedRecords.append({name, QStringLiteral("cache error")});
        } else {
            auto toAll = downloadSingleFileToAllPrinters(copy, name, method);
            const QList<WebFileFailedRecord> records = co_await std::move(toAll);
            if (!self)
                co_return;
            // Counts files, not devices: a file missed by one of its devices is not a success.
            if (records.isEmpty())
                ++_state.webSuccessCount;
            else
                _state.webFailedRecords.append(records);
        }
        publish();
    }
    _state.webDownloadFinished = true;
    _state.webCurrentFileName.clear();
    publish();
    // The two numbers have different units. With three files and two devices, where the second
    // file fails on both, the toast reports 2/3 files as done and 2 failures.
    if (_state.webFailedRecords.isEmpty() && _state.webSuccessCount == files.size())
        update_toasts::show("downSuccess");
    else
        ToastService::showToast(QStringLiteral("%1/%2 %3, %4 %5")
                                    .arg(_state.webSuccessCount)
                                    .arg(files.size())
                                    .arg(translate(QStringLiteral("downSuccess")))
                                    .arg(_state.webFailedRecords.size())
                                    .arg(translate(QStringLiteral("downFailed"))));
}

// Returns one record for each device that did not get the file; an empty list is what the batch
// counts as success.
QCoro::Task<QList<WebFileFailedRecord>> AdvancedSetBloc::downloadSingleFileToAllPrinters(QString copyPath,
                                                                                         QString fileName,
                                                                                         QString method)
{
    QList<WebFileFailedRecord> records;
    // A copy, because the shared list may change during the waits and that would upset a loop
    // running over it.
    const QList<qint64> batch = HttpApi::batchIdsList;
    QPointer<AdvancedSetBloc> self(this);
    for (const qint64 id : batch) {
        const QString device = device_list::deviceLabel(id);
        if (!HttpApi::printerIdMap.contains(id)) {
            // Not open at the print service: it did not get the file.
            records.append({fileName, device + QStringLiteral(": ") + translate(QStringLiteral("noPrinterId"))});
            continue;
        }
        const QString printerId = HttpApi::printerIdMap.value(id);
        co_await promise::setDelayTime(printerId);
        // The records so far are returned just to end the coroutine: the caller finds the page
        // gone as well and drops them.
        if (!self)
            co_return records;
        auto attempt = downloadToPrinterWithRetry(printerId, copyPath, method);
        const bool ok = co_await std::move(attempt);
        if (!self)
            co_return records;
        if (!ok) {
            records.append({fileName, device});
            LogUtils::d(QStringLiteral("Web download failed for file=%1, printer=%2, device=%3").arg(fileName, printerId, device));
        }
    }
    co_return records;
}

// An attempt is a whole send followed by its progress poll. The first attempt reported as finished
// returns true; false means that all six were used up.
QCoro::Task<bool> AdvancedSetBloc::downloadToPrinterWithRetry(QString printerId, QString copyPath, QString method)
{
    // The configuration's values, with their defaults, taken before the first wait.
    const nlohmann::ordered_json param = update_kinds::member(_state.fileConfig, "WebFileDownloadParam");
    const int packageSize = download_request::optionalInt(param, "PackageLength", 0);
    const int preMethod = download_request::optionalInt(param, "pre_method", 0);
    // Sent one higher than configured, as in btFirmwareApplyLoad: a missing value or 0 goes out as
    // 1, and 2 as 3.
    const int downloadMethod = download_request::optionalInt(param, "download_method", 0) + 1;
    const QString binParam = download_request::optionalText(param, "bin_param", QString());
    const QString afterCmd = download_request::optionalText(param, "after_cmd", QString());
    const QString type = QString::fromLatin1(update_kinds::webFile);

    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0) {
            LogUtils::d(QStringLiteral("Web file download retry %1/%2 for printer %3").arg(attempt).arg(kAttempts - 1).arg(printerId));
            co_await timing::sleep(kRetryPause);
        }
        // Named first: the call's default options are a temporary.
        auto request = promise::downLoadFile(printerId, type, method, copyPath, packageSize, 0, preMethod,
                                             downloadMethod, binParam, afterCmd);
        const promise::Reply reply = co_await std::move(request);
        const int code = reply ? reply->value("code", -1) : -1;
        // A refused call uses up an attempt and skips the poll, as there is no download to follow.
        if (code != 0) {
            LogUtils::d(QStringLiteral("Web download call failed for %1, attempt %2, code=%3").arg(printerId).arg(attempt).arg(code));
            continue;
        }
        auto poll = pollProgressForPrinter(printerId);
        const bool done = co_await std::move(poll);
        if (done)
            co_return true;
    }
    LogUtils::d(QStringLiteral("Web download exhausted retries for ") + printerId);
    co_return false;
}

// Turns the periodic ticks into one awaited answer for a single attempt. The timer lives in this
// coroutine, so it is gone when the answer is returned.
QCoro::Task<bool> AdvancedSetBloc::pollProgressForPrinter(QString printerId)
{
    auto poll = std::make_shared<WebPoll>();
    poll->printerId = printerId;
    poll->started.start();
    // The callback does not own the poll, but a tick that has started does. A reply arriving after
    // this coroutine has returned therefore still finds a valid WebPoll and is dropped there.
    const std::weak_ptr<WebPoll> weak = poll;
    progress_poll::PeriodicPoll timer(1000ms, [weak] { return webPollTick(weak.lock()); });
    timer.start();
    const bool result = co_await poll->result.wait();
    timer.stop();
    co_return result;
}
