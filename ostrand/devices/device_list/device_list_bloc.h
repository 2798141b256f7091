#pragma once
// The device list's state holder: the account's groups as tabs with their device rows, the
// shown tab, and the list's workflows (load, refresh, delete, ticks, connect, disconnect,
// one-key USB connect). The page draws from its state and shows the dialogs it asks for.
//
// A load replaces the rows only when it succeeded: a store failure keeps the tabs and rows on
// screen and is shown to the operator. The list reloads on every batch-size announcement that
// follows a change of the connection state it was built from; an announcement of a tick alone
// changes nothing the rows show, and repaints only the ticked rows.
#include "core/request/broadcast_stream.h"
#include "devices/device_group.h"
#include "ui_kit/info_list.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>

#include <optional>

class QTimer;

struct DeviceListState {
    QList<Group> tabs;          // the account's groups, in the order the store gives them
    int selectedGroupIndex = 0; // the shown tab; always a tab's index (0 without tabs)
    QList<int> tickedPerTab;    // ticked devices of each tab
    // The shown tab alone, or nothing without tabs.
    QList<Group> shownGroups() const;
};

class DeviceListBloc : public QObject {
    Q_OBJECT
public:
    static constexpr int connectDebounceMs = 500;
    static constexpr int oneKeyDebounceMs = 300;

    // Takes the ticks and messages for this login (those of another login are forgotten) and
    // listens to the batch-size announcements. The first load is the caller's.
    explicit DeviceListBloc(QObject *parent = nullptr);
    ~DeviceListBloc() override;

    const DeviceListState &state() const { return _state; }

    // Loads the account's groups and devices (replaces HttpApi::printerAllList). Raises
    // orm::StoreError; the tabs and rows shown stay as they were then.
    QCoro::Task<void> load();
    // A load whose failure is shown to the operator (and logged) instead of raised.
    QCoro::Task<void> reload();
    // The refresh with the status check: keeps only the ticks of connected devices, checks
    // every batch device and reloads. The rows stay on screen meanwhile.
    QCoro::Task<void> refresh();
    // Deletes the ticked devices of the account's groups (closed at the service first) and
    // refreshes. Needs the add-and-delete right.
    QCoro::Task<void> deleteTicked();

    void selectTab(int index);
    void toggle(const ItemPtr &item);
    void selectAll(bool ticked);
    // Index of the first tab whose group has that type, -1 when none.
    int findGroupIndexByInterface(qint64 type) const;

    // "connectPrinter": connects the ticked devices (the ticks when the debounce ends).
    void connectTicked();
    // Connects these devices after the 500 ms debounce (only the last call within it runs).
    void connectByIdsDebounced(QList<qint64> ids);
    // A double tap that connects one unconnected device: false when it is connected already.
    QCoro::Task<bool> changeDevice(qint64 deviceId);
    // "disconnect": closes every ticked connected device.
    QCoro::Task<void> closeTicked();
    // "oneKeyConnectPrinter": after the 300 ms debounce, adds the print service's USB printers
    // to the first USB group and connects them.
    void oneKey();
    // A double tap on a cell of a device row.
    void doubleTap(const ItemPtr &item, bool onStatusCell);

    // Finished connect, disconnect and one-key actions, and finished loads (tests).
    int finishedActions() const { return _finishedActions; }
    int finishedLoads() const { return _finishedLoads; }

signals:
    // The tabs, their rows or the shown tab changed.
    void changed();
    // Only the ticks of these devices changed (and the tick counts of the tabs).
    void ticksChanged(const QList<qint64> &deviceIds);
    // Shows device_list::dialogTextList in the result dialog; it is emptied when the dialog
    // closes, then changed() when redrawOnClose.
    void showResults(bool redrawOnClose);
    // Shows these messages in a result dialog that only closes.
    void showMessages(const QList<InfoItem> &messages);

private:
    struct ConnectionStamp {
        QList<qint64> connected;
        QMap<qint64, QString> printerIds;
        QMap<qint64, QString> statuses;
        bool operator==(const ConnectionStamp &) const = default;
    };
    static ConnectionStamp currentStamp();
    void onAnnouncement(int count);
    void publish();
    void publishTicks(const QList<qint64> &ids);
    // The end of an action that may have changed the batch: announced, counted, redrawn.
    void endAction(bool announce);
    QCoro::Task<void> connectByIds(QList<qint64> ids);
    QCoro::Task<void> connectSelectedDevice(qint64 deviceId);
    QCoro::Task<void> runOneKey();

    DeviceListState _state;
    std::optional<ConnectionStamp> _builtFrom; // what the rows shown were built from
    StreamSubscription _countSubscription;
    QTimer *_connectTimer;
    QTimer *_oneKeyTimer;
    std::optional<QList<qint64>> _pendingConnectIds; // none: the ticks when the timer fires
    int _finishedActions = 0;
    int _finishedLoads = 0;
};
