#pragma once
// DeviceList: the device list page (menu entry "deviceList"). It shows the devices of the
// logged-in account's groups, one group per tab, with a tick box per device; it adds, deletes,
// connects and disconnects devices and re-checks their state. The ticked devices that are
// connected are the batch (HttpApi::batchIdsList) every settings, test and tool page works on.
//
// The page reloads its rows on every event of HttpApi::connectPrinterCount. Store failures of a
// load reach the error hook and leave the previous rows on screen; connect and disconnect
// collect their outcomes in device_list::dialogTextList and show them in one result dialog.
#include "core/request/broadcast_stream.h"
#include "devices/add_by_sn/add_printer_by_sn.h"
#include "devices/device_group.h"
#include "ui_kit/menu_list.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class DraggableTabBar;
class IconModel;
class InsButton;
class QLabel;
class QTimer;

namespace device_list {
class GroupAbleDataTable;
}

class DeviceList : public QWidget {
    Q_OBJECT
public:
    enum ToolbarKind { addKind = 1, deleteKind = 2, refreshKind = 3, viewDeviceConfigKind = 4 };
    static constexpr int connectDebounceMs = 500;
    static constexpr int oneKeyDebounceMs = 300;

    explicit DeviceList(QWidget *parent = nullptr);
    ~DeviceList() override;

    // Loads the account's groups and devices (replaces HttpApi::printerAllList) and redraws.
    QCoro::Task<void> _getDeviceList();
    // The refresh with the status check: keeps only the ticks of connected devices, checks
    // every batch device and reloads.
    QCoro::Task<void> _refresh();
    // Deletes the ticked devices (closed at the service first) and refreshes.
    QCoro::Task<void> _delPrinter();
    // The toolbar's dialogs.
    void _addPrinter();
    void _addPrinterWithoutConnect();
    void _addGroup();
    // Index of the first tab whose group has that type, -1 when none.
    int findGroupIndexByInterface(qint64 type) const;

    // "connectPrinter": connects the ticked devices (the ticks when the debounce ends).
    void _connectDevice();
    // Connects these devices after the 500 ms debounce (only the last call within it runs).
    void _connectDeviceByIds(QList<qint64> ids);
    // "disconnect": closes every ticked connected device.
    QCoro::Task<void> _closeDevice();
    // "oneKeyConnectPrinter": after the 300 ms debounce, adds the print service's USB printers
    // to the first USB group and connects them.
    void oneKeyAddPrinter();
    // A double tap that connects one unconnected device: false when it is connected already.
    QCoro::Task<bool> changeDevice(qint64 deviceId);
    // Shows device_list::dialogTextList in the result dialog (emptied when it closes).
    void _showCustomDialog(bool redrawOnClose = true);

    // What the page shows (tests).
    const QList<Group> &tabs() const { return _tabs; }
    int selectedGroupIndex() const { return _selectedGroupIndex; }
    void selectTab(int index);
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
    int finishedActions() const { return _finishedActions; }
    int finishedLoads() const { return _finishedLoads; }

private:
    void onToolbar(int kind);
    void redraw();
    // The end of a connect or disconnect action: counted, the page redrawn.
    void endAction();
    QList<Group> shownGroups() const;
    QCoro::Task<void> connectByIds(QList<qint64> ids);
    QCoro::Task<void> connectSelectedDevice(qint64 deviceId);
    QCoro::Task<void> runOneKey();
    void onDoubleTap(const ItemPtr &item, int column);

    QList<Group> _tabs;
    int _selectedGroupIndex = 0;
    QList<IconText> _toolbarItems;
    StreamSubscription _countSubscription;
    QTimer *_connectTimer;
    QTimer *_oneKeyTimer;
    std::optional<QList<qint64>> _pendingConnectIds; // none: the ticks when the timer fires
    int _finishedActions = 0;
    int _finishedLoads = 0;

    IconModel *_toolbar;
    InsButton *_addGroupButton;
    InsButton *_oneKeyButton;
    InsButton *_connectButton;
    InsButton *_disconnectButton;
    QLabel *_countLabel;
    DraggableTabBar *_tabBar;
    device_list::GroupAbleDataTable *_table;
};
