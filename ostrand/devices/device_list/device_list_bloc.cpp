/*
 * Keeps the state of the device list and runs its actions: loading, ticking, connecting, closing,
 * deleting and the one-key USB connect. Actions change HttpApi's shared connection data and
 * announce the batch size; the bloc listens to that announcement itself and reloads when the data
 * differs from what its rows were built from. A finished load emits changed(), a mere tick
 * ticksChanged(). Ticked and one-key connects start through single-shot timers, so quick repeats
 * run once. A coroutine can outlive the bloc while it waits, which is what the QPointer named self
 * detects.
 */
#include "devices/device_list/device_list_bloc.h"

#include "core/request/http_api.h"
#include "core/request/promise.h"
#include "core/request/request_log.h"
#include "core/tool/error_hooks.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "core/tool/timing.h"
#include "core/tool/toast_service.h"
#include "devices/account/account_check.h"
#include "devices/account/store_feedback.h"
#include "devices/device_list/device_connect.h"
#include "devices/device_list/device_list_state.h"
#include "devices/status/status_check.h"
#include "orm/app_prisma_client.h"
#include "orm/current_user.h"
#include "orm/device_rows.h"
#include "orm/inputs.h"
#include "orm/sql_session.h"
#include "orm/store_error.h"

#include <QPointer>
#include <QSet>
#include <QTimer>

using namespace device_list;

namespace {

QString idsText(const QList<qint64> &ids)
{
    QStringList parts;
    for (qint64 id : ids)
        parts.append(QString::number(id));
    return "[" + parts.join(", ") + "]";
}

// A connect that raised (call inside its catch): the error logged, the loading overlay closed.
void logConnectFailure()
{
    const QString error = error_hooks::describeCurrentException();
    LogUtils::d("e:" + error);
    ToastService::closeLoading();
    debug_log::debugLog(error);
}

// The operator's text for a load that failed (call inside its catch).
QString loadFailureText()
{
    // Rethrowing the active exception lets the handlers sort it by type. The connection error is
    // tried before the general one and so gets its own wording.
    try {
        throw;
    } catch (const orm::ConnectionError &e) {
        return translate("databaseUnreachable", {{"reason", e.text()}});
    } catch (const std::exception &e) {
        return translate("deviceListReadFailed", {{"reason", QString::fromUtf8(e.what())}});
    } catch (...) {
        return translate("deviceListReadFailed", {{"reason", error_hooks::describeCurrentException()}});
    }
}

} // namespace

QList<Group> DeviceListState::shownGroups() const
{
    if (tabs.isEmpty())
        return {};
    // The index needs no check here because publish() clamps it after each load and selectTab()
    // refuses any index outside the tabs.
    return {tabs[selectedGroupIndex]};
}

DeviceListBloc::DeviceListBloc(QObject *parent) : QObject(parent)
{
    keepForThisLogin();
    _connectTimer = new QTimer(this);
    _connectTimer->setSingleShot(true);
    // Ids handed to connectByIdsDebounced win. Without them the ticks are read now, when the timer
    // fires, so a tick changed after the click still counts.
    connect(_connectTimer, &QTimer::timeout, this, [this] {
        const QList<qint64> ids = _pendingConnectIds.value_or(_selectedIds);
        spawn(connectByIds(ids));
    });
    _oneKeyTimer = new QTimer(this);
    _oneKeyTimer->setSingleShot(true);
    connect(_oneKeyTimer, &QTimer::timeout, this, [this] { spawn(runOneKey()); });
    _countSubscription = HttpApi::connectPrinterCount.listen(this, [this](const int &count) { onAnnouncement(count); });
}

DeviceListBloc::~DeviceListBloc()
{
    // The subscription goes first, so no further announcement can start a reload on a bloc that is
    // being destroyed.
    _countSubscription.cancel();
    _connectTimer->stop();
    _oneKeyTimer->stop();
}

DeviceListBloc::ConnectionStamp DeviceListBloc::currentStamp()
{
    // The batch list is left out deliberately: it changes with every tick, and including it would
    // turn each tick into a full reload.
    return {HttpApi::connectIdsList, HttpApi::printerIdMap, HttpApi::printerIdStatusMap};
}

void DeviceListBloc::onAnnouncement(int count)
{
    LogUtils::d(QString::fromUtf8("设备列表监听 listen:connectPrinterCount Change,Start refresh Device List event")
                + QString::number(count));
    // A tick changes the batch but nothing a row shows: the rows stay, only ticks repaint.
    if (_builtFrom && *_builtFrom == currentStamp())
        return;
    spawn(reload());
}

QCoro::Task<void> DeviceListBloc::load()
{
    QPointer<DeviceListBloc> self(this);
    LogUtils::d("***_getDeviceList*** Start");
    const std::optional<orm::User> user = orm::currentUser();
    device_rows::DeviceList loaded;
    LogUtils::d("***_getDeviceList*** Start1");
    // With nobody logged in, or an account without groups, the list stays empty and the load
    // clears the tabs.
    if (user && !user->groupIdList().isEmpty()) {
        LogUtils::d("***_getDeviceList*** Start2");
        auto loading = device_rows::load(orm::DataBaseInfo::prisma(), *user);
        loaded = co_await std::move(loading);
        LogUtils::d("***_getDeviceList*** Start3");
    }
    if (!self)
        co_return;
    // From here on nothing waits: the load that finishes last decides what is shown.
    _state.tabs = buildRows(loaded);
    // Taken right after the rows are built, with no wait between, so the stamp describes the very
    // data the rows show. A later stamp could hide a change from onAnnouncement.
    _builtFrom = currentStamp();
    LogUtils::d("***_getDeviceList*** end");
    ++_finishedLoads;
    publish();
}

// load() touches the state only after its store read has succeeded, so a failure here leaves the
// previous rows on screen and adds a toast.
QCoro::Task<void> DeviceListBloc::reload()
{
    try {
        co_await load();
    } catch (...) {
        const QString text = loadFailureText();
        LogUtils::d("***_getDeviceList*** failed: " + error_hooks::describeCurrentException());
        ToastService::showToast(text);
    }
}

QCoro::Task<void> DeviceListBloc::refresh()
{
    QPointer<DeviceListBloc> self(this);
    ToastService::showLoading(translate("checkingConnectStatus"));
    // Messages left from an earlier action would otherwise appear among the results of the next
    // one.
    dialogTextList = {};
    // Ticks on unconnected devices are dropped; the rows stay on screen until the new load.
    const QList<qint64> before = _selectedIds;
    _selectedIds = HttpApi::batchIdsList;
    publishTicks(before);
    try {
        co_await status_check::checkBatchStatus();
    } catch (...) {
        debug_log::debugLog(error_hooks::describeCurrentException());
        // The check may have dropped devices before it failed.
        HttpApi::announceBatchSize();
    }
    if (self)
        co_await reload();
    // Closed even when the bloc is gone, because the overlay does not belong to it.
    ToastService::closeLoading();
}

QCoro::Task<void> DeviceListBloc::deleteTicked()
{
    QPointer<DeviceListBloc> self(this);
    if (_selectedIds.isEmpty())
        co_return;
    // Deleting needs the add-and-delete right, as the store holds the account now.
    auto check = account_check::withRight(&account_check::mayAddDevices);
    const std::optional<orm::User> user = co_await std::move(check);
    if (!user || !self)
        co_return;
    QList<qint64> missing;
    const QList<qint64> ticked = tickedRows(&missing);
    // Ids without a row are unticked as well as skipped; otherwise they would be met again at the
    // next deletion.
    if (!missing.isEmpty()) {
        LogUtils::d("***_delPrinter*** skipped, no device row of the account: " + idsText(missing));
        for (qint64 id : missing)
            _selectedIds.removeAll(id);
    }
    if (ticked.isEmpty())
        co_return;
    bool refresh = false;
    try {
        for (qint64 id : ticked) {
            // A device still being opened has no entry in printerIdMap yet, so its id is looked up
            // among the pending ones. If both are empty there is nothing to close.
            QString printerId = HttpApi::printerIdMap.value(id);
            if (printerId.isEmpty())
                printerId = HttpApi::pendingPrinterIdMap.value(id);
            LogUtils::d("***_delPrinter*** deviceId:" + QString::number(id) + " printerId:" + printerId);
            if (!printerId.isEmpty()) {
                // The reply is only logged: a refused or missing answer does not hold up the
                // deletion.
                const promise::Reply reply = co_await promise::printerClose(printerId);
                LogUtils::d("***_delPrinter*** printerClose result:"
                            + (reply ? QString::fromStdString(reply->dump()) : QStringLiteral("null")));
            }
            HttpApi::connectIdsList.removeOne(id);
            HttpApi::batchIdsList.removeOne(id);
            HttpApi::printerIdMap.remove(id);
            // Removing the pending entry makes an open still running for the device give up.
            HttpApi::pendingPrinterIdMap.remove(id);
            HttpApi::printerIdStatusMap.remove(id);
        }
        // Only rows of the account's own groups, whatever the ticks hold.
        orm::TbDeviceWhereInput where;
        where.id = orm::intIn(ticked);
        where.groupId = orm::intIn(user->groupIdList());
        auto remove = orm::DataBaseInfo::prisma()->tbDevice().deleteMany(where);
        co_await std::move(remove);
        // Reached only when the store has deleted the rows. After a failure the full refresh is
        // skipped and the handlers announce instead.
        refresh = true;
    } catch (const std::exception &e) {
        store_feedback::showWriteFailure("***_delPrinter***", e);
        // The devices were already dropped from the shared state before the store was asked. The
        // announcement makes the list show them as disconnected even though their rows remain.
        HttpApi::announceBatchSize();
    } catch (...) {
        debug_log::debugLog(error_hooks::describeCurrentException());
        HttpApi::announceBatchSize();
    }
    if (refresh && self)
        co_await this->refresh();
}

void DeviceListBloc::selectTab(int index)
{
    request_log::print("_selectedGroupIndex " + QString::number(_state.selectedGroupIndex));
    // Choosing the tab already shown is ignored too, which spares listeners a redraw.
    if (index < 0 || index >= _state.tabs.size() || index == _state.selectedGroupIndex)
        return;
    _state.selectedGroupIndex = index;
    emit changed();
}

void DeviceListBloc::toggle(const ItemPtr &item)
{
    toggleDeviceSelection(item);
    // The announcement tells the other listeners. This bloc finds its stamp unchanged and keeps
    // its rows, so the row is repainted by the call below.
    HttpApi::announceBatchSize();
    publishTicks({item->deviceRecord.id});
}

void DeviceListBloc::selectAll(bool ticked)
{
    // Only the tab on screen is affected; ticks in other tabs stay as they are.
    const QList<Group> shown = _state.shownGroups();
    device_list::selectAll(shown, ticked);
    HttpApi::announceBatchSize();
    QList<qint64> ids;
    for (const Group &group : shown)
        for (const ItemPtr &item : group.items)
            ids.append(item->deviceRecord.id);
    publishTicks(ids);
}

// If several tabs share the kind, the first one is returned; -1 means there is none.
int DeviceListBloc::findGroupIndexByInterface(qint64 type) const
{
    for (int i = 0; i < _state.tabs.size(); ++i)
        if (_state.tabs[i].type == type)
            return i;
    return -1;
}

void DeviceListBloc::publish()
{
    const int count = int(_state.tabs.size());
    // With index 3 and two tabs left after a load, the last tab, index 1, is selected. Zero tabs
    // are handled apart because std::clamp is undefined when its upper bound, here -1, lies below
    // the lower.
    _state.selectedGroupIndex = count == 0 ? 0 : std::clamp(_state.selectedGroupIndex, 0, count - 1);
    _state.tickedPerTab = tickedPerTab(_state.tabs);
    emit changed();
}

void DeviceListBloc::publishTicks(const QList<qint64> &ids)
{
    _state.tickedPerTab = tickedPerTab(_state.tabs);
    emit ticksChanged(ids);
}

// Each action that got past its early exits ends here. The announcement is left out when no open
// or close was started, since the connection data cannot have changed through it.
void DeviceListBloc::endAction(bool announce)
{
    if (announce)
        HttpApi::announceBatchSize();
    ++_finishedActions;
    publishTicks(_selectedIds);
}

void DeviceListBloc::connectTicked()
{
    // Drops ids left by an earlier connectByIdsDebounced, which the timer would otherwise prefer
    // to the ticks.
    _pendingConnectIds.reset();
    _connectTimer->start(timing::scaled(std::chrono::milliseconds(connectDebounceMs)));
}

void DeviceListBloc::connectByIdsDebounced(QList<qint64> ids)
{
    // The newest list replaces a waiting one and start() restarts the delay, so of two calls in
    // quick succession only the second list is connected.
    _pendingConnectIds = std::move(ids);
    _connectTimer->start(timing::scaled(std::chrono::milliseconds(connectDebounceMs)));
}

QCoro::Task<void> DeviceListBloc::connectByIds(QList<qint64> ids)
{
    QPointer<DeviceListBloc> self(this);
    bool announce = false;
    try {
        if (ids.isEmpty()) {
            ToastService::showToast(translate("selectDevice"));
            // The early exits count themselves as finished because co_return skips endAction
            // below.
            ++_finishedActions;
            co_return;
        }
        // Only rows of the account: an id without one is reported and left out.
        QList<ItemPtr> rows;
        for (qint64 id : ids) {
            if (ItemPtr row = findPrinterInfoById(id))
                rows.append(std::move(row));
            else
                dialogTextList.append({QString(), translate("deviceNotFound") + " (id " + QString::number(id) + ")"});
        }
        if (rows.isEmpty()) {
            emit showResults(true);
            ++_finishedActions;
            co_return;
        }
        QSet<QString> models;
        for (const ItemPtr &row : rows)
            models.insert(row->deviceRecord.model);
        // Only devices of one model may be connected together: ticking two X and one Y gives two
        // entries in the set and is refused.
        if (models.size() != 1) {
            ToastService::showToast(translate("selectSameModel"));
            ++_finishedActions;
            co_return;
        }
        if (!HttpApi::connectIdsList.isEmpty()) {
            // The first connected device can stand for the others because both connect paths in
            // this class admit only its model. If it has no row, the comparison is skipped.
            const ItemPtr connected = findPrinterInfoById(HttpApi::connectIdsList.first());
            if (connected && *models.begin() != connected->deviceRecord.model) {
                ToastService::showToast(translate("connectSame"));
                ++_finishedActions;
                co_return;
            }
        }
        ToastService::showLoading(translate("connecting"));
        QList<ItemPtr> toOpen;
        for (int i = 0; i < rows.size(); ++i) {
            const ItemPtr &row = rows[i];
            LogUtils::d(QString::fromUtf8("启动连接byids index ") + QString::number(i)
                        + QString::fromUtf8(" 启动连接byids 校验机器信息 printerID ") + row->printerId.value_or(QString())
                        + "+ sn " + row->deviceRecord.sn.value_or(QString()) + "+serialNumber "
                        + row->deviceRecord.serialNumber.value_or(QString()));
            // A device whose open is still running is not opened a second time.
            if (row->status == 0 && !isOpening(row->deviceRecord.id))
                toOpen.append(row);
        }
        if (toOpen.isEmpty()) {
            ToastService::closeLoading();
            ToastService::showToast(translate("allConnected"));
            // Ids that had no row may have left messages although there is nothing to open.
            if (!dialogTextList.isEmpty())
                emit showResults(true);
            ++_finishedActions;
            co_return;
        }
        // Set before the first open, so that the shared state is announced even if something below
        // raises.
        announce = true;
        // A QCoro task starts running when it is created. The first loop therefore sets all opens
        // going side by side, and the second only waits for each to end; total time follows the
        // slowest device, not the sum.
        std::vector<QCoro::Task<void>> running;
        for (const ItemPtr &row : toOpen)
            running.push_back(openAsyncTask(row));
        for (auto &task : running)
            co_await std::move(task);
        ToastService::closeLoading();
        if (self && !dialogTextList.isEmpty())
            emit showResults(true);
    } catch (...) {
        logConnectFailure();
    }
    if (self)
        endAction(announce);
    else if (announce)
        HttpApi::announceBatchSize();
}

// The answer tells whether a connect was attempted, not whether it succeeded: a device that is
// refused for its model also gives true.
QCoro::Task<bool> DeviceListBloc::changeDevice(qint64 deviceId)
{
    const ItemPtr row = findPrinterInfoById(deviceId);
    if (!row || row->status != 0)
        co_return false;
    co_await connectSelectedDevice(deviceId);
    co_return true;
}

QCoro::Task<void> DeviceListBloc::connectSelectedDevice(qint64 deviceId)
{
    QPointer<DeviceListBloc> self(this);
    bool announce = false;
    try {
        const ItemPtr row = getPrinterInfoById(deviceId);
        // The device is ticked first, so it stays selected even if it is already connected or its
        // model is refused.
        if (!_selectedIds.contains(deviceId))
            _selectedIds.append(deviceId);
        if (row->status != 0 || isOpening(deviceId)) {
            endAction(false);
            co_return;
        }
        if (!HttpApi::connectIdsList.isEmpty()) {
            // The same one-model rule as in connectByIds, so a single connect cannot bring a
            // second model into the connected set.
            const ItemPtr connected = findPrinterInfoById(HttpApi::connectIdsList.first());
            if (connected && connected->deviceRecord.model != row->deviceRecord.model) {
                ToastService::showToast(translate("connectSame"));
                endAction(false);
                co_return;
            }
        }
        announce = true;
        ToastService::showLoading(translate("connecting"));
        co_await openAsyncTask(row);
        if (self && !dialogTextList.isEmpty())
            emit showResults(false);
        ToastService::closeLoading();
    } catch (...) {
        logConnectFailure();
    }
    if (self)
        endAction(announce);
    else if (announce)
        HttpApi::announceBatchSize();
}

QCoro::Task<void> DeviceListBloc::closeTicked()
{
    QPointer<DeviceListBloc> self(this);
    if (_selectedIds.isEmpty()) {
        ToastService::showToast(translate("selectDevice"));
        ++_finishedActions;
        co_return;
    }
    std::optional<QString> error;
    bool announce = false;
    try {
        QList<qint64> missing;
        const QList<qint64> ticked = tickedRows(&missing);
        // Unlike in deleteTicked, such ids are only logged and keep their tick.
        if (!missing.isEmpty())
            LogUtils::d("closeDevice: no device row of the account for " + idsText(missing));
        QList<ItemPtr> toClose;
        for (qint64 id : ticked) {
            const ItemPtr row = getPrinterInfoById(id);
            if (row->status == 1)
                toClose.append(row);
        }
        if (toClose.isEmpty()) {
            ++_finishedActions;
            co_return;
        }
        announce = true;
        // As with connecting, all closes start at once and are then awaited one by one.
        std::vector<QCoro::Task<void>> running;
        for (const ItemPtr &row : toClose)
            running.push_back(closeAsyncTask(row));
        for (auto &task : running) {
            // Every close is awaited, also after one of them failed.
            try {
                co_await std::move(task);
            } catch (...) {
                // Only the first error is kept; later ones are dropped so that they do not
                // overwrite it.
                if (!error)
                    error = error_hooks::describeCurrentException();
            }
        }
        // A close the service refuses is an ordinary message and appears in these results. Only a
        // raised error suppresses them and goes to the debug log.
        if (!error && self)
            emit showResults(true);
    } catch (...) {
        error = error_hooks::describeCurrentException();
    }
    if (error)
        debug_log::debugLog(*error);
    if (self)
        endAction(announce);
    else if (announce)
        HttpApi::announceBatchSize();
}

void DeviceListBloc::oneKey()
{
    const int usbTab = findGroupIndexByInterface(orm::connection_kind::usb);
    // Without a USB tab the shown tab stays, and the run still starts: it looks for the group in
    // the store and reports its absence there.
    if (usbTab >= 0)
        selectTab(usbTab);
    _oneKeyTimer->start(timing::scaled(std::chrono::milliseconds(oneKeyDebounceMs)));
}

QCoro::Task<void> DeviceListBloc::runOneKey()
{
    QPointer<DeviceListBloc> self(this);
    // The one-click connect creates printers: it needs the add right, as the store holds it now.
    auto check = account_check::withRight(&account_check::mayAddDevices);
    const std::optional<orm::User> account = co_await std::move(check);
    if (!account) {
        if (self)
            ++_finishedActions;
        co_return;
    }
    try {
        ToastService::showLoading(translate("toastAdding"));
        const qint64 groupId = co_await getFirstUsbGroupId();
        if (groupId < 0) {
            ToastService::closeLoading();
            ToastService::showToast(translate("pleaseSetUsbGroup"));
            if (self)
                ++_finishedActions;
            co_return;
        }
        AddPrinterInfo info;
        info.groupId = groupId;
        info.interface = orm::connection_kind::usb;
        const addPrinterBySn::InfoItemShowModelType result = co_await addPrinterBySn::addPrinterBySnAndUsb(false, info);
        if (!result.messages.isEmpty() && self)
            emit showMessages(result.messages);
        ToastService::closeLoading();
        if (!self)
            co_return;
        // No serial numbers means there is nothing to connect, so the run ends with a status check
        // and a reload.
        if (result.sns.isEmpty()) {
            LogUtils::d(QString::fromUtf8("一键连接 无新添加设备刷新"));
            co_await refresh();
            if (self)
                ++_finishedActions;
            co_return;
        }
        LogUtils::d(QString::fromUtf8("一键连接 添加成功新设备，或者添加的设备已经存在"));
        const QList<qint64> ids = co_await findDeviceIdsBySnList(result.snModels, groupId);
        LogUtils::d(QString::fromUtf8("一键连接 新增USB设备id") + idsText(ids));
        for (qint64 id : ids)
            if (!_selectedIds.contains(id))
                _selectedIds.append(id);
        HttpApi::announceBatchSize();
        if (!self)
            co_return;
        // The new rows must be in the list before connecting, because connectByIds looks each id
        // up there and would report it as not found. load() is used instead of reload() so that a
        // failed read raises and no connect is started.
        co_await load();
        LogUtils::d(QString::fromUtf8("一键连接 刷新设备列表成功，只连接新添加的USB设备*****************"));
        if (!self)
            co_return;
        // The ids are passed on explicitly, so other ticked devices are not connected along with
        // the new ones.
        connectByIdsDebounced(ids);
    } catch (const orm::StoreError &e) {
        // The group could not be read or the printers not stored: the operator is told why.
        ToastService::closeLoading();
        store_feedback::showWriteFailure(QStringLiteral("oneKey"), e);
    } catch (...) {
        ToastService::closeLoading();
        debug_log::debugLog(error_hooks::describeCurrentException());
    }
    if (self)
        ++_finishedActions;
}

// On a connected row only the status cell reacts, by switching the tick. On an unconnected row
// either place starts a connect, which spawn lets run on after this returns.
void DeviceListBloc::doubleTap(const ItemPtr &item, bool onStatusCell)
{
    const bool connected = item->status == 1;
    if (onStatusCell && connected)
        toggle(item);
    else if (!connected)
        spawn(connectSelectedDevice(item->deviceRecord.id));
}
