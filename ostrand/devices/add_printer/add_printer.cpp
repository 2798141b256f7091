#include "devices/add_printer/add_printer.h"

#include "core/request/cloud/cloud_config.h"
#include "core/request/promise.h"
#include "core/tool/device/read_data.h"
#include "core/tool/error_code.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "core/tool/toast_service.h"
#include "databases/logs_code.h"
#include "devices/add_by_sn/add_printer_by_sn.h"
#include "devices/add_printer/serial_ports.h"
#include "devices/group/admin_widgets.h"
#include "devices/model_config/model_choices.h"
#include "orm/app_prisma_client.h"
#include "orm/current_user.h"
#include "ui_kit/info_list.h"
#include "ui_kit/input_widget.h"
#include "ui_kit/panel.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace add_printer_choices {

QList<SelItem> interfaces()
{
    return {{QStringLiteral("USB"), qint64(0)},
            {QStringLiteral("COM"), qint64(1)},
            {translate(QStringLiteral("Ethernet")), qint64(2)},
            {translate(QStringLiteral("Broadcast")), qint64(3)}};
}

QList<SelItem> baudRates()
{
    QList<SelItem> items;
    for (qint64 rate : {2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200, 230400, 460800, 921600})
        items.append({QString::number(rate), rate});
    return items;
}

QList<SelItem> parities()
{
    return {{QStringLiteral("None"), QStringLiteral("n")},
            {QStringLiteral("Odd"), QStringLiteral("o")},
            {QStringLiteral("Even"), QStringLiteral("e")},
            {QStringLiteral("Mark"), QStringLiteral("m")},
            {QStringLiteral("Space"), QStringLiteral("s")}};
}

QList<SelItem> stopBits()
{
    return {{QStringLiteral("1"), QStringLiteral("1")},
            {QStringLiteral("1.5"), QStringLiteral("1.5")},
            {QStringLiteral("2"), QStringLiteral("2")}};
}

QList<SelItem> flowControls()
{
    return {{QStringLiteral("NONE"), QStringLiteral("n")},
            {QStringLiteral("RTS/CST"), QStringLiteral("c")},
            {QStringLiteral("XON/XOFF"), QStringLiteral("x")}};
}

} // namespace add_printer_choices

namespace {

using Json = nlohmann::ordered_json;

// The caption width of every row: 220 design units or what "Управление потоком :" and the like need.
Dim captionWidth()
{
    return admin_widgets::captionWidth({"grouping", "name", "portType", "portNumber", "baudRate", "parityCheck", "stopBit",
                                        "flowControl", "ipAddress", "port"},
                                       Dim::w(220));
}

QString jsonText(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    if (it->is_number_integer())
        return QString::number(it->get<qint64>());
    return {};
}

std::optional<QString> optionalJsonText(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return jsonText(object, key);
}

int replyCode(const Json &reply)
{
    const auto it = reply.find("code");
    return it != reply.end() && it->is_number_integer() ? it->get<int>() : -1;
}

std::optional<QVariant> shown(const std::optional<QString> &value)
{
    return value ? std::optional<QVariant>(*value) : std::nullopt;
}

// Closes a device opened for identification; never raises.
QCoro::Task<void> closeQuietly(QString printerId)
{
    if (printerId.isEmpty())
        co_return;
    try {
        co_await promise::printerClose(printerId);
    } catch (const std::exception &e) {
        LogUtils::d(QStringLiteral("*** submitAdd *** close printer failed: ") + QString::fromUtf8(e.what()));
    }
}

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

AddPrinter::AddPrinter(std::shared_ptr<AddPrinterInfo> info, OnDone onDone, QWidget *parent)
    : QWidget(parent), _info(info ? std::move(info) : std::make_shared<AddPrinterInfo>()), _onDone(std::move(onDone))
{
    _layout = new QVBoxLayout(this);
    LogUtils::d(QStringLiteral("删除初始化addprinter"));
    rebuild();
    spawn(loadGroups());
    loadModels();
    spawn(loadSerialPorts());
}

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

QCoro::Task<void> AddPrinter::loadGroups()
{
    return admin_widgets::loadGroups(this, [this](QList<orm::TbGroup> rows) { showGroups(rows); });
}

void AddPrinter::showGroups(const QList<orm::TbGroup> &rows)
{
    LogUtils::d(QStringLiteral("获取分组结束"));
    _state.groupItem = rows;
    _state.groups.clear();
    // Every group is offered, whatever the logged-in account's own list.
    for (const orm::TbGroup &g : rows)
        _state.groups.append({translate(g.name), g.id});
    if (_info->groupId > 0)
        applyGroupDefaults(_info->groupId);
    redraw();
}

void AddPrinter::loadModels()
{
    _state.models = model_choices::load();
    redraw();
}

QCoro::Task<void> AddPrinter::loadSerialPorts()
{
    QPointer<AddPrinter> self(this);
    LogUtils::d(QStringLiteral("获取串口开始"));
    QList<SelItem> ports;
    try {
        LogUtils::d(QStringLiteral("读取串口1"));
        auto task = serial_ports::list();
        const QStringList names = co_await std::move(task);
        LogUtils::d(QStringLiteral("读取串口2"));
        for (const QString &name : names)
            ports.append({name, name});
        LogUtils::d(QStringLiteral("读取串口3"));
    } catch (const std::exception &e) {
        LogUtils::d(QStringLiteral("读取串口异常") + QString::fromUtf8(e.what()));
        ports.clear();
    }
    if (!self)
        co_return;
    LogUtils::d(QStringLiteral("获取串口结束"));
    _state.serialPorts = ports;
    redraw();
}

void AddPrinter::applyGroupDefaults(qint64 groupId)
{
    for (const orm::TbGroup &g : std::as_const(_state.groupItem)) {
        if (g.id != groupId)
            continue;
        _info->interface = g.type;
        if (g.type == orm::connection_kind::ethernet) {
            _info->port = QStringLiteral("9100");
        } else if (g.type == orm::connection_kind::com) {
            _info->baudRate = 115200;
            _info->parityCheck = QStringLiteral("n");
            _info->stopBit = QStringLiteral("1");
        }
        _state.showModelType = g.type == orm::connection_kind::broadcast;
        return;
    }
}

void AddPrinter::chooseGroup(qint64 groupId)
{
    _info->groupId = groupId;
    applyGroupDefaults(groupId);
    LogUtils::d(QStringLiteral("addInfo.portType") + QString::number(_info->interface) + QStringLiteral(" showModelType=") +
                (_state.showModelType ? QStringLiteral("true") : QStringLiteral("false")));
    redraw();
}

void AddPrinter::setName(const QString &name) { _info->name = name; }
void AddPrinter::setModel(const QString &model) { _info->model = model; }
void AddPrinter::setSerialNumber(const QString &port) { _info->serialNumber = port; redraw(); }
void AddPrinter::setBaudRate(qint64 baudRate) { _info->baudRate = baudRate; redraw(); }
void AddPrinter::setParityCheck(const QString &parity) { _info->parityCheck = parity; redraw(); }
void AddPrinter::setStopBit(const QString &stopBit) { _info->stopBit = stopBit; redraw(); }
void AddPrinter::setControl(const QString &control) { _info->control = control; redraw(); }
// A typed and erased text is the empty text, not unset.
void AddPrinter::setIp(const QString &ip) { _info->ip = ip; }
void AddPrinter::setPort(const QString &port) { _info->port = port; }

void AddPrinter::redraw()
{
    // The form is rebuilt after the running event: a choice list must not be replaced while
    // its own signal runs.
    if (_rebuildPending)
        return;
    _rebuildPending = true;
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void AddPrinter::rebuild()
{
    _rebuildPending = false;
    if (_form) {
        _layout->removeWidget(_form);
        _form->hide();
        _form->deleteLater();
    }
    auto *form = new QWidget(this);
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    const AddPrinterInfo &info = *_info;

    _groupSelect = addSelect(form, layout, QStringLiteral("grouping"), _state.groups,
                             info.groupId > 0 ? std::optional<QVariant>(info.groupId) : std::nullopt,
                             [this](const QVariant &v) { chooseGroup(v.toLongLong()); });
    _nameInput = nullptr;
    if (info.interface != orm::connection_kind::broadcast)
        _nameInput = addInput(form, layout, QStringLiteral("name"), info.name, [this](const QString &t) { setName(t); });
    _modelPicker = nullptr;
    if (_state.showModelType) {
        FuzzySearchWidgetParams p;
        p.items = _state.models;
        p.labelWidth = captionWidth();
        p.onSelect = [this](const QString &model) { setModel(model); };
        _modelPicker = new FuzzySearchWidget(p, form);
        layout->addWidget(_modelPicker);
    }

    auto *port = new QWidget;
    auto *portLayout = new QVBoxLayout(port);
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
        _serialPort = addSelect(port, portLayout, QStringLiteral("portNumber"), _state.serialPorts, shown(info.serialNumber),
                                [this](const QVariant &v) { setSerialNumber(v.toString()); });
        _baudRate = addSelect(port, portLayout, QStringLiteral("baudRate"), add_printer_choices::baudRates(),
                              info.baudRate > 0 ? std::optional<QVariant>(info.baudRate) : std::nullopt,
                              [this](const QVariant &v) { setBaudRate(v.toLongLong()); });
        _parity = addSelect(port, portLayout, QStringLiteral("parityCheck"), add_printer_choices::parities(),
                            shown(info.parityCheck), [this](const QVariant &v) { setParityCheck(v.toString()); });
        _stopBit = addSelect(port, portLayout, QStringLiteral("stopBit"), add_printer_choices::stopBits(),
                             shown(info.stopBit), [this](const QVariant &v) { setStopBit(v.toString()); });
        _flowControl = addSelect(port, portLayout, QStringLiteral("flowControl"), add_printer_choices::flowControls(),
                                 shown(info.control), [this](const QVariant &v) { setControl(v.toString()); });
        break;
    case orm::connection_kind::ethernet:
        _ip = addInput(port, portLayout, QStringLiteral("ipAddress"), info.ip.value_or(QString()),
                       [this](const QString &t) { setIp(t); });
        _port = addInput(port, portLayout, QStringLiteral("port"), info.port.value_or(QString()),
                         [this](const QString &t) { setPort(t); });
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
    scroll->setMinimumWidth(rows.width() + (rows.height() > maxHeight ? scroll->verticalScrollBar()->sizeHint().width() : 0));
    scroll->setMinimumHeight(std::min(rows.height(), maxHeight));
    layout->addWidget(new Panel(translate(QStringLiteral("portInfo")), scroll, true, form));

    _layout->addWidget(form);
    _form = form;
    emit redrawn();
}

QString AddPrinter::formProblem() const
{
    const AddPrinterInfo &info = *_info;
    if (info.groupId <= 0)
        return QStringLiteral("errorGroupText");
    if (_state.showModelType && info.model.isEmpty() && info.interface != orm::connection_kind::broadcast)
        return QStringLiteral("errorModelText");
    if (info.interface < 0)
        return QStringLiteral("errorPortText");
    return {};
}

QString AddPrinter::groupProblem(const QList<orm::TbGroup> &groups) const
{
    const AddPrinterInfo &info = *_info;
    const auto group = std::find_if(groups.begin(), groups.end(), [&](const orm::TbGroup &g) { return g.id == info.groupId; });
    if (group == groups.end())
        throw std::runtime_error("AddPrinter: the chosen group " + std::to_string(info.groupId) + " no longer exists");
    if (group->type != info.interface)
        return QStringLiteral("procedure");
    if (info.interface == orm::connection_kind::ethernet && (!info.ip || !info.port))
        return QStringLiteral("errorIpPort");
    if (info.interface == orm::connection_kind::com &&
        (!info.serialNumber || !info.parityCheck || !info.stopBit || !info.control))
        return QStringLiteral("setPortError"); // the baud rate takes part in no check
    return {};
}

QCoro::Task<bool> AddPrinter::confirm()
{
    const std::optional<orm::User> current = orm::currentUser();
    if (!current || current->addDelFlag != 1) {
        ToastService::showToast(translate(QStringLiteral("noPermission")));
        co_return false;
    }
    if (_busy) // a second press while the first one runs
        co_return false;
    if (const QString problem = formProblem(); !problem.isEmpty()) {
        ToastService::showToast(translate(problem));
        co_return false;
    }
    _busy = true;
    QPointer<AddPrinter> self(this);
    const qint64 kind = _info->interface;
    bool added = false;
    try {
        auto groups = orm::DataBaseInfo::prisma()->tbGroup();
        auto readGroups = groups.findMany();
        const QList<orm::TbGroup> rows = co_await std::move(readGroups);
        if (!self)
            co_return false;
        if (const QString problem = groupProblem(rows); !problem.isEmpty()) {
            ToastService::showToast(translate(problem));
            _busy = false;
            co_return false;
        }
    } catch (...) {
        if (self)
            _busy = false;
        throw; // the group cannot be read or no longer exists: for the error hook
    }

    ToastService::showLoading(translate(QStringLiteral("toastAdding")));
    try {
        if (kind == orm::connection_kind::usb) {
            auto task = addUsb();
            added = co_await std::move(task);
        } else if (kind == orm::connection_kind::broadcast) {
            auto task = addBroadcast();
            added = co_await std::move(task);
        } else {
            auto task = addByOpen();
            added = co_await std::move(task);
        }
    } catch (const std::exception &e) {
        ToastService::closeLoading();
        if (self)
            _busy = false;
        if (kind == orm::connection_kind::broadcast)
            throw; // storing the broadcast devices ended: for the error hook
        debug_log::debugLog(QStringLiteral("AddPrinter add failed: %1").arg(QString::fromUtf8(e.what())));
        co_return false;
    }
    if (!self)
        co_return added;
    _busy = false;
    if (added)
        finish();
    co_return added;
}

void AddPrinter::finish()
{
    const auto onDone = _onDone;
    if (onDone)
        guarded([&] { onDone(QString()); });
    ToastService::closeLoading();
    admin_widgets::closeDialogOf(this);
}

QCoro::Task<bool> AddPrinter::addUsb()
{
    QPointer<AddPrinter> self(this);
    const AddPrinterInfo info = *_info;
    auto task = addPrinterBySn::addPrinterBySnAndUsb(_state.showModelType, info);
    const addPrinterBySn::InfoItemShowModelType result = co_await std::move(task);
    ToastService::closeLoading();
    if (!self)
        co_return false;
    _state.showModelType = result.showSelectModel;
    redraw();
    if (!result.messages.isEmpty()) {
        alert_dialog::showCustomDialog(this, new InfoList(result.messages));
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> AddPrinter::addByOpen()
{
    const Json params = _info->openParams();
    LogUtils::d(QStringLiteral("***old method*** add printer json->") + QString::fromStdString(params.dump()));
    auto open = promise::printerOpen(params);
    const promise::Reply reply = co_await std::move(open);
    if (!reply) {
        ToastService::closeLoading();
        ToastService::showToast(translate(QStringLiteral("errorServiceText")));
        co_return false;
    }
    LogUtils::d(QStringLiteral("***old method*** 连接成功res != null"));
    const int code = replyCode(*reply);
    if (code != 0) {
        ToastService::closeLoading();
        ToastService::showToast(code == 715 ? error_text::errorCode715(jsonText(*reply, "msg")) : error_text::errorCode(code));
        co_return false;
    }
    const QString printerId = jsonText(*reply, "printerid");
    const auto closed = std::make_shared<bool>(false);
    std::exception_ptr failure;
    bool added = false;
    try {
        auto identify = identifyAndStore(printerId, closed);
        added = co_await std::move(identify);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Nothing stays open after a failed identification.
        auto close = closeQuietly(*closed ? QString() : printerId);
        co_await std::move(close);
        std::rethrow_exception(failure);
    }
    co_return added;
}

QCoro::Task<bool> AddPrinter::identifyAndStore(QString printerId, std::shared_ptr<bool> closed)
{
    QPointer<AddPrinter> self(this);
    QString model;
    if (_state.showModelType) {
        model = _info->model;
    } else {
        auto read = read_data::getDeviceModelTypeInfo(printerId);
        model = co_await std::move(read);
    }
    if (!self)
        throw std::runtime_error("AddPrinter: the dialog closed during the add");
    if (model.isEmpty()) {
        _state.showModelType = true;
        *closed = true;
        auto close = closeQuietly(printerId);
        co_await std::move(close);
        if (self)
            redraw();
        ToastService::closeLoading();
        ToastService::showToast(translate(QStringLiteral("errorModelText")));
        co_return false;
    }
    auto tag = read_data::getShowVersionTag(model);
    QString configName = co_await std::move(tag);
    if (!self)
        throw std::runtime_error("AddPrinter: the dialog closed during the add");
    _state.showModelType = configName.isEmpty();
    std::optional<QString> showModel;
    if (!configName.isEmpty() && configName != model)
        showModel = model;
    if (configName.isEmpty()) {
        LogUtils::d(QStringLiteral("*** submitAdd *** Model not found in configALl"));
        *closed = true;
        auto close = closeQuietly(printerId);
        co_await std::move(close);
        if (self)
            redraw();
        ToastService::closeLoading();
        auto ask = http_getConfig::checkServerContainsSpecifiedMachine(model);
        const bool onCloud = co_await std::move(ask);
        ToastService::showToast(translate(onCloud ? QStringLiteral("UpdateConfigFile") : QStringLiteral("errorConfigModelText")));
        co_return false;
    }
    _info->model = configName;
    auto readVersion = read_data::getSnVersion(configName, printerId);
    const read_data::SnVersion version = co_await std::move(readVersion);
    auto readSn = read_data::readPrintSnByCmd(configName, printerId);
    const QString sn = co_await std::move(readSn);

    const AddPrinterInfo &info = *_info;
    const orm::TbDeviceCreateInput row = info.deviceRow(info.name, configName, sn, version.version, sn, showModel);
    LogUtils::d(QStringLiteral("*** submitAdd *** Start close printer"));
    *closed = true;
    auto close = closeQuietly(printerId);
    co_await std::move(close);
    auto devices = orm::DataBaseInfo::prisma()->tbDevice();
    auto create = devices.create(row);
    co_await std::move(create);
    LogsCode::dataBaseLog(LogsCode::printer, configName);
    co_return true;
}

QCoro::Task<bool> AddPrinter::addBroadcast()
{
    auto search = promise::getPrinterList(QStringLiteral("net(label);net(pos)"));
    const promise::Reply reply = co_await std::move(search);
    ToastService::closeLoading();
    LogUtils::d(QStringLiteral("广播查找打印机 -- > ") + (reply ? QString::fromStdString(reply->dump()) : QStringLiteral("null")));
    const QString model = _info->model;
    LogUtils::d(QStringLiteral("addInfo.model ") + model);
    const Json *list = nullptr;
    if (reply) {
        const auto custom = reply->find("custom");
        if (custom != reply->end() && custom->is_object()) {
            const auto found = custom->find("printerlist");
            if (found != custom->end() && found->is_array())
                list = &*found;
        }
    }
    if (!list || list->empty()) {
        ToastService::showToast(translate(QStringLiteral("deviceNotFound")));
        co_return false;
    }
    const Json entries = *list;
    const qint64 groupId = _info->groupId;
    for (const Json &entry : entries) {
        if (!entry.is_object() || jsonText(entry, "name") != model)
            continue;
        const QString name = jsonText(entry, "name");
        const std::optional<QString> ip = optionalJsonText(entry, "ip");
        const std::optional<QString> port = optionalJsonText(entry, "port");
        orm::TbDeviceWhereInput same;
        same.model = orm::textEquals(name);
        same.ip = orm::nullableTextEquals(ip.value_or(QString()));
        same.port = orm::nullableTextEquals(port.value_or(QString()));
        auto devices = orm::DataBaseInfo::prisma()->tbDevice();
        auto find = devices.findFirst(same);
        const std::optional<orm::TbDevice> stored = co_await std::move(find);
        if (!stored) {
            orm::TbDeviceCreateInput row;
            row.groupId = groupId;
            row.name = name;
            row.status = 0;
            row.model = model;
            row.interface = orm::connection_kind::broadcast;
            row.sn = optionalJsonText(entry, "sn");
            row.version = optionalJsonText(entry, "fw");
            row.ip = ip;
            row.port = port;
            auto create = devices.create(row);
            co_await std::move(create);
        } else {
            orm::TbDeviceUpdateInput change;
            change.groupId = orm::setInt(groupId);
            change.name = orm::setText(name);
            change.status = orm::setInt(0);
            change.model = orm::setText(model);
            change.interface = orm::setInt(orm::connection_kind::broadcast);
            if (const auto sn = optionalJsonText(entry, "sn"))
                change.sn = orm::setText(*sn);
            if (const auto fw = optionalJsonText(entry, "fw"))
                change.version = orm::setText(*fw);
            if (ip)
                change.ip = orm::setText(*ip);
            if (port)
                change.port = orm::setText(*port);
            const orm::TbDeviceWhereUniqueInput byId{stored->id};
            auto update = devices.update(change, byId);
            co_await std::move(update);
        }
        LogsCode::dataBaseLog(LogsCode::printer, model);
    }
    co_return true;
}
