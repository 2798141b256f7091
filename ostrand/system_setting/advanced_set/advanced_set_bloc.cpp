/*
 * Holds the state of the update page and carries out its actions; changes are announced through
 * publish(). The configuration decides which panels are offered, and a panel's start runs from
 * startPanel() through fileDownLoad() and whileBusyAfterReconnect() to downloadToBatch(), which
 * sends the file to the chosen printers and opens the progress dialog. _state.busy keeps file
 * choices and downloads from overlapping. The actions are coroutines that may outlive the page, so
 * they hold a QPointer to the bloc and test it after a wait before touching members.
 */
#include "system_setting/advanced_set/advanced_set_bloc.h"

#include "core/request/device_list.h"
#include "core/request/http_api.h"
#include "core/request/promise.h"
#include "core/tool/app_preferences.h"
#include "core/tool/command/hex_transfer.h"
#include "core/tool/config/system_config.h"
#include "core/tool/device/reconnect.h"
#include "core/tool/error_hooks.h"
#include "core/tool/files/cache_utils.h"
#include "core/tool/files/file.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/toast_service.h"
#include "devices/account/account_check.h"
#include "system_setting/advanced_set/download_request.h"
#include "system_setting/advanced_set/update_toasts.h"

#include <QFileInfo>

namespace {

using update_toasts::show;

// A folder, or a file deleted since it was chosen, gives false.
bool isFile(const QString &path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

} // namespace

// Nothing is published here, as no one can be connected yet; the page draws the restored paths
// itself once it is built.
AdvancedSetBloc::AdvancedSetBloc(QObject *parent) : QObject(parent)
{
    getUpdateParam();
    restorePrinterFirmwarePath();
    restoreVectorFontPath();
}

AdvancedSetBloc::~AdvancedSetBloc() = default;

void AdvancedSetBloc::publish() { emit stateChanged(); }

// Returns a copy, so the caller's panel stays valid when _panels is built again during a wait.
std::optional<update_kinds::UpdatePanel> AdvancedSetBloc::panel(Kind kind) const
{
    for (const auto &p : _panels)
        if (p.kind == kind)
            return p;
    return std::nullopt;
}

void AdvancedSetBloc::getUpdateParam()
{
    // Cleared first, so a block that can't be read leaves no values of the previous model behind.
    _state.updateParam.reset();
    const auto update = system_config::getUpdateConfig();
    const auto files = system_config::getFileConfig();
    // Noted before the block is parsed, so an unreadable configuration counts as seen:
    // followConfiguration() doesn't repeat the toast each time the page is shown, only after a
    // change.
    _readConfiguration = {update, files};
    // A model without the block gets the empty default; anything else must read, or the
    // operator is told which block keeps its panels away.
    const bool absent = update.is_array() && update.empty();
    if (!absent) {
        try {
            _state.updateParam = orm::UpdateParam::fromJson(update);
        } catch (const std::exception &e) {
            LogUtils::d(QStringLiteral("advanced set: the model's UpdateParam is unusable: ") + QString::fromUtf8(e.what()));
            ToastService::showToast(
                translate(QStringLiteral("configBlockUnreadable"), {{QStringLiteral("block"), QStringLiteral("UpdateParam")}}));
        }
    }
    // Anything but an object is replaced by an empty one, so offeredPanels() is always handed an
    // object.
    _state.fileConfig = files.is_object() ? files : nlohmann::ordered_json::object();
    _panels = update_kinds::offeredPanels(_state.updateParam, _state.fileConfig);
}

bool AdvancedSetBloc::followConfiguration()
{
    // Must be put together in the same order as _readConfiguration in getUpdateParam(), or the
    // comparison would differ each time and rebuild the page. The chosen paths are not touched by
    // a new configuration.
    const nlohmann::ordered_json current = {system_config::getUpdateConfig(), system_config::getFileConfig()};
    if (current == _readConfiguration)
        return false;
    getUpdateParam();
    publish();
    return true;
}

void AdvancedSetBloc::restorePrinterFirmwarePath()
{
    if (!AppPreferences::getAutoSavePrinterFirmwarePath())
        return;
    const QString path = AppPreferences::getPrinterFirmwarePath().value_or(QString());
    // A remembered file that no longer exists is not restored; the field stays empty and the
    // preference is left as it is.
    if (isFile(path))
        _state.firmwarePath = path;
}

void AdvancedSetBloc::restoreVectorFontPath()
{
    if (!AppPreferences::getAutoSaveVectorFontPath())
        return;
    const QString path = AppPreferences::getVectorFontPath().value_or(QString());
    if (isFile(path))
        _state.fontPath = path;
}

void AdvancedSetBloc::savePrinterFirmwarePath()
{
    // An empty field doesn't overwrite the path remembered earlier.
    if (AppPreferences::getAutoSavePrinterFirmwarePath() && !_state.firmwarePath.isEmpty())
        AppPreferences::setPrinterFirmwarePath(_state.firmwarePath);
}

void AdvancedSetBloc::saveVectorFontPath()
{
    if (AppPreferences::getAutoSaveVectorFontPath() && !_state.fontPath.isEmpty())
        AppPreferences::setVectorFontPath(_state.fontPath);
}

// Maps a panel's chooserIndex, a numbering separate from Kind, to the field it fills. 5 leads to
// the screen firmware and 6 to the screen resource; 4 and other numbers have no field and give
// nullptr, in which case importFile() drops the choice.
QString *AdvancedSetBloc::pathField(int chooserIndex)
{
    switch (chooserIndex) {
    case 1: return &_state.firmwarePath;
    case 2: return &_state.wifiFirmwarePath;
    case 3: return &_state.fontPath;
    case 5: return &_state.screenFirmwarePath;
    case 6: return &_state.screenResourcePath;
    case 7: return &_state.btFirmwarePath;
    default: return nullptr;
    }
}

// Covers each Kind listed here, which startPanel() relies on when it dereferences the result
// unchecked. The pointer leads into _state and is valid only as long as the bloc.
QString *AdvancedSetBloc::pathOfKind(Kind kind)
{
    switch (kind) {
    case Kind::printerFirmware: return &_state.firmwarePath;
    case Kind::wifiFirmware: return &_state.wifiFirmwarePath;
    case Kind::font: return &_state.fontPath;
    case Kind::screenResource: return &_state.screenResourcePath;
    case Kind::screenFirmware: return &_state.screenFirmwarePath;
    case Kind::btFirmware: return &_state.btFirmwarePath;
    case Kind::webFile: return &_state.webFilePath;
    }
    return nullptr;
}

QCoro::Task<void> AdvancedSetBloc::importFile(int index)
{
    if (_state.busy)
        co_return;
    // Set before the first wait, so a second click finds it and opens no second file dialog.
    _state.busy = true;
    publish();
    QPointer<AdvancedSetBloc> self(this);
    try {
        const QStringList paths = co_await file::pickFilePaths();
        // The page can be closed while the file dialog is open; from then on no member may be
        // touched.
        if (!self)
            co_return;
        // A cancelled dialog returns no paths and leaves the field unchanged; of several files
        // only the first is taken.
        if (!paths.isEmpty()) {
            if (QString *field = pathField(index))
                *field = paths.first();
        }
    } catch (...) {
        if (!self)
            co_return;
        debug_log::debugLog(QStringLiteral("importFile: ") + error_hooks::describeCurrentException());
    }
    // Reached after a choice, a cancel and an error alike, so the page doesn't stay busy.
    _state.busy = false;
    publish();
    // Both are called whatever index was chosen; the path that didn't change is merely stored
    // again with its current value.
    savePrinterFirmwarePath();
    saveVectorFontPath();
}

void AdvancedSetBloc::dropFile(Kind kind, const QString &path)
{
    if (path.isEmpty())
        return;
    switch (kind) {
    case Kind::printerFirmware:
        _state.firmwarePath = path;
        savePrinterFirmwarePath();
        break;
    case Kind::wifiFirmware:
        _state.wifiFirmwarePath = path;
        break;
    case Kind::font:
        _state.fontPath = path;
        saveVectorFontPath();
        break;
    case Kind::webFile:
        // A file dropped twice is listed once, but becomes the selected one again.
        if (!_state.webPathList.contains(path))
            _state.webPathList.append(path);
        _state.webFilePath = path;
        break;
    default:
        return; // read-only fields take no drops
    }
    publish();
}

QCoro::Task<void> AdvancedSetBloc::startPanel(Kind kind)
{
    // Web files have their own panel and batch dialog and don't start from here.
    if (_state.busy || kind == Kind::webFile)
        co_return;
    const auto offered = panel(kind);
    if (!offered)
        co_return;
    const QString path = *pathOfKind(kind);
    // Checked again at the start, as the file may have been moved or deleted since it was chosen.
    if (!isFile(path)) {
        show("fileNotExist");
        co_return;
    }
    // The print service reads a stable copy in the cache folder.
    const QString copy = kind == Kind::printerFirmware ? CacheUtils::newCacheFileNoChangeName(path)
                                                       : CacheUtils::newCacheFile(path);
    co_await fileDownLoad(copy, offered->kindText, offered->method);
}

// The arguments are taken by value because the coroutine can still be running after the caller's
// variables are gone. A missing method is reported before a missing path; a missing type or a
// running action ends the call without a message.
QCoro::Task<void> AdvancedSetBloc::fileDownLoad(QString path, QString type, QString method,
                                                QMap<QString, QString> vidPidMap)
{
    if (method.isEmpty()) {
        show("setFileType");
        co_return;
    }
    if (path.isEmpty()) {
        show("chooseFile");
        co_return;
    }
    if (type.isEmpty() || _state.busy)
        co_return;
    // The lambda is no coroutine itself: it only starts downloadToBatch(), whose parameters are
    // copied into its own frame. whileBusyAfterReconnect() calls it after checking that the bloc
    // still exists, so the captured this is valid then.
    std::function<QCoro::Task<void>()> body = [this, path, type, method, vidPidMap] {
        return downloadToBatch(path, type, method, vidPidMap);
    };
    QCoro::Task<void> run = whileBusyAfterReconnect(QStringLiteral("_fileDownLoad: "), std::move(body));
    co_await run;
}

// Runs body with busy set and the printers reconnected first. An exception from either is logged
// under logPrefix and goes no further, so busy is cleared on failure as well as on success.
QCoro::Task<void> AdvancedSetBloc::whileBusyAfterReconnect(QString logPrefix, std::function<QCoro::Task<void>()> body)
{
    _state.busy = true;
    publish();
    QPointer<AdvancedSetBloc> self(this);
    try {
        co_await reconnect::reconnect();
        if (!self)
            co_return;
        QCoro::Task<void> run = body();
        co_await run;
        if (!self)
            co_return;
    } catch (...) {
        if (!self)
            co_return;
        debug_log::debugLog(logPrefix + error_hooks::describeCurrentException());
    }
    _state.busy = false;
    publish();
}

QCoro::Task<void> AdvancedSetBloc::downloadToBatch(QString path, QString type, QString method,
                                                   QMap<QString, QString> vidPidMap)
{
    if (HttpApi::batchIdsList.isEmpty())
        co_return;
    QPointer<AdvancedSetBloc> self(this);
    auto allowed = account_check::mayChangePrinters();
    // The list is tested again because the account check waits, and the selection may have been
    // emptied meanwhile. The check's answer comes first in the condition, so self and the list are
    // looked at after the wait.
    if (!co_await std::move(allowed) || !self || HttpApi::batchIdsList.isEmpty())
        co_return;
    QList<SinglePrinterTaskParams> tasks;
    // One task per chosen printer. vidPidMap is keyed by serial number, so the printer's record is
    // looked up by id first: with id 7, serial number S1 and an entry S1 to V, the task for 7 gets
    // vidPid V. A printer without an entry gets its task without that key.
    for (const qint64 id : HttpApi::batchIdsList) {
        SinglePrinterTaskParams params{id, {{"type", type}, {"method", method}, {"path", path}}};
        if (!vidPidMap.isEmpty()) {
            for (const ItemPtr &item : HttpApi::printerAllList) {
                if (!item || item->deviceRecord.id != id)
                    continue;
                const QString sn = item->deviceRecord.sn.value_or(QString());
                const QString vidPid = vidPidMap.value(sn);
                if (!vidPid.isEmpty()) {
                    params.data.insert(QStringLiteral("vidPid"), vidPid);
                    LogUtils::d(QStringLiteral("_fileDownLoad: printer id=%1, sn=%2 -> vidPid=%3")
                                    .arg(id)
                                    .arg(sn, vidPid));
                }
                break;
            }
        }
        tasks.append(params);
    }
    // The runner is named first: a lambda inside a co_await expression is miscompiled.
    auto run = asyncTask::asyncTaskCompleter(
        tasks, [self](const SinglePrinterTaskParams &p) -> QCoro::Task<SinglePrinterTaskResult> {
            // The page may close while tasks are still waiting their turn. Throwing ends such a
            // task through the error handler below, not through a bloc that is gone.
            if (!self)
                throw std::runtime_error("the update centre is gone");
            return self->downAsyncTask(p);
        },
        [](const SinglePrinterTaskParams &p, const QString &error) {
            LogUtils::d(QStringLiteral("downAsyncTask failed for printer %1: %2").arg(p.id).arg(error));
            // Empty codes mark a failed printer; the loop over the results below relies on this.
            return SinglePrinterTaskResult{p.id, {}};
        });
    const QList<SinglePrinterTaskResult> results = co_await std::move(run);
    if (!self)
        co_return;
    // Every device gets its row: those that took the file are followed to their end (restart
    // and load step included), those that did not are shown failed, with the reason.
    QMap<qint64, QString> refused;
    // Starts with each chosen printer as refused and then strikes out those with codes. For
    // printers 3, 4 and 5 with codes from 3 and 5, only 4 is left, with a reason that depends on
    // whether it has a printer id. A printer missing from the results therefore still shows as
    // failed.
    for (const qint64 id : HttpApi::batchIdsList)
        refused.insert(id, translate(HttpApi::printerIdMap.value(id).isEmpty() ? QStringLiteral("noPrinterId")
                                                                                : QStringLiteral("downRefused")));
    for (const auto &result : results)
        if (!result.codes.isEmpty())
            refused.remove(result.id);
    // One toast covers any number of refusals; the dialog opens in either case and gives the
    // reason for each printer.
    if (!refused.isEmpty())
        show("downFailed");
    showCustomDialog(type, path, refused);
}

QCoro::Task<void> AdvancedSetBloc::queryFirmwareVersion()
{
    QPointer<AdvancedSetBloc> self(this);
    // Held in an optional so that it can be ended early, as soon as the reply is in; on an early
    // return or an exception its destructor ends it.
    std::optional<update_toasts::LoadingScope> overlay(std::in_place, "reading");
    try {
        co_await reconnect::reconnect();
        if (!self || HttpApi::batchIdsList.isEmpty())
            co_return;
        // Only the first chosen printer is asked, whatever the size of the batch.
        const QString printerId = HttpApi::printerIdMap.value(HttpApi::batchIdsList.first());
        // GS I A: the firmware version.
        const QString versionCommand = QStringLiteral("1d 49 41");
        const promise::Reply reply = co_await promise::getResponseData(printerId, versionCommand, 0, 1);
        overlay.reset();
        if (!self)
            co_return;
        // A reply without a code counts as -1 and so as a failure. The version shown before stays
        // in place.
        if (!reply || reply->value("code", -1) != 0) {
            show("readFail");
            co_return;
        }
        // Data that is missing or not a string becomes empty text, where get() on another type
        // would throw.
        const std::string data = reply->contains("data") && (*reply)["data"].is_string()
                                     ? (*reply)["data"].get<std::string>()
                                     : std::string();
        const std::vector<qint64> bytes = hex_transfer::removeTrailingZerosFromHexString(QString::fromStdString(data));
        QByteArray raw;
        for (const qint64 b : bytes)
            raw.append(char(b & 0xFF));
        // The printer puts an underscore in front of its answer to this command: _1.0 becomes 1.0.
        // Only one is removed, so a further underscore stays part of the version.
        if (!raw.isEmpty() && raw.front() == '_')
            raw.remove(0, 1);
        const QString version = QString::fromUtf8(raw);
        LogUtils::d(QStringLiteral("firmware version: ") + version);
        _state.firmwareVersion = version;
        publish();
    } catch (...) {
        // No member is touched here, so this needs no test of self, unlike the other handlers,
        // which go on to clear busy.
        debug_log::debugLog(QStringLiteral("_queryFirmwareVersion: ") + error_hooks::describeCurrentException());
    }
}
