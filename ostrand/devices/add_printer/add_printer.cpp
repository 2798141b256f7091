/*
 * Builds the add-printer form from the bloc's state and passes the operator's changes back to the
 * bloc, which keeps the data. A stateChanged signal leads to a queued rebuild that throws the old
 * form away and creates a new one, so a widget pointer is good for one form and must be fetched
 * again after redrawn. The rows follow the interface of the chosen group. confirm() waits for the
 * bloc's add and closes the dialog through finish() when devices were added; otherwise the dialog
 * stays open.
 */
#include "devices/add_printer/add_printer.h"

#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "core/tool/toast_service.h"
#include "devices/group/admin_widgets.h"
#include "ui_kit/info_list.h"
#include "ui_kit/input_widget.h"
#include "ui_kit/panel.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace add_printer_choices {

QList<SelItem> interfaces()
{
    // The numbers are the values of AddPrinterInfo::interface, held as qint64 like that field, so
    // the disabled port type row can be set straight from it.
    return {{QStringLiteral("USB"), qint64(0)},
            {QStringLiteral("COM"), qint64(1)},
            {translate(QStringLiteral("Ethernet")), qint64(2)},
            {translate(QStringLiteral("Broadcast")), qint64(3)}};
}

QList<SelItem> baudRates()
{
    QList<SelItem> items;
    // The list literals are int; the qint64 loop variable makes each stored value the type of
    // AddPrinterInfo::baudRate.
    for (qint64 rate : {2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200, 230400, 460800, 921600})
        items.append({QString::number(rate), rate});
    return items;
}

QList<SelItem> parities()
{
    // The one-letter codes are what goes into parityCheck; "n" is also what choosing a COM group
    // presets.
    return {{QStringLiteral("None"), QStringLiteral("n")},
            {QStringLiteral("Odd"), QStringLiteral("o")},
            {QStringLiteral("Even"), QStringLiteral("e")},
            {QStringLiteral("Mark"), QStringLiteral("m")},
            {QStringLiteral("Space"), QStringLiteral("s")}};
}

QList<SelItem> stopBits()
{
    // Text, not numbers, because stopBit is kept as text and 1.5 is one of its values.
    return {{QStringLiteral("1"), QStringLiteral("1")},
            {QStringLiteral("1.5"), QStringLiteral("1.5")},
            {QStringLiteral("2"), QStringLiteral("2")}};
}

QList<SelItem> flowControls()
{
    // Choosing a COM group presets no flow control, so the operator has to pick one here, if need
    // be "NONE", before the add is accepted.
    return {{QStringLiteral("NONE"), QStringLiteral("n")},
            {QStringLiteral("RTS/CST"), QStringLiteral("c")},
            {QStringLiteral("XON/XOFF"), QStringLiteral("x")}};
}

} // namespace add_printer_choices

namespace {

// The caption width of every row: 220 design units or what "Управление потоком :" and the like need.
Dim captionWidth()
{
    // The captions of hidden rows count too, so the inputs keep their left edge when another group
    // brings other rows.
    return admin_widgets::captionWidth({"grouping", "name", "portType", "portNumber", "baudRate", "parityCheck", "stopBit",
                                        "flowControl", "ipAddress", "port"},
                                       Dim::w(220));
}

// Turns an unset field into "no selection". An empty but set text stays a value: nullopt gives
// nullopt, "" gives a QVariant holding "".
std::optional<QVariant> shown(const std::optional<QString> &value)
{
    return value ? std::optional<QVariant>(*value) : std::nullopt;
}

// An empty onChange is allowed; the port type row passes one, as it is disabled and follows the
// group.
SelectWidget *addSelect(QWidget *parent, QVBoxLayout *layout, const QString &key, QList<SelItem> items,
                        std::optional<QVariant> value, std::function<void(const QVariant &)> onChange,
                        bool disabled = false)
{
    SelectWidgetParams p;
    p.items = std::move(items);
    p.value = std::move(value);
    p.label = translate(key);
    p.labelWidth = captionWidth();
    p.disabled = disabled;
    p.onChange = std::move(onChange);
    auto *select = new SelectWidget(p, parent);
    layout->addWidget(select);
    return select;
}

InputWidget *addInput(QWidget *parent, QVBoxLayout *layout, const QString &key, const QString &value,
                      std::function<void(const QString &)> onChanged)
{
    InputWidgetParams p;
    p.label = translate(key);
    p.labelWidth = captionWidth();
    p.value = value;
    p.onChanged = std::move(onChanged);
    auto *input = new InputWidget(p, parent);
    layout->addWidget(input);
    return input;
}

} // namespace

// The first form is built before the loads start, so the dialog has its rows at once with empty
// choice lists. Each load then reports through stateChanged, which is why the signals are
// connected first.
AddPrinter::AddPrinter(std::shared_ptr<AddPrinterInfo> info, OnDone onDone, QWidget *parent)
    : QWidget(parent), _bloc(new AddPrinterBloc(std::move(info), this)), _onDone(std::move(onDone))
{
    connect(_bloc, &AddPrinterBloc::stateChanged, this, [this] { redraw(); });
    connect(_bloc, &AddPrinterBloc::messagesToShow, this,
            [this](const QList<InfoItem> &messages) { alert_dialog::showCustomDialog(this, new InfoList(messages)); });
    _layout = new QVBoxLayout(this);
    LogUtils::d(QStringLiteral("删除初始化addprinter"));
    rebuild();
    spawn(_bloc->loadGroups());
    _bloc->loadModels();
    spawn(_bloc->loadSerialPorts());
}

// The same AddPrinterInfo is shared by the caller, the form and the finished handler. The
// handler's own reference keeps it alive until the dialog has closed, so onClosed reads the last
// edits. A null info is replaced by a fresh one, and an empty onClosed is skipped.
WidgetDialog *AddPrinter::show(QWidget *context, std::shared_ptr<AddPrinterInfo> info, OnDone onDone, OnClosed onClosed)
{
    auto shared = info ? info : std::make_shared<AddPrinterInfo>();
    auto *content = new AddPrinter(shared, std::move(onDone));
    auto *dialog = admin_widgets::formDialog(context, content, translate(QStringLiteral("add")), 0.45, admin_widgets::spawnConfirmOf(content));
    QObject::connect(dialog, &QDialog::finished, dialog, [shared, onClosed] {
        if (onClosed)
            onClosed(*shared);
    });
    dialog->present();
    return dialog;
}

QCoro::Task<bool> AddPrinter::confirm()
{
    // The operator may close the dialog while the add runs. The bloc is a child of this widget and
    // goes with it, so after the wait nothing of either is touched unless self still stands; the
    // answer is returned all the same.
    QPointer<AddPrinter> self(this);
    auto task = _bloc->confirm();
    const bool added = co_await std::move(task);
    if (self && added)
        finish();
    co_return added;
}

void AddPrinter::redraw()
{
    // The form is rebuilt after the running event: a choice list must not be replaced while
    // its own signal runs.
    if (_rebuildPending)
        return;
    // Several changes before the queued call runs give one rebuild. rebuild() clears the flag
    // first, so a later change can queue the next one.
    _rebuildPending = true;
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void AddPrinter::rebuild()
{
    _rebuildPending = false;
    // deleteLater() leaves the old form in place until the event loop gets to it, so it is taken
    // out of the layout and hidden now; otherwise both forms could show for a moment.
    if (_form) {
        _layout->removeWidget(_form);
        _form->hide();
        _form->deleteLater();
    }
    auto *form = new QWidget(this);
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    const AddPrinterInfo &info = _bloc->info();
    const AddPrinterState &state = _bloc->state();

    _groupSelect = addSelect(form, layout, QStringLiteral("grouping"), state.groups,
                             info.groupId > 0 ? std::optional<QVariant>(info.groupId) : std::nullopt,
                             [this](const QVariant &v) { _bloc->chooseGroup(v.toLongLong()); });
    // Cleared by hand, here and below: the old widgets still exist at this point, so the QPointers
    // would go on naming rows of the hidden form. A broadcast add takes no name from the form,
    // hence no name row for it.
    _nameInput = nullptr;
    if (info.interface != orm::connection_kind::broadcast)
        _nameInput = addInput(form, layout, QStringLiteral("name"), info.name, [this](const QString &t) { _bloc->setName(t); });
    _modelPicker = nullptr;
    // On for broadcast groups, and for other interfaces once a printer could not be matched to a
    // configured model.
    if (state.showModelType) {
        FuzzySearchWidgetParams p;
        p.items = state.models;
        p.labelWidth = captionWidth();
        p.onSelect = [this](const QString &model) { _bloc->setModel(model); };
        _modelPicker = new FuzzySearchWidget(p, form);
        layout->addWidget(_modelPicker);
    }

    auto *port = new QWidget;
    auto *portLayout = new QVBoxLayout(port);
    // Disabled because the interface comes from the group; to change it the operator picks another
    // group.
    _portType = addSelect(port, portLayout, QStringLiteral("portType"), add_printer_choices::interfaces(),
                          std::optional<QVariant>(info.interface), {}, true);
    _autoIdentify = nullptr;
    _serialPort = _baudRate = _parity = _stopBit = _flowControl = nullptr;
    _ip = _port = nullptr;
    switch (info.interface) {
    case orm::connection_kind::usb:
        _autoIdentify = new QLabel(translate(QStringLiteral("autoIdentify")), port);
        portLayout->addWidget(_autoIdentify);
        break;
    case orm::connection_kind::com:
        _serialPort = addSelect(port, portLayout, QStringLiteral("portNumber"), state.serialPorts, shown(info.serialNumber),
                                [this](const QVariant &v) { _bloc->setSerialNumber(v.toString()); });
        // A baud rate of 0 means not chosen and shows no selection.
        _baudRate = addSelect(port, portLayout, QStringLiteral("baudRate"), add_printer_choices::baudRates(),
                              info.baudRate > 0 ? std::optional<QVariant>(info.baudRate) : std::nullopt,
                              [this](const QVariant &v) { _bloc->setBaudRate(v.toLongLong()); });
        _parity = addSelect(port, portLayout, QStringLiteral("parityCheck"), add_printer_choices::parities(),
                            shown(info.parityCheck), [this](const QVariant &v) { _bloc->setParityCheck(v.toString()); });
        _stopBit = addSelect(port, portLayout, QStringLiteral("stopBit"), add_printer_choices::stopBits(),
                             shown(info.stopBit), [this](const QVariant &v) { _bloc->setStopBit(v.toString()); });
        _flowControl = addSelect(port, portLayout, QStringLiteral("flowControl"), add_printer_choices::flowControls(),
                                 shown(info.control), [this](const QVariant &v) { _bloc->setControl(v.toString()); });
        break;
    case orm::connection_kind::ethernet:
        // An unset address shows as an empty field but stays unset until something is typed, and
        // the bloc tells the two apart.
        _ip = addInput(port, portLayout, QStringLiteral("ipAddress"), info.ip.value_or(QString()),
                       [this](const QString &t) { _bloc->setIp(t); });
        _port = addInput(port, portLayout, QStringLiteral("port"), info.port.value_or(QString()),
                         [this](const QString &t) { _bloc->setPort(t); });
        break;
    default:
        break;
    }
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    const int maxHeight = static_cast<int>(DesignSize::h(500));
    scroll->setMaximumHeight(maxHeight);
    scroll->setWidget(port);
    // It scrolls up and down only: as wide as the port rows, and as tall as they are up to its
    // maximum (left to itself it shows a row or two and scrolls both ways in a small window).
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QSize rows = port->sizeHint();
    // The vertical bar takes its width from the rows, so it is added when they overflow. With a
    // maximum of 500, rows 600 tall give a minimum height of 500 plus the bar's width, rows 120
    // tall give 120 and no extra width.
    scroll->setMinimumWidth(rows.width() + (rows.height() > maxHeight ? scroll->verticalScrollBar()->sizeHint().width() : 0));
    scroll->setMinimumHeight(std::min(rows.height(), maxHeight));
    layout->addWidget(new Panel(translate(QStringLiteral("portInfo")), scroll, true, form));

    _layout->addWidget(form);
    _form = form;
    // Comes last, so that a listener finds the accessors already naming the new form's widgets.
    emit redrawn();
}

// Reached after a successful add. The COM and Ethernet path leaves the loading sign up on success,
// and it is taken down here; the other paths have done so already.
void AddPrinter::finish()
{
    const auto onDone = _onDone;
    if (onDone)
        guarded([&] { onDone(QString()); });
    ToastService::closeLoading();
    admin_widgets::closeDialogOf(this);
}

