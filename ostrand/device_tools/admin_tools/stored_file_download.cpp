/*
 * Sends a chosen file to every printer of the batch and follows the downloads in a progress
 * dialog. _downFileManage checks the input and runs downAsyncTask for the printers; only when all
 * of them accept does _showCustomDialog open, with one row and one timer each. A timer's tick asks
 * for the progress and ends its row through endRow, and the last row to end closes the dialog and
 * starts the follow-up that reloads the list and may restart the printers. The rows, bars and
 * polls share one index, and _generation ties a poll to its dialog. Objects can vanish during an
 * await, so the coroutines check them again afterwards.
 */
#include "device_tools/admin_tools/stored_file_download.h"

#include "device_tools/admin_tools/tools_state.h"

#include <QElapsedTimer>

#include "core/request/device_list.h"
#include "core/request/http_api.h"
#include "core/request/promise.h"
#include "core/tool/command/custom_instruction.h"
#include "core/tool/device/reconnect.h"
#include "core/tool/error_code.h"
#include "core/tool/error_hooks.h"
#include "core/tool/files/cache_utils.h"
#include "core/tool/files/file.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/reg_exp_utils.h"
#include "core/tool/spawn.h"
#include "core/tool/timing.h"
#include "core/tool/toast_service.h"
#include "devices/account/account_check.h"
#include "databases/logs_code.h"
#include "system_setting/advanced_set/download_request.h"
#include "system_setting/advanced_set/progress_poll.h"
#include "ui_kit/info_list.h"
#include "ui_kit/widget_dialog.h"

#include <QVBoxLayout>

#include <chrono>

using namespace std::chrono_literals;
using progress_poll::Reading;
using Json = nlohmann::ordered_json;

namespace stored_file_download {

namespace {

// The method text and prefix flag that one FunctionType stands for; requestFor copies them into
// the request.
struct MethodRow {
    const char *method;
    int prefix;
};

// A missing group, or one that is not an object, becomes an empty object, so the callers can read
// their settings from it without a further test.
Json groupOf(const Json &fileParam, const char *name)
{
    if (fileParam.is_object() && fileParam.contains(name) && fileParam[name].is_object())
        return fileParam[name];
    return Json::object();
}

// Types 3 and 4, like 6 and 7, share a method and differ only in the prefix flag. Type 9 and type
// 10 are settled in requestFor before this table is asked.
MethodRow imageRow(int functionType)
{
    switch (functionType) {
    case 1: return {"common", 0};
    case 2: return {"file", 0};
    case 3: return {"bin", 1};
    case 4: return {"bin", 0};
    case 5: return {"zpl", 0};
    case 6: return {"filebmp", 1};
    case 7: return {"filebmp", 0};
    case 8: return {"diy", 0};
    case 0:
    case 10: return {"cpcl", 0};
    default: return {"file", 0};
    }
}

// The numbers do not mean the same as in imageRow: 5 is "diy" here but "zpl" there.
MethodRow templateRow(int functionType)
{
    switch (functionType) {
    case 1: return {"file", 1};
    case 2: return {"file", 0};
    case 3: return {"bin", 1};
    case 0:
    case 4: return {"bin", 0};
    case 5: return {"diy", 0};
    default: return {"file", 0};
    }
}

// Auto templates take the method from templateRow but the flag from here. Type 3 shows why: it is
// "diy" for them, while templateRow has it as "bin" with the flag set.
int autoTemplatePrefix(int functionType)
{
    return functionType == 1 ? 1 : 0;
}

// Type 3 also gets "file" here, which requestFor then replaces with "diy".
const char *fontMethod(int functionType)
{
    return functionType == 2 ? "bin" : "file";
}

} // namespace

// Turns the chosen kind and its stored settings into one download request. It throws for an
// unknown kind and for ESC/POS graphics on a label printer; downAsyncTask catches that and sends
// nothing.
Request requestFor(const QString &kind, const Json &fileParam, const QString &language, const QString &printerLanguage)
{
    using namespace download_request;
    const std::optional<PrinterStorageManager::Kind> k = PrinterStorageManager::kindOf(kind);
    if (!k)
        throw std::invalid_argument("not a kind of stored file");
    const Json group = groupOf(fileParam, k->group);
    Request request;
    FileDownloadRequest &file = request.file;
    file.packageSize = optionalInt(group, "PackageLength", 0);
    bool diy = false;
    if (k->listName == QLatin1String("bitmaps")) {
        const int functionType = optionalInt(group, "FunctionType", 5);
        file.type = QStringLiteral("image");
        const bool labelPrinter = ToolsState::isLabelLanguage(printerLanguage);
        if (functionType == 9 && labelPrinter)
            throw std::invalid_argument("ESC/POS graphics are not for a printer of " + printerLanguage.toStdString());
        // A label printer outranks the instruction set: AUTO counts as ESC/POS only when the
        // printer's own language is not a label language.
        const bool escPos = !labelPrinter && (language == QLatin1String("ESC") || language == QLatin1String("AUTO"));
        if (functionType == 9 || (functionType == 10 && escPos)) {
            // Returns at once because this path needs no method table and no "diy" fields;
            // downAsyncTask sends such a file with a call of its own.
            request.posImage = true;
            file.method = QStringLiteral("posPrinter");
            return request;
        }
        if (functionType == 10) {
            // The printer's own language (a label language that the instruction set names AUTO).
            file.method = (labelPrinter ? printerLanguage : language).toLower();
            file.prefixEnable = optionalInt(group, "prefixEnable", 0);
        } else {
            const MethodRow row = imageRow(functionType);
            file.method = QString::fromLatin1(row.method);
            file.prefixEnable = row.prefix;
        }
        // The number that means "diy" depends on the kind: 8 for images, 5 for templates, 3 for
        // auto templates and fonts.
        diy = functionType == 8;
    } else if (k->listName == QLatin1String("labels") || k->listName == QLatin1String("autoform")) {
        const bool autoTemplate = k->listName == QLatin1String("autoform");
        const int functionType = optionalInt(group, "FunctionType", 2);
        file.type = autoTemplate ? QStringLiteral("auto template") : QStringLiteral("template");
        const MethodRow row = templateRow(functionType);
        file.method = QString::fromLatin1(row.method);
        file.prefixEnable = autoTemplate ? autoTemplatePrefix(functionType) : row.prefix;
        diy = functionType == (autoTemplate ? 3 : 5);
    } else {
        // Each list name not handled above ends here and is sent as a vector font, so a new kind
        // needs its own branch before this one.
        const int functionType = optionalInt(group, "FunctionType", 2);
        file.type = QStringLiteral("vector font");
        file.method = QString::fromLatin1(fontMethod(functionType));
        diy = functionType == 3;
    }
    if (diy) {
        // Replaces the method from the tables; the package size and prefix flag stay as they were
        // set above.
        file.method = QStringLiteral("diy");
        file.preMethod = requiredInt(group, "pre_method");
        // Sent one higher than it is stored: 0 goes out as 1.
        file.downloadMethod = requiredInt(group, "download_method") + 1;
        file.binParam = requiredText(group, "bin_param");
        file.afterCmd = requiredText(group, "after_cmd");
    }
    return request;
}

} // namespace stored_file_download

// ---- the download ---------------------------------------------------------------------------------

struct StoredFileDownload::Poll {
    // The value of _generation when the dialog opened. A poll whose number no longer matches
    // belongs to an earlier dialog and must not touch the current rows.
    int generation = 0;
    int index = 0;
    // Set once by endRow or endPolls; a tick that is still waiting for its answer sees it and
    // stops.
    bool ended = false;
    bool asking = false; // a "GetProcess" waits for its answer
    QElapsedTimer since; // started with the row
    // The timer's callback holds the poll, while the poll only watches the timer, so the two do
    // not keep each other alive.
    QPointer<progress_poll::PeriodicPoll> timer;
};

namespace {

// The dialog's rows; the close control closes it only while no row runs.
class StoredProgressView : public QWidget {
public:
    StoredProgressView(const QList<StoredFileDownload::Row> &rows, QList<QPointer<InsProgress>> &bars)
    {
        auto *column = new QVBoxLayout(this);
        // The bars are appended in row order, so that bar i shows row i; showRow depends on this.
        bars.clear();
        for (const StoredFileDownload::Row &row : rows) {
            auto *bar = new InsProgress(row.file.deviceName, row.file.progress, row.file.statusText, this);
            column->addWidget(bar);
            bars.append(bar);
        }
    }
};

// A free coroutine keeps its own copies of the pointer and the id, which a coroutine lambda would
// lose together with its captures. A vanished owner gives empty codes, which count as a failure.
QCoro::Task<SinglePrinterTaskResult> downOne(QPointer<StoredFileDownload> owner, qint64 id)
{
    if (!owner)
        co_return SinglePrinterTaskResult{id, {}};
    co_return co_await owner->downAsyncTask(id);
}

} // namespace

StoredFileDownload::StoredFileDownload(PrinterStorageManager *manager, QObject *parent)
    : QObject(parent), _manager(manager)
{
}

int StoredFileDownload::runningPolls() const
{
    return int(_polls.size());
}

QCoro::Task<void> StoredFileDownload::_chooseFileType()
{
    ToolsState *tools = _manager->tools();
    if (tools->state().busy)
        co_return;
    QPointer<StoredFileDownload> self(this);
    QPointer<ToolsState> page(tools);
    // Set before the await, so that a second call returns at the test above while the picker is
    // open.
    tools->mutableState().busy = true;
    QStringList paths;
    try {
        // An error here leaves the list empty, and the code runs on to clear the busy flag as if
        // nothing had been chosen.
        paths = co_await file::pickFilePaths();
    } catch (...) {
        debug_log::debugLog(QStringLiteral("chooseFileType: ") + error_hooks::describeCurrentException());
    }
    if (!self || !page)
        co_return;
    if (!paths.isEmpty()) {
        const QString path = paths.first();
        // Finds the last separator of either style. With none the index is -1, and mid(0) takes
        // the whole text.
        const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
        // Only the file name is tested, not its folders. A rejected name leaves the earlier path
        // in place.
        if (RegExpUtils::containsChineseOrSpecialCharacters(path.mid(cut + 1)))
            ToastService::showToast(translate(QStringLiteral("chooseFileNameError")));
        else
            page->mutableState().downloadFilePath = path;
    }
    page->mutableState().busy = false;
    emit page->changed();
}

QCoro::Task<void> StoredFileDownload::_downFileManage()
{
    const std::optional<QString> kind = _manager->state().chosenKind;
    if (!kind || kind->isEmpty()) {
        ToastService::showToast(translate(QStringLiteral("chooseFileType")));
        co_return;
    }
    if (_manager->tools()->state().downloadFilePath.isEmpty()) {
        ToastService::showToast(translate(QStringLiteral("chooseFile")));
        co_return;
    }
    QPointer<StoredFileDownload> self(this);
    try {
        co_await reconnect::reconnect();
        // The batch list is shared and can change during an await, so it is tested again after
        // each one.
        if (!self || HttpApi::batchIdsList.isEmpty())
            co_return;
        auto allowed = account_check::mayChangePrinters();
        if (!co_await std::move(allowed) || !self || HttpApi::batchIdsList.isEmpty())
            co_return;
        // A copy, so that the results are later counted against the same ids the tasks were
        // started with.
        const QList<qint64> ids = HttpApi::batchIdsList;
        const auto task = [self](const qint64 &id) { return downOne(self, id); };
        // An error in one task becomes a result with empty codes, the same form as a refused
        // download.
        const auto fallback = [](const qint64 &id, const QString &error) {
            debug_log::debugLog(QStringLiteral("downAsyncTask: ") + error);
            return SinglePrinterTaskResult{id, {}};
        };
        const QList<SinglePrinterTaskResult> results = co_await asyncTask::asyncTaskCompleter(ids, task, fallback);
        if (!self)
            co_return;
        // All or nothing: with three printers and two acceptances, the failure toast appears and
        // no progress dialog opens, although two downloads were accepted.
        bool all = results.size() == ids.size();
        for (const SinglePrinterTaskResult &result : results)
            all = all && !result.codes.isEmpty();
        if (all) {
            QList<qint64> accepted;
            for (const SinglePrinterTaskResult &result : results)
                accepted.append(result.id);
            _showCustomDialog(accepted);
        }
        else
            ToastService::showToast(translate(QStringLiteral("downFailed")));
    } catch (...) {
        debug_log::debugLog(QStringLiteral("downFileManage: ") + error_hooks::describeCurrentException());
    }
}

QCoro::Task<SinglePrinterTaskResult> StoredFileDownload::downAsyncTask(qint64 deviceId)
{
    // Empty codes mean failure, so each early return below reports one; a 0 is added only when the
    // printer's reply has code 0.
    SinglePrinterTaskResult result{deviceId, {}};
    const QString printerId = HttpApi::printerIdMap.value(deviceId);
    try {
        // Called for its exception alone: a device that cannot be found ends here, before anything
        // is copied or sent.
        device_list::getPrinterInfoById(deviceId);
    } catch (const device_list::DeviceLookupError &e) {
        LogUtils::d(QStringLiteral("downAsyncTask: ") + QString::fromUtf8(e.what()));
        co_return result;
    }
    QPointer<StoredFileDownload> self(this);
    const QString kind = _manager->state().chosenKind.value_or(QString());
    const QString path = _manager->tools()->state().downloadFilePath;
    // The path and settings are copied before the first await, so a change on the page does not
    // alter a download that is under way.
    const Json fileParam = _manager->tools()->state().fileParam;
    // Image type 10 takes its method from the printer's language, so the instruction type is read
    // again before requestFor uses it.
    if (kind == QStringLiteral("图片") && _manager->group("ImageDownloadParam").value("FunctionType", Json()) == 10) {
        co_await _manager->_reReadInstructionType();
        if (!self || !_manager)
            co_return result;
    }
    stored_file_download::Request request;
    try {
        request = stored_file_download::requestFor(kind, fileParam, _manager->tools()->state().instructionSet,
                                                   _manager->tools()->state().printerLanguage);
    } catch (const std::exception &e) {
        LogUtils::d(QStringLiteral("downAsyncTask: nothing sent, ") + QString::fromUtf8(e.what()));
        co_return result;
    }
    // From here on only local values are used, so the awaits below need no check of self.
    co_await promise::setDelayTime(printerId);
    // Runs once for each printer, and the path it returns goes into the request in place of the
    // chosen one.
    const QString copy = CacheUtils::newDownloadCacheFile(path);
    promise::Reply reply;
    if (request.posImage) {
        reply = co_await promise::downLoadPosImageFile(printerId, copy);
    } else {
        download_request::FileDownloadRequest &file = request.file;
        file.path = copy;
        reply = co_await promise::downLoadFile(printerId, file.type, file.method, file.path, file.packageSize,
                                               file.prefixEnable, file.preMethod, file.downloadMethod, file.binParam,
                                               file.afterCmd, file.options);
    }
    if (reply && reply->contains("code") && (*reply)["code"] == 0)
        result.codes.append(0);
    co_return result;
}

void StoredFileDownload::_showCustomDialog(const QList<qint64> &deviceIds)
{
    // The polls of an earlier dialog end; their rows are gone.
    endPolls();
    if (_dialog)
        _dialog->close();
    // Raised before the new rows exist, so a tick of the old dialog that still waits for its
    // answer finds another number and leaves them alone.
    ++_generation;
    _progressList.clear();
    for (const qint64 id : deviceIds) {
        Row row;
        try {
            // A failed lookup only leaves the name empty; the row stays, which keeps the row count
            // equal to the number of ids.
            row.file.deviceName = device_list::getPrinterInfoById(id)->deviceRecord.name;
        } catch (const device_list::DeviceLookupError &) {
        }
        row.file.printerId = HttpApi::printerIdMap.value(id);
        _progressList.append(row);
    }
    // Fixed now, so the follow-up reloads the list of the kind that was downloaded even if another
    // kind is chosen meanwhile.
    const std::optional<PrinterStorageManager::Kind> kind =
        PrinterStorageManager::kindOf(_manager->state().chosenKind.value_or(QString()));

    WidgetDialogParams params;
    // Needs the finished row list, and fills _bars while it is built.
    params.content = new StoredProgressView(_progressList, _bars);
    params.title = translate(QStringLiteral("download"));
    params.width = 0.5;
    params.closable = true;
    QPointer<StoredFileDownload> self(this);
    params.onClose = [self] {
        if (!self || !self->_dialog)
            return;
        // The rows go with the dialog, and so do their polls: no follow-up. (The printers go
        // on with what they received.)
        self->endPolls();
        self->_dialog->close();
        self->_progressList.clear();
        self->_bars.clear();
    };
    QWidget *context = qobject_cast<QWidget *>(_manager->parent());
    _dialog = new WidgetDialog(std::move(params), context);
    _dialog->present();

    // Set before the first timer starts, because endRow counts it down and takes zero as the end
    // of the last row.
    _pending = int(_progressList.size());
    _followUp = kind;
    for (int i = 0; i < _progressList.size(); ++i) {
        auto poll = std::make_shared<Poll>();
        poll->generation = _generation;
        poll->index = i;
        poll->since.start();
        // The callback may use this directly, because the timer is a child of this object and goes
        // with it.
        poll->timer = new progress_poll::PeriodicPoll(1000ms, [this, poll] { return tick(poll); }, this);
        _polls.append(poll);
        poll->timer->start();
    }
}

QCoro::Task<void> StoredFileDownload::tick(std::shared_ptr<Poll> poll)
{
    // The asking flag skips ticks while a question is open, so a printer that answers slowly does
    // not collect several at once.
    if (poll->ended || poll->generation != _generation || poll->index >= _progressList.size() || poll->asking)
        co_return;
    // The limit runs from the start of the row, not from its last progress, and is tested only
    // between two questions.
    if (poll->since.elapsed() > timing::scaled(std::chrono::milliseconds(rowTimeLimit)).count()) {
        LogUtils::d(QStringLiteral("stored file download: no end within the time limit, printer ") +
                    _progressList.at(poll->index).file.printerId);
        endRow(poll);
        ToastService::showToast(translate(QStringLiteral("downFailed")));
        LogsCode::successLog(translate(QStringLiteral("downFailed")));
        _progressList[poll->index].running = false;
        showRow(poll->index);
        co_return;
    }
    const QString printerId = _progressList.at(poll->index).file.printerId;
    if (printerId.isEmpty()) {
        // Nothing to ask about a printer the service does not know: the row ends as failed.
        endRow(poll);
        ToastService::showToast(translate(QStringLiteral("downFailed")));
        _progressList[poll->index].running = false;
        showRow(poll->index);
        co_return;
    }
    QPointer<StoredFileDownload> self(this);
    poll->asking = true;
    const promise::Reply reply = co_await promise::getProcess(printerId);
    // Cleared before self is tested; the coroutine holds the poll itself, so this is valid even
    // when the owner is gone.
    poll->asking = false;
    // The dialog may have been closed or replaced during the await, so the tests from the top are
    // repeated before a row is touched.
    if (!self || poll->ended || poll->generation != _generation || poll->index >= _progressList.size())
        co_return;
    Row &row = _progressList[poll->index];
    const Reading reading = progress_poll::read(reply);
    switch (reading.outcome) {
    case Reading::Outcome::noReply:
        endRow(poll);
        ToastService::showToast(translate(QStringLiteral("downFailed")));
        LogsCode::successLog(translate(QStringLiteral("downFailed")));
        row.running = false;
        break;
    case Reading::Outcome::done:
        row.running = false;
        row.file.progress = 100;
        endRow(poll);
        ToastService::showToast(translate(QStringLiteral("downSuccess")));
        break;
    // The only outcome that keeps the poll going; the next tick asks again.
    case Reading::Outcome::running:
        row.running = true;
        row.file.progress = reading.percent;
        break;
    case Reading::Outcome::failed:
        endRow(poll);
        ToastService::showToast(error_text::errorCode(reading.code));
        row.running = false;
        break;
    }
    showRow(poll->index);
}

void StoredFileDownload::endPolls()
{
    // Stops every poll without counting rows down, so neither the closing of the dialog nor the
    // follow-up in endRow is triggered.
    for (const std::shared_ptr<Poll> &poll : _polls) {
        poll->ended = true;
        if (poll->timer) {
            poll->timer->stop();
            poll->timer->deleteLater();
        }
    }
    _polls.clear();
    _pending = 0;
    _followUp.reset();
}

void StoredFileDownload::endRow(const std::shared_ptr<Poll> &poll)
{
    poll->ended = true;
    // The list gives up its share here; the reference stays valid because the calling tick holds a
    // share of its own.
    _polls.removeAll(poll);
    if (poll->timer) {
        poll->timer->stop();
        // Deleted later rather than now, because this code runs inside a tick that the same timer
        // started.
        poll->timer->deleteLater();
    }
    // The row has completed; the last one closes the dialog and starts the follow-up.
    if (poll->generation != _generation || --_pending > 0)
        return;
    if (_dialog)
        _dialog->close();
    // Runs after the last row however it ended, so failed downloads also lead to a reload. With
    // two rows _pending goes from 2 to 1, which returns above, and then to 0, which gets here.
    if (_followUp)
        spawn(getALlAndRestart(QString::fromLatin1(_followUp->group), _followUp->listName));
}

void StoredFileDownload::showRow(int index)
{
    // Ending the last row closes the dialog before its caller gets here, so the bar may be gone
    // and each access is checked.
    if (index < _bars.size() && _bars[index] && index < _progressList.size())
        _bars[index]->update(_progressList[index].file);
}

// Takes the names by value, because it is spawned and goes on after the caller has returned.
QCoro::Task<void> StoredFileDownload::getALlAndRestart(QString groupName, QString listName)
{
    QPointer<StoredFileDownload> self(this);
    co_await timing::sleep(900ms);
    if (!self || !_manager)
        co_return;
    co_await _manager->_getListAll(listName);
    if (!self || !_manager)
        co_return;
    // Read only after the list has been reloaded, so a restart setting changed in the meantime
    // counts.
    const Json group = _manager->group(groupName.toLatin1().constData());
    if (download_request::optionalBool(group, "isRestart", false)) {
        // The loop awaits between printers, so it walks a copy that a change of the batch cannot
        // disturb.
        const QList<qint64> ids = HttpApi::batchIdsList;
        for (const qint64 id : ids) {
            const QString printerId = HttpApi::printerIdMap.value(id);
            // An id without a printer id is passed over and the others are still restarted.
            if (printerId.isEmpty())
                continue;
            co_await promise::getWriteData(printerId, custom_instruction::doCommand(QStringLiteral("reset_printer")));
        }
        LogUtils::d(QStringLiteral("Restart command issued"));
    }
    // Emitted with or without a restart; the early returns above, where an object has vanished,
    // emit nothing.
    if (self)
        emit followUpDone();
}
