#pragma once
// DeviceList: the device list page (menu entry "deviceList"). It shows the devices of the
// logged-in account's groups, one group per tab, with a tick box per device; it adds, deletes,
// connects and disconnects devices and re-checks their state. The ticked devices that are
// connected are the batch (HttpApi::batchIdsList) every settings, test and tool page works on.
//
// The page draws its state holder's state (DeviceListBloc) and shows the dialogs it asks for;
// connect and disconnect collect their outcomes in device_list::dialogTextList and show them in
// one result dialog.
#include "devices/device_group.h"
#include "devices/device_list/device_list_bloc.h"
#include "ui_kit/menu_list.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

class DraggableTabBar;
class IconModel;
class InsButton;
class QLabel;

namespace device_list {
class GroupAbleDataTable;
}

class DeviceList : public QWidget {
    Q_OBJECT
public:
    enum ToolbarKind { addKind = 1, deleteKind = 2, refreshKind = 3, viewDeviceConfigKind = 4 };
    static constexpr int connectDebounceMs = DeviceListBloc::connectDebounceMs;
    static constexpr int oneKeyDebounceMs = DeviceListBloc::oneKeyDebounceMs;

    explicit DeviceList(QWidget *parent = nullptr);
    ~DeviceList() override;

    DeviceListBloc *bloc() const { return _bloc; }

    // The page's operations; the workflows are the state holder's.
    QCoro::Task<void> _getDeviceList() { return _bloc->load(); }
    QCoro::Task<void> _refresh() { return _bloc->refresh(); }
    QCoro::Task<void> _delPrinter() { return _bloc->deleteTicked(); }
    void _connectDevice() { _bloc->connectTicked(); }
    void _connectDeviceByIds(QList<qint64> ids) { _bloc->connectByIdsDebounced(std::move(ids)); }
    QCoro::Task<void> _closeDevice() { return _bloc->closeTicked(); }
    void oneKeyAddPrinter() { _bloc->oneKey(); }
    QCoro::Task<bool> changeDevice(qint64 deviceId) { return _bloc->changeDevice(deviceId); }
    int findGroupIndexByInterface(qint64 type) const { return _bloc->findGroupIndexByInterface(type); }
    // The toolbar's dialogs.
    void _addPrinter();
    void _addPrinterWithoutConnect();
    void _addGroup();
    // Shows device_list::dialogTextList in the result dialog (emptied when it closes).
    void _showCustomDialog(bool redrawOnClose = true);

    // What the page shows (tests).
    const QList<Group> &tabs() const { return _bloc->state().tabs; }
    int selectedGroupIndex() const { return _bloc->state().selectedGroupIndex; }
    void selectTab(int index) { _bloc->selectTab(index); }
    device_list::GroupAbleDataTable *table() const { return _table; }
    IconModel *toolbar() const { return _toolbar; }
    QList<IconText> toolbarItems() const { return _toolbarItems; }
    DraggableTabBar *tabBar() const { return _tabBar; }
    QLabel *countLabel() const { return _countLabel; }
    InsButton *oneKeyButton() const { return _oneKeyButton; }
    InsButton *connectButton() const { return _connectButton; }
    InsButton *disconnectButton() const { return _disconnectButton; }
    InsButton *addGroupButton() const { return _addGroupButton; }
    // Finished connect, disconnect and one-key actions (each ends by adding one), loads.
    int finishedActions() const { return _bloc->finishedActions(); }
    int finishedLoads() const { return _bloc->finishedLoads(); }

private:
    void onToolbar(int kind);
    // Draws the state: tabs, the shown tab's rows, the counts.
    void redraw();
    // Draws what a change of ticks changes: those rows, the tab counts, the delete entry.
    void redrawTicks(const QList<qint64> &ids);

    DeviceListBloc *_bloc;
    QList<IconText> _toolbarItems;

    IconModel *_toolbar;
    InsButton *_addGroupButton;
    InsButton *_oneKeyButton;
    InsButton *_connectButton;
    InsButton *_disconnectButton;
    QLabel *_countLabel;
    DraggableTabBar *_tabBar;
    device_list::GroupAbleDataTable *_table;
};
