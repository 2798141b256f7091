#pragma once
// AddPrinter: the add-printer dialog of the device list. It renders the state of its
// AddPrinterBloc (add_printer_bloc.h), which holds the form's data and does the add, and
// forwards the operator's changes to it. After a successful add it calls onDone with an empty
// text and closes; the messages of a USB add are shown in the result dialog.
#include "devices/add_by_sn/add_printer_info.h"
#include "devices/add_printer/add_printer_bloc.h"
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

    const AddPrinterInfo &info() const { return _bloc->info(); }
    const AddPrinterState &state() const { return _bloc->state(); }
    AddPrinterBloc *bloc() const { return _bloc; }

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
    void redraw();
    void rebuild();
    void finish();

    AddPrinterBloc *_bloc;
    OnDone _onDone;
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
