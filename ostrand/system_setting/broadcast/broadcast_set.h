#pragma once
// The broadcast network setting: finds the devices of the local network by a broadcast search
// and rewrites the address, mask, gateway and DHCP switch of one of them without a
// connection. It talks only to the print service's "BroadcastSend" and "BroadcastRecv"; found
// devices live only in the dialog.
//
// Entry point (the automatic settings page): BroadcastSet::open(context) shows the dialog
// (974 design units wide, no title, a close button that closes it). BroadcastSet itself is the
// dialog's content, built with the callback its close button runs.
#include "system_setting/broadcast/broadcast_protocol.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class WidgetDialog;
class QVBoxLayout;

// The dialog's state and its two jobs. The jobs show the loading overlay while they run, hide
// it on every path, report with toasts and never raise (an unusable search entry goes to the
// error hook). The dialog may be closed (and this state deleted) while a job waits for the
// print service: the job then ends at that wait, closes its overlay, shows nothing and sends
// nothing more.
class BroadcastSetState : public QObject {
    Q_OBJECT
public:
    using Device = broadcast_protocol::Device;

    explicit BroadcastSetState(QObject *parent = nullptr);

    // An empty list, the first row selected.
    void initState();

    const QList<Device> &devicesList() const { return _devicesList; }
    int selectedIndex() const { return _selectedIndex; }
    int packNo() const { return _packNo; }
    bool running() const { return _running; }
    // The selected device, or nullptr with an empty list.
    Device *selectedDevice();

    // Panel edits (stored into the selected device; nothing without one).
    void select(int index);
    void setIp(const QString &text);
    void setMask(const QString &text);
    void setGateway(const QString &text);
    void setDhcp(bool on);

    // "search": the devices answering the broadcast search replace the list.
    QCoro::Task<void> search();
    // "save": the selected device's settings (nothing with an empty list).
    QCoro::Task<void> save();
    // The save sequence for one device: unlock, address/mask/gateway (DHCP off), DHCP, save,
    // restart.
    QCoro::Task<void> setIPByBroadcast(QString ip, QString sn, QString mask, QString gateway, bool dhcp, int netType);
    // One command in set packets (up to three tries when a reply is awaited); true when
    // accepted, false also when the state went away meanwhile.
    QCoro::Task<bool> setIPMsg(QString snHexText, QString head, QString command, bool awaitReply);

signals:
    // The dialog is to be drawn again.
    void changed();

private:
    QList<Device> _devicesList;
    int _selectedIndex = 0;
    int _packNo = 1;
    bool _running = false;
};

class BroadcastSet : public QWidget {
    Q_OBJECT
public:
    explicit BroadcastSet(std::function<void()> onClose, QWidget *parent = nullptr);

    // Shows the dialog over the window of context and returns it (it deletes itself once
    // closed).
    static WidgetDialog *open(QWidget *context);

    BroadcastSetState *state() const { return _state; }
    const std::function<void()> &onClose() const { return _onClose; }

private:
    void redraw();
    QWidget *buildDeviceList();
    QWidget *buildSettingPanel();

    std::function<void()> _onClose;
    BroadcastSetState *_state;
    QVBoxLayout *_layout;
    QPointer<QWidget> _content;
};
