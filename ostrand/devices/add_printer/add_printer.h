#pragma once
// AddPrinter: the add-printer dialog of the device list. It adds devices to one device group,
// whose type is also their interface: USB devices by serial number (addPrinterBySn), serial and
// Ethernet devices by opening them at the print service, reading their model, version and
// serial number and closing them again, broadcast devices of one model from the print
// service's network list. The dialog edits the device list's AddPrinterInfo in place; after a
// successful add it calls onDone with an empty text and closes.
//
// Only an account with the add-and-delete right (add_del_flag 1, as the store holds it now) may
// add devices. An Ethernet address is checked before anything is sent, and a serial or Ethernet
// device the group holds already is not added again (add_printer_checks.h). A failure of the
// print service or the store is told, the overlay is closed and the dialog stays open; a device
// opened for identification is closed again on every path. A group another copy deleted is
// reported and the groups reload.
#include "devices/add_by_sn/add_printer_info.h"
#include "orm/records.h"
#include "ui_kit/input_widget.h"
#include "ui_kit/select_widget.h"
#include "ui_kit/widget_dialog.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace add_printer_choices {
QList<SelItem> interfaces(); // "USB" 0, "COM" 1, "Ethernet" (translated) 2, "Broadcast" (translated) 3
QList<SelItem> baudRates();  // 2400 ... 921600
QList<SelItem> parities();   // "None" n, "Odd" o, "Even" e, "Mark" m, "Space" s
QList<SelItem> stopBits();   // "1", "1.5", "2"
QList<SelItem> flowControls(); // "NONE" n, "RTS/CST" c, "XON/XOFF" x
} // namespace add_printer_choices

struct AddPrinterState {
    QList<orm::TbGroup> groupItem; // every group, read at opening
    QList<SelItem> groups;         // label: the translated name, value: the id
    QList<SelItem> models;
    QList<SelItem> serialPorts;
    bool showModelType = false;    // the model picker is shown
};

class AddPrinter : public QWidget {
    Q_OBJECT
public:
    using OnDone = std::function<void(const QString &)>;
    using OnClosed = std::function<void(const AddPrinterInfo &)>;

    AddPrinter(std::shared_ptr<AddPrinterInfo> info, OnDone onDone, QWidget *parent = nullptr);
    // Shows the dialog (45 % of the window wide, close icon, "confirm" and "cancel") over
    // context; onClosed receives the edited AddPrinterInfo however the dialog closes.
    static WidgetDialog *show(QWidget *context, std::shared_ptr<AddPrinterInfo> info, OnDone onDone,
                              OnClosed onClosed = {});

    const AddPrinterInfo &info() const { return *_info; }
    const AddPrinterState &state() const { return _state; }

    // The loads of the opening (each redraws when done).
    QCoro::Task<void> loadGroups();
    void loadModels();
    QCoro::Task<void> loadSerialPorts();

    // The form's changes.
    void chooseGroup(qint64 groupId);
    void setName(const QString &name);
    void setModel(const QString &model);
    void setSerialNumber(const QString &port);
    void setBaudRate(qint64 baudRate);
    void setParityCheck(const QString &parity);
    void setStopBit(const QString &stopBit);
    void setControl(const QString &control);
    void setIp(const QString &ip);
    void setPort(const QString &port);

    // The "confirm" button: answers whether devices were added (the dialog is then closed).
    QCoro::Task<bool> confirm();

    // What the form shows now (nullptr when hidden).
    SelectWidget *groupSelect() const { return _groupSelect; }
    InputWidget *nameInput() const { return _nameInput; }
    FuzzySearchWidget *modelPicker() const { return _modelPicker; }
    SelectWidget *portTypeSelect() const { return _portType; }
    SelectWidget *serialPortSelect() const { return _serialPort; }
    SelectWidget *baudRateSelect() const { return _baudRate; }
    SelectWidget *paritySelect() const { return _parity; }
    SelectWidget *stopBitSelect() const { return _stopBit; }
    SelectWidget *flowControlSelect() const { return _flowControl; }
    InputWidget *ipInput() const { return _ip; }
    InputWidget *portInput() const { return _port; }
    QLabel *autoIdentifyText() const { return _autoIdentify; }

signals:
    void redrawn();

private:
    // The read groups offered, the chosen group's defaults applied.
    void showGroups(const QList<orm::TbGroup> &rows);
    void applyGroupDefaults(qint64 groupId);
    void redraw();
    void rebuild();
    // The translation key of the first failing check, empty when they pass.
    QString formProblem() const;
    QString groupProblem(const QList<orm::TbGroup> &groups) const;
    QCoro::Task<bool> addUsb();
    QCoro::Task<bool> addByOpen();
    QCoro::Task<bool> identifyAndStore(QString printerId, std::shared_ptr<bool> closed);
    QCoro::Task<bool> addBroadcast();
    void finish();

    std::shared_ptr<AddPrinterInfo> _info;
    OnDone _onDone;
    AddPrinterState _state;
    bool _busy = false;
    bool _rebuildPending = false;
    QVBoxLayout *_layout = nullptr;
    QPointer<QWidget> _form;
    QPointer<SelectWidget> _groupSelect;
    QPointer<InputWidget> _nameInput;
    QPointer<FuzzySearchWidget> _modelPicker;
    QPointer<SelectWidget> _portType;
    QPointer<SelectWidget> _serialPort;
    QPointer<SelectWidget> _baudRate;
    QPointer<SelectWidget> _parity;
    QPointer<SelectWidget> _stopBit;
    QPointer<SelectWidget> _flowControl;
    QPointer<InputWidget> _ip;
    QPointer<InputWidget> _port;
    QPointer<QLabel> _autoIdentify;
};
