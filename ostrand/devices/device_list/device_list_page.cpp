#include "devices/device_list/device_list_page.h"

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
#include "devices/device_list/device_connect.h"
#include "devices/device_list/device_list_state.h"
#include "devices/device_list/device_table.h"
#include "devices/add_printer/add_printer.h"
#include "devices/draggable_tab_bar.h"
#include "devices/group/add_group.h"
#include "devices/model_config/add_printer_without_connect.h"
#include "devices/status/status_check.h"
#include "orm/app_prisma_client.h"
#include "orm/current_user.h"
#include "orm/device_rows.h"
#include "orm/inputs.h"
#include "ui_kit/app_text_style.h"
#include "ui_kit/design_size.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/kit_support.h"
#include "ui_kit/widget_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

using namespace device_list;

namespace {

QList<IconText> toolbarFor(const std::optional<orm::User> &user)
{
    const bool addDel = user && user->addDelFlag == 1;
    const bool testAdmin = user && user->type == orm::user_type::testAdmin;
    return {
        IconText{"assets/svg/add.svg", {}, "add", DeviceList::addKind, addDel},
        IconText{"assets/svg/delete.svg", "assets/svg/del_on.svg", "delete", DeviceList::deleteKind, addDel},
        IconText{"assets/svg/refresh.svg", {}, "refresh", DeviceList::refreshKind, true},
        IconText{"assets/svg/add.svg", {}, "viewDeviceConfig", DeviceList::viewDeviceConfigKind, testAdmin},
    };
}

InsButton *pageButton(const QString &title, std::function<void()> onPressed, QWidget *parent)
{
    InsButtonParams params;
    params.title = title;
    params.onPressed = std::move(onPressed);
    params.minWidth = Dim::w(200);
    return new InsButton(params, parent);
}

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

} // namespace

DeviceList::DeviceList(QWidget *parent) : QWidget(parent), _toolbarItems(toolbarFor(orm::currentUser()))
{
    auto *page = new QVBoxLayout(this);

    auto *toolbarRow = new QHBoxLayout();
    _toolbar = new IconModel([this](int kind) { guarded([this, kind] { onToolbar(kind); }); }, _toolbarItems,
                             _selectedIds.isEmpty(), this);
    toolbarRow->addWidget(_toolbar);
    toolbarRow->addStretch(1);
    _addGroupButton = pageButton("addNewGroup", [this] { guarded([this] { _addGroup(); }); }, this);
    toolbarRow->addWidget(_addGroupButton);
    page->addLayout(toolbarRow);

    auto *buttonRow = new QHBoxLayout();
    _oneKeyButton = pageButton("oneKeyConnectPrinter", [this] { guarded([this] { oneKeyAddPrinter(); }); }, this);
    buttonRow->addWidget(_oneKeyButton);
    buttonRow->addStretch(1);
    _connectButton = pageButton("connectPrinter", [this] { guarded([this] { _connectDevice(); }); }, this);
    _disconnectButton = pageButton("disconnect", [this] { spawn(_closeDevice()); }, this);
    buttonRow->addWidget(_connectButton);
    buttonRow->addWidget(_disconnectButton);
    page->addLayout(buttonRow);

    _countLabel = new QLabel(this);
    _countLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    AppTextStyle::setColorStyle().applyTo(_countLabel);
    page->addWidget(_countLabel);

    _tabBar = new DraggableTabBar({}, [this](int index) { guarded([this, index] { selectTab(index); }); }, 0, this);
    page->addWidget(_tabBar);

    device_list::GroupAbleDataTable::Callbacks callbacks;
    callbacks.onToggle = [this](const ItemPtr &item) {
        guarded([&] {
            toggleDeviceSelection(item);
            redraw();
        });
    };
    callbacks.onSelectAll = [this](bool ticked) {
        guarded([&] {
            selectAll(shownGroups(), ticked);
            redraw();
        });
    };
    callbacks.onDoubleTap = [this](const ItemPtr &item, int column) {
        guarded([&] { onDoubleTap(item, column); });
    };
    _table = new device_list::GroupAbleDataTable(std::move(callbacks), this);
    page->addWidget(_table, 1);
    kit::watch(this, [this] {
        _table->setFixedHeight(int(0.7 * DesignSize::windowSize().height()));
        redraw();
    });

    _connectTimer = new QTimer(this);
    _connectTimer->setSingleShot(true);
    connect(_connectTimer, &QTimer::timeout, this, [this] {
        const QList<qint64> ids = _pendingConnectIds.value_or(_selectedIds);
        spawn(connectByIds(ids));
    });
    _oneKeyTimer = new QTimer(this);
    _oneKeyTimer->setSingleShot(true);
    connect(_oneKeyTimer, &QTimer::timeout, this, [this] { spawn(runOneKey()); });

    _countSubscription = HttpApi::connectPrinterCount.listen(this, [this](const int &count) {
        LogUtils::d(QString::fromUtf8("设备列表监听 listen:connectPrinterCount Change,Start refresh Device List event")
                    + QString::number(count));
        spawn(_getDeviceList());
    });
    redraw();
    spawn(_getDeviceList());
}

DeviceList::~DeviceList()
{
    _countSubscription.cancel();
    _connectTimer->stop();
    _oneKeyTimer->stop();
}

QCoro::Task<void> DeviceList::_getDeviceList()
{
    QPointer<DeviceList> self(this);
    LogUtils::d("***_getDeviceList*** Start");
    const std::optional<orm::User> user = orm::currentUser();
    device_rows::DeviceList loaded;
    LogUtils::d("***_getDeviceList*** Start1");
    if (user && !user->groupIdList().isEmpty()) {
        LogUtils::d("***_getDeviceList*** Start2");
        auto load = device_rows::load(orm::DataBaseInfo::prisma(), *user);
        loaded = co_await std::move(load);
        LogUtils::d("***_getDeviceList*** Start3");
    }
    if (!self)
        co_return;
    // From here on nothing waits: the load that finishes last decides what is shown.
    _tabs = buildRows(loaded);
    LogUtils::d("***_getDeviceList*** end");
    ++_finishedLoads;
    redraw();
}

QCoro::Task<void> DeviceList::_refresh()
{
    QPointer<DeviceList> self(this);
    ToastService::showLoading(translate("checkingConnectStatus"));
    _tabs.clear();
    dialogTextList = {};
    HttpApi::printerAllList = {};
    _selectedIds = HttpApi::batchIdsList;
    redraw();
    try {
        co_await status_check::checkBatchStatus();
    } catch (...) {
        debug_log::debugLog(error_hooks::describeCurrentException());
    }
    if (self)
        redraw();
    ToastService::closeLoading();
}

QCoro::Task<void> DeviceList::_delPrinter()
{
    QPointer<DeviceList> self(this);
    if (_selectedIds.isEmpty())
        co_return;
    bool refresh = false;
    try {
        const QList<qint64> ticked = _selectedIds;
        for (qint64 id : ticked) {
            QString printerId = HttpApi::printerIdMap.value(id);
            if (printerId.isEmpty())
                printerId = HttpApi::pendingPrinterIdMap.value(id);
            LogUtils::d("***_delPrinter*** deviceId:" + QString::number(id) + " printerId:" + printerId);
            if (!printerId.isEmpty()) {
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
        orm::TbDeviceWhereInput where;
        where.id = orm::intIn(ticked);
        auto remove = orm::DataBaseInfo::prisma()->tbDevice().deleteMany(where);
        co_await std::move(remove);
        refresh = true;
    } catch (...) {
        debug_log::debugLog(error_hooks::describeCurrentException());
    }
    if (refresh && self)
        co_await _refresh();
}

void DeviceList::_addPrinter()
{
    auto info = std::make_shared<AddPrinterInfo>();
    // Without tabs there is no group to add to; the dialog then asks for one.
    const QList<Group> shown = shownGroups();
    info->groupId = shown.isEmpty() ? 0 : shown.first().id;
    info->interface = orm::connection_kind::usb;
    info->baudRate = 0;
    QPointer<DeviceList> self(this);
    AddPrinter::show(
        this, info,
        [self](const QString &text) {
            LogUtils::d(text);
            if (self)
                spawn(self->_refresh());
        },
        [](const AddPrinterInfo &result) { LogUtils::d("data:" + result.toString()); });
}

void DeviceList::_addPrinterWithoutConnect()
{
    AddPrinterWithoutConnect::show(this, [](const AddPrinterInfoWithoutConnect &result) {
        LogUtils::d("data:" + result.toString());
    });
}

void DeviceList::_addGroup()
{
    QPointer<DeviceList> self(this);
    auto dialog = std::make_shared<QPointer<WidgetDialog>>();
    *dialog = AddGroup::show(this, [self, dialog](const QString &) {
        if (*dialog)
            (*dialog)->close();
        if (self)
            spawn(self->_refresh());
    });
}

int DeviceList::findGroupIndexByInterface(qint64 type) const
{
    for (int i = 0; i < _tabs.size(); ++i)
        if (_tabs[i].type == type)
            return i;
    return -1;
}

void DeviceList::_connectDevice()
{
    _pendingConnectIds.reset();
    _connectTimer->start(timing::scaled(std::chrono::milliseconds(connectDebounceMs)));
}

void DeviceList::_connectDeviceByIds(QList<qint64> ids)
{
    _pendingConnectIds = std::move(ids);
    _connectTimer->start(timing::scaled(std::chrono::milliseconds(connectDebounceMs)));
}

QCoro::Task<void> DeviceList::connectByIds(QList<qint64> ids)
{
    QPointer<DeviceList> self(this);
    try {
        if (ids.isEmpty()) {
            ToastService::showToast(translate("selectDevice"));
            ++_finishedActions;
            co_return;
        }
        QSet<QString> models;
        for (qint64 id : ids) {
            try {
                models.insert(getPrinterInfoById(id)->deviceRecord.model);
            } catch (const std::exception &e) {
                request_log::print(QString::fromUtf8(e.what()));
            }
        }
        if (models.size() != 1) {
            ToastService::showToast(translate("selectSameModel"));
            ++_finishedActions;
            co_return;
        }
        if (!HttpApi::connectIdsList.isEmpty()) {
            const QString connectedModel = getPrinterInfoById(HttpApi::connectIdsList.first())->deviceRecord.model;
            if (*models.begin() != connectedModel) {
                ToastService::showToast(translate("connectSame"));
                ++_finishedActions;
                co_return;
            }
        }
        ToastService::showLoading(translate("connecting"));
        QList<ItemPtr> toOpen;
        for (int i = 0; i < ids.size(); ++i) {
            const ItemPtr row = getPrinterInfoById(ids[i]);
            LogUtils::d(QString::fromUtf8("启动连接byids index ") + QString::number(i)
                        + QString::fromUtf8(" 启动连接byids 校验机器信息 printerID ") + row->printerId.value_or(QString())
                        + "+ sn " + row->deviceRecord.sn.value_or(QString()) + "+serialNumber "
                        + row->deviceRecord.serialNumber.value_or(QString()));
            if (row->status == 0)
                toOpen.append(row);
        }
        if (toOpen.isEmpty()) {
            ToastService::closeLoading();
            ToastService::showToast(translate("allConnected"));
            ++_finishedActions;
            co_return;
        }
        std::vector<QCoro::Task<void>> running;
        for (const ItemPtr &row : toOpen)
            running.push_back(openAsyncTask(row));
        for (auto &task : running)
            co_await std::move(task);
        ToastService::closeLoading();
        if (self && !dialogTextList.isEmpty())
            _showCustomDialog();
        HttpApi::announceBatchSize();
    } catch (...) {
        logConnectFailure();
    }
    if (self)
        endAction();
}

void DeviceList::endAction()
{
    ++_finishedActions;
    redraw();
}

QCoro::Task<bool> DeviceList::changeDevice(qint64 deviceId)
{
    const ItemPtr row = getPrinterInfoById(deviceId);
    if (row->status != 0)
        co_return false;
    co_await connectSelectedDevice(deviceId);
    co_return true;
}

QCoro::Task<void> DeviceList::connectSelectedDevice(qint64 deviceId)
{
    QPointer<DeviceList> self(this);
    try {
        if (!_selectedIds.contains(deviceId))
            _selectedIds.append(deviceId);
        const ItemPtr row = getPrinterInfoById(deviceId);
        if (row->status != 0) {
            ++_finishedActions;
            co_return;
        }
        if (!HttpApi::connectIdsList.isEmpty()
            && getPrinterInfoById(HttpApi::connectIdsList.first())->deviceRecord.model != row->deviceRecord.model) {
            ToastService::showToast(translate("connectSame"));
            ++_finishedActions;
            co_return;
        }
        ToastService::showLoading(translate("connecting"));
        co_await openAsyncTask(row);
        if (self && !dialogTextList.isEmpty())
            _showCustomDialog(false);
        ToastService::closeLoading();
        HttpApi::announceBatchSize();
    } catch (...) {
        logConnectFailure();
    }
    if (self)
        endAction();
}

QCoro::Task<void> DeviceList::_closeDevice()
{
    QPointer<DeviceList> self(this);
    if (_selectedIds.isEmpty()) {
        ToastService::showToast(translate("selectDevice"));
        ++_finishedActions;
        co_return;
    }
    std::optional<QString> error;
    try {
        QList<ItemPtr> toClose;
        for (qint64 id : _selectedIds) {
            const ItemPtr row = getPrinterInfoById(id);
            if (row->status == 1)
                toClose.append(row);
        }
        if (toClose.isEmpty()) {
            ++_finishedActions;
            co_return;
        }
        std::vector<QCoro::Task<void>> running;
        for (const ItemPtr &row : toClose)
            running.push_back(closeAsyncTask(row));
        for (auto &task : running) {
            // Every close is awaited, also after one of them failed.
            try {
                co_await std::move(task);
            } catch (...) {
                if (!error)
                    error = error_hooks::describeCurrentException();
            }
        }
        if (!error) {
            if (self)
                _showCustomDialog();
            HttpApi::announceBatchSize();
        }
    } catch (...) {
        error = error_hooks::describeCurrentException();
    }
    if (error)
        debug_log::debugLog(*error);
    if (self)
        endAction();
}

void DeviceList::oneKeyAddPrinter()
{
    const int usbTab = findGroupIndexByInterface(orm::connection_kind::usb);
    if (usbTab >= 0)
        selectTab(usbTab);
    _oneKeyTimer->start(timing::scaled(std::chrono::milliseconds(oneKeyDebounceMs)));
}

QCoro::Task<void> DeviceList::runOneKey()
{
    QPointer<DeviceList> self(this);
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
            alert_dialog::showCustomDialog(this, new InfoList(result.messages));
        ToastService::closeLoading();
        if (!self)
            co_return;
        if (result.sns.isEmpty()) {
            LogUtils::d(QString::fromUtf8("一键连接 无新添加设备刷新"));
            co_await _refresh();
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
        co_await _getDeviceList();
        LogUtils::d(QString::fromUtf8("一键连接 刷新设备列表成功，只连接新添加的USB设备*****************"));
        if (!self)
            co_return;
        _connectDeviceByIds(ids);
    } catch (...) {
        ToastService::closeLoading();
        debug_log::debugLog(error_hooks::describeCurrentException());
    }
    if (self)
        ++_finishedActions;
}

void DeviceList::_showCustomDialog(bool redrawOnClose)
{
    QPointer<DeviceList> self(this);
    alert_dialog::showCustomDialog(this, new InfoList(dialogTextList), [self, redrawOnClose] {
        dialogTextList = {};
        if (redrawOnClose && self)
            self->redraw();
    });
}

void DeviceList::selectTab(int index)
{
    request_log::print("_selectedGroupIndex " + QString::number(_selectedGroupIndex));
    _selectedGroupIndex = index;
    redraw();
}

QList<Group> DeviceList::shownGroups() const
{
    if (_tabs.isEmpty())
        return {};
    // An index a reload left behind (fewer tabs) shows the first tab.
    const int index = _selectedGroupIndex >= 0 && _selectedGroupIndex < _tabs.size() ? _selectedGroupIndex : 0;
    return {_tabs[index]};
}

void DeviceList::redraw()
{
    _toolbar->setSelectionEmpty(_selectedIds.isEmpty());
    _countLabel->setText(translate("connectedPrinterCount") + ": " + QString::number(HttpApi::connectIdsList.size()));
    const int index = _selectedGroupIndex >= 0 && _selectedGroupIndex < _tabs.size() ? _selectedGroupIndex : 0;
    _tabBar->setHost(_tabs, index);
    _table->setGroups(shownGroups());
}

void DeviceList::onToolbar(int kind)
{
    switch (kind) {
    case addKind:
        _addPrinter();
        break;
    case deleteKind:
        spawn(_delPrinter());
        break;
    case refreshKind:
        spawn(_refresh());
        break;
    case viewDeviceConfigKind:
        _addPrinterWithoutConnect();
        break;
    default:
        break;
    }
}

void DeviceList::onDoubleTap(const ItemPtr &item, int column)
{
    const bool connected = item->status == 1;
    if (column == device_list::GroupAbleDataTable::statusColumn && connected) {
        toggleDeviceSelection(item);
        redraw();
    } else if (!connected) {
        spawn(connectSelectedDevice(item->deviceRecord.id));
    }
}
