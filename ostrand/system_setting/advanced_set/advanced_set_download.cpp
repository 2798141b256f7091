// The per-device download task, the progress rows with their polls, the restart and the load
// step of screen and Bluetooth files.
#include "system_setting/advanced_set/advanced_set_bloc.h"

#include "core/request/device_list.h"
#include "core/request/http_api.h"
#include "core/request/promise.h"
#include "core/tool/command/custom_instruction.h"
#include "core/tool/error_code.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "core/tool/timing.h"
#include "core/tool/toast_service.h"
#include "databases/logs_code.h"
#include "system_setting/advanced_set/download_request.h"
#include "system_setting/advanced_set/progress_poll.h"
#include "system_setting/advanced_set/update_toasts.h"

#include <chrono>

using namespace std::chrono_literals;
using progress_poll::Reading;

// The shared record of one row's poll: the timer's callback and the spawned load step hold it by
// shared_ptr, so it outlives the waits between them. Its row is a working copy that showRow writes
// to the state while the generation still matches.
struct AdvancedSetBloc::RowPoll {
    int generation = 0;    // the dialog the row belongs to
    int index = 0;         // its place in that dialog's progressList
    ProgressFile row;
    QPointer<progress_poll::PeriodicPoll> timer;
    bool ended = false;    // a final reply was acted on; later replies are dropped
    bool loadStep = false; // the poll of the load step after the download
    bool inFlight = false; // a progress request is on its way; the next ticks wait for it
    QElapsedTimer started; // since the download (or the load step) began
};

namespace {

// Tells whether a finished download still needs the load step of btFirmwareApplyLoad. The
// comparison ignores case, unlike the one in isDiyRestartType.
bool isLoadKind(const QString &kind)
{
    for (const char *k : {update_kinds::screenResource, update_kinds::screenFirmware, update_kinds::btFirmware})
        if (kind.compare(QLatin1String(k), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// Sends one device its file and reports a 0 in codes when the service accepted it. On a refusal, a
// missing reply or a missing printer id, codes stays empty and the caller tells the outcomes apart
// by that.
QCoro::Task<SinglePrinterTaskResult> AdvancedSetBloc::downAsyncTask(SinglePrinterTaskParams params)
{
    // What the task needs of the page is copied before the first wait.
    const std::optional<orm::UpdateParam> updateParam = _state.updateParam;
    const nlohmann::ordered_json fileConfig = _state.fileConfig;
    // value() gives an empty string for an id that is not in the map, which the check below relies
    // on.
    const QString printerId = HttpApi::printerIdMap.value(params.id);
    const QString comDesc = download_request::buildComDesc(params.id);
    SinglePrinterTaskResult result{params.id, {}};
    if (printerId.isEmpty()) {
        // Not open at the print service: nothing can be sent to it.
        LogUtils::d(QStringLiteral("*** downAsyncTask *** no printer id for device %1").arg(params.id));
        co_return result;
    }

    co_await promise::setDelayTime(printerId);
    const QString vidPid = params.data.value(QStringLiteral("vidPid")).toString();
    LogUtils::d(QStringLiteral("*** downAsyncTask *** vidPid=") + vidPid);
    const download_request::FileDownloadRequest request =
        download_request::build(params.data, updateParam, fileConfig, comDesc);
    if (!comDesc.isEmpty())
        LogUtils::d(QStringLiteral("*** downAsyncTask *** COM device, desc=") + comDesc);

    const promise::Reply reply = co_await promise::downLoadFile(
        printerId, request.type, request.method, request.path, request.packageSize, request.prefixEnable,
        request.preMethod, request.downloadMethod, request.binParam, request.afterCmd, request.options);
    // A reply without a code reads as -1 and so counts as a refusal, the same as no reply.
    if (reply && reply->value("code", -1) == 0)
        result.codes.append(0);
    co_return result;
}

// Opens the progress dialog with one row per batch device and starts a poll for each, except for
// the devices in refused, which maps a device id to the reason shown in its row.
void AdvancedSetBloc::showCustomDialog(const QString &type, const QString &path, const QMap<qint64, QString> &refused)
{
    // Every row is made before anything starts: a device without exactly one row raises here.
    QList<ProgressFile> rows;
    QList<qint64> ids;
    for (const qint64 id : HttpApi::batchIdsList) {
        // The result is dropped because the call is made for its exception. Raising here leaves
        // the generation and the state as they were, since neither is touched before the loop
        // ends.
        device_list::getPrinterInfoById(id);
        rows.append(ProgressFile::starting(device_list::deviceLabel(id), HttpApi::printerIdMap.value(id), type, path));
        ids.append(id);
    }
    // Cuts off rows of an earlier dialog: polls still running for it keep their old number, so
    // showRow drops what they write.
    ++_dialogGeneration;
    _state.progressList = rows;
    for (int i = 0; i < rows.size(); ++i) {
        auto poll = std::make_shared<RowPoll>();
        poll->generation = _dialogGeneration;
        poll->index = i;
        poll->row = rows[i];
        // A refused device gets an ended row and no timer. failRow changes just the poll's own
        // copy, so the row is written back to the state by hand; the publish after the loop covers
        // it.
        if (refused.contains(ids[i])) {
            failRow(poll, translate(QStringLiteral("downFailed")), refused.value(ids[i]));
            _state.progressList[i] = poll->row;
            continue;
        }
        update_toasts::show("AdvancedWaitTips");
        setTimerProgress(poll);
    }
    publish();
    emit progressDialogRequested();
}

// The caller passes the generation its dialog was opened with, so a late close of dialog 3 does
// nothing once dialog 4 is current.
void AdvancedSetBloc::closeProgressDialog(int generation)
{
    if (generation != _dialogGeneration)
        return;
    // Closing hides the rows but does not end their polls. They run on to their final reply or the
    // time limit, and the toasts, load step and restart that follow still happen.
    ++_dialogGeneration;
    _state.progressList.clear();
    publish();
}

// Includes polls whose dialog has been closed, because they stay in _polls until endPoll removes
// them.
int AdvancedSetBloc::runningPolls() const { return int(_polls.size()); }

void AdvancedSetBloc::showRow(const RowPoll &poll)
{
    if (poll.generation != _dialogGeneration || poll.index >= _state.progressList.size())
        return; // the row's dialog was closed
    _state.progressList[poll.index] = poll.row;
    publish();
}

// Setting ended first makes a reply still on its way be dropped. The timer is freed with
// deleteLater because this usually runs inside a tick that the timer itself started. A poll
// without a timer, such as a refused row, is accepted too.
void AdvancedSetBloc::endPoll(const std::shared_ptr<RowPoll> &poll)
{
    poll->ended = true;
    if (poll->timer) {
        poll->timer->stop();
        poll->timer->deleteLater();
    }
    _polls.removeAll(poll);
}

// Ends the poll and words the row as "failure: reason", or as the failure alone when the reason is
// empty. The dialog does not change until the caller copies the row to the state, usually through
// showRow.
void AdvancedSetBloc::failRow(const std::shared_ptr<RowPoll> &poll, const QString &failure, const QString &reason)
{
    endPoll(poll);
    poll->row.finished = true;
    poll->row.statusText = reason.isEmpty() ? failure : failure + QStringLiteral(": ") + reason;
}

// Used for the download and again for the load step. The callback keeps the poll alive, while the
// poll refers to its timer through a QPointer, so the two do not own each other. The page is held
// by QPointer because a tick may resume after it is gone.
void AdvancedSetBloc::setTimerProgress(const std::shared_ptr<RowPoll> &poll)
{
    poll->started.start();
    QPointer<AdvancedSetBloc> self(this);
    poll->timer = new progress_poll::PeriodicPoll(1000ms, [self, poll] { return progressTick(self, poll); }, this);
    _polls.append(poll);
    poll->timer->start();
}

// One tick of a row's poll: of the download itself, or of the load step that follows it.
QCoro::Task<void> AdvancedSetBloc::progressTick(QPointer<AdvancedSetBloc> bloc, std::shared_ptr<RowPoll> poll)
{
    if (!bloc || poll->ended)
        co_return;
    // Both phases share this tick; loadStep picks the failure wording here and the meaning of a
    // finished reply further down.
    const QString failedKey = poll->loadStep ? QStringLiteral("btFirmwareLoadFailed") : QStringLiteral("downFailed");
    // This test has to stand before the inFlight one: if a request were left unanswered, each
    // later tick would return there and the row would not end.
    if (std::chrono::milliseconds(poll->started.elapsed()) > timing::scaled(rowTimeLimit)) {
        // A device that never ends its download (or whose replies stopped coming) ends here.
        bloc->failRow(poll, translate(failedKey), translate(QStringLiteral("downTimedOut")));
        ToastService::showToast(translate(failedKey));
        bloc->showRow(*poll);
        co_return;
    }
    if (poll->inFlight)
        co_return; // one request per row at a time
    poll->inFlight = true;
    const promise::Reply reply = co_await promise::getProcess(poll->row.printerId);
    poll->inFlight = false;
    // Checked again after the wait, because another tick may have timed the row out meanwhile.
    // Acting on the reply then would give the row a second outcome.
    if (!bloc || poll->ended)
        co_return; // the row ended while this reply was on its way
    const Reading reading = progress_poll::read(reply);
    switch (reading.outcome) {
    // A single missing reply ends the row, whereas webPollTick keeps asking in that case.
    case Reading::Outcome::noReply:
        bloc->failRow(poll, translate(failedKey), translate(QStringLiteral("noProgressReply")));
        ToastService::showToast(translate(failedKey));
        LogsCode::successLog(translate(failedKey));
        break;
    case Reading::Outcome::done: {
        poll->row.finished = true;
        poll->row.progress = reading.percent;
        // Ended before the follow-up work is spawned, so no further tick can see the same finished
        // reply and start that work twice.
        bloc->endPoll(poll);
        const QString kind = poll->row.type;
        // The load step ends here. Without this break its own finished reply would start yet
        // another load step.
        if (poll->loadStep) {
            update_toasts::show("btFirmwareLoadSuccess");
            break;
        }
        // For these kinds the download is just the first half, so the success toast is left to the
        // load step's poll.
        if (isLoadKind(kind))
            spawn(bloc->btFirmwareApplyLoad(poll));
        else
            update_toasts::show("downSuccess");
        if (bloc->isDiyRestartType(kind))
            spawn(bloc->restartPrinter(poll->row.printerId, kind));
        break;
    }
    case Reading::Outcome::running:
        poll->row.finished = false;
        poll->row.progress = reading.percent;
        break;
    case Reading::Outcome::failed:
        bloc->failRow(poll, translate(failedKey), error_text::errorCode(reading.code));
        ToastService::showToast(error_text::errorCode(reading.code));
        break;
    }
    // Publishes whatever the switch did to the row. With the dialog closed this does nothing,
    // though the toasts above were shown.
    bloc->showRow(*poll);
}

// Reads the restart flag from the configuration as it stands when the download ends. A missing
// flag or block means no restart, and kinds other than font and firmware do not restart.
bool AdvancedSetBloc::isDiyRestartType(const QString &kind) const
{
    if (kind.isEmpty())
        return false;
    if (kind == QLatin1String(update_kinds::font)) {
        const auto &files = _state.fileConfig;
        if (!files.is_object() || files.empty())
            return false;
        return download_request::optionalBool(update_kinds::member(files, "FontParam"), "isRestart", false);
    }
    if (kind == QLatin1String(update_kinds::firmware))
        return _state.updateParam
               && download_request::optionalBool(_state.updateParam->printerUpdateParam, "isRestart", false);
    LogUtils::d(QStringLiteral("DIY Restart.type:") + kind + QStringLiteral(", Not yet compatible with restart function."));
    return false;
}

// Takes its strings by value because it is spawned and outlives the caller's variables. The reply
// is not looked at, so the closing log line says that the wait is over, not that the printer
// restarted.
QCoro::Task<void> AdvancedSetBloc::restartPrinter(QString printerId, QString kind)
{
    if (printerId.isEmpty()) {
        LogUtils::d(QStringLiteral("restartPrinter: no printer id, type ") + kind);
        co_return;
    }
    LogUtils::d(QStringLiteral("restartPrinter start: ") + printerId + QStringLiteral(", type ") + kind);
    co_await promise::getWriteData(printerId, custom_instruction::doCommand(QStringLiteral("reset_printer")));
    LogUtils::d(QStringLiteral("restartPrinter end: ") + printerId);
}

// Second half of a screen or Bluetooth update: asks the device to load the file it received and,
// on code 0, follows the loading in the same dialog row. On a failure the row keeps its finished
// download state and a toast reports the problem.
QCoro::Task<void> AdvancedSetBloc::btFirmwareApplyLoad(std::shared_ptr<RowPoll> done)
{
    const ProgressFile row = done->row;
    if (row.printerId.isEmpty() || row.path.isEmpty()) {
        LogUtils::d(QStringLiteral("bt firmware apply load fail,printerId or path is empty"));
        update_toasts::show("downFailed");
        co_return;
    }
    const nlohmann::ordered_json block = download_request::sourceBlock(row.type, _state.updateParam, _state.fileConfig);
    // The configured number is sent one higher: a download_method2 of 0 goes out as 1. A
    // ConfigError ends the step before anything is sent.
    int method = 0;
    try {
        method = download_request::requiredInt(block, "download_method2") + 1;
    } catch (const download_request::ConfigError &e) {
        LogUtils::d(QStringLiteral("bt firmware apply load fail,") + QString::fromUtf8(e.what()));
        update_toasts::show("downFailed");
        co_return;
    }
    // The row knows just the printer id, so the map is searched backwards for the device id. If
    // desc stays empty, the request below names "USB" instead.
    QString desc;
    for (auto it = HttpApi::printerIdMap.cbegin(); it != HttpApi::printerIdMap.cend(); ++it) {
        if (it.value() == row.printerId) {
            desc = download_request::buildComDesc(it.key());
            break;
        }
    }
    QPointer<AdvancedSetBloc> self(this);
    co_await promise::setDelayTime(row.printerId);
    const promise::Reply reply = co_await promise::loadMachineLoadingProgress(
        row.printerId, method, desc.isEmpty() ? QStringLiteral("USB") : desc);
    if (!self)
        co_return;
    const int code = reply ? reply->value("code", -1) : -1;
    if (code != 0) {
        LogUtils::d(QStringLiteral("bt firmware apply load fail,code=%1").arg(code));
        update_toasts::show("downFailed");
        co_return;
    }
    // A new record is needed because the old one is marked ended and must go on dropping late
    // replies. It keeps the old generation and index, so a dialog closed in the meantime stays
    // untouched.
    auto poll = std::make_shared<RowPoll>();
    poll->generation = done->generation;
    poll->index = done->index;
    poll->row = row;
    poll->row.statusText = translate(QStringLiteral("loading"));
    poll->row.progress = 0;
    poll->row.finished = false;
    poll->inFlight = false;
    showRow(*poll);
    setTimerBtLoadProgress(poll);
}

// loadStep must be set before the timer starts, since progressTick reads it. setTimerProgress
// restarts the clock, which gives the loading its own full time limit.
void AdvancedSetBloc::setTimerBtLoadProgress(const std::shared_ptr<RowPoll> &poll)
{
    update_toasts::show("btFirmwareLoadingTip");
    poll->loadStep = true;
    setTimerProgress(poll);
}
