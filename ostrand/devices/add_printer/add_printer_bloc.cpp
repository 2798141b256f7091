/*
 * Loads the choices of the add-printer form, writes the operator's input into the shared
 * AddPrinterInfo and carries out the add. confirm() checks the form, then the account's right,
 * then the group and address against freshly read rows, and only then talks to devices. USB and
 * broadcast adds go to helpers that search and store; the rest open the printer, identify it,
 * close it and create its row. stateChanged tells the dialog to redraw, and _busy lets one add run
 * at a time. The dialog can close during a wait, so the coroutines hold a QPointer to the bloc to
 * notice that.
 */
#include "devices/add_printer/add_printer_bloc.h"

#include "core/request/cloud/cloud_config.h"
#include "core/request/promise.h"
#include "core/tool/device/read_data.h"
#include "core/tool/error_code.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "core/tool/toast_service.h"
#include "databases/logs_code.h"
#include "devices/account/account_check.h"
#include "devices/account/store_feedback.h"
#include "devices/account/store_reads.h"
#include "devices/add_by_sn/add_printer_by_sn.h"
#include "devices/add_printer/add_printer_checks.h"
#include "devices/add_printer/serial_ports.h"
#include "devices/model_config/model_choices.h"
#include "orm/app_prisma_client.h"

#include <QPointer>

#include <algorithm>
#include <stdexcept>

namespace {

using Json = nlohmann::ordered_json;
using add_printer_checks::jsonText;

// A missing or non-integer code gives -1, which the caller treats as a failure because only 0
// means success. {"code": 0} gives 0, {"code": "0"} gives -1.
int replyCode(const Json &reply)
{
    const auto it = reply.find("code");
    return it != reply.end() && it->is_number_integer() ? it->get<int>() : -1;
}

// Closes a device opened for identification; never raises.
QCoro::Task<void> closeQuietly(QString printerId)
{
    // An empty id means there is nothing to close; addByOpen() passes one when the printer has
    // been closed already.
    if (printerId.isEmpty())
        co_return;
    // A failed close is logged and dropped, so it can't replace the outcome of the identification
    // or the exception about to be rethrown.
    try {
        co_await promise::printerClose(printerId);
    } catch (const std::exception &e) {
        LogUtils::d(QStringLiteral("*** submitAdd *** close printer failed: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace

// Runs when the dialog opens and again when the chosen group turns out to be deleted. Without rows
// the choices stay as they were.
QCoro::Task<void> AddPrinterBloc::loadGroups()
{
    QPointer<AddPrinterBloc> self(this);
    auto read = store_reads::allRows(orm::DataBaseInfo::prisma()->tbGroup(), QStringLiteral("AddPrinter groups"));
    const std::optional<QList<orm::TbGroup>> rows = co_await std::move(read);
    if (self && rows)
        showGroups(*rows);
}

void AddPrinterBloc::showGroups(const QList<orm::TbGroup> &rows)
{
    LogUtils::d(QStringLiteral("获取分组结束"));
    _state.groupItem = rows;
    _state.groups.clear();
    // Every group is offered, whatever the logged-in account's own list.
    for (const orm::TbGroup &g : rows)
        _state.groups.append({translate(g.name), g.id});
    // A group set before the rows arrived could not be looked up until now, so its interface and
    // port presets are applied here. With groupId 0 nothing is preset.
    if (_info->groupId > 0)
        applyGroupDefaults(_info->groupId);
    emit stateChanged();
}

// Loads in the call itself, without a wait, so no check for a closed dialog is needed.
void AddPrinterBloc::loadModels()
{
    _state.models = model_choices::load();
    emit stateChanged();
}

// The port name serves as both label and value. A failed listing is logged and gives an empty
// list, so the form still works for the other interfaces.
QCoro::Task<void> AddPrinterBloc::loadSerialPorts()
{
    QPointer<AddPrinterBloc> self(this);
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
    // The dialog may have closed during the listing, and _state went with it.
    if (!self)
        co_return;
    LogUtils::d(QStringLiteral("获取串口结束"));
    _state.serialPorts = ports;
    emit stateChanged();
}

// Takes the interface from the group and presets what that interface commonly needs, overwriting
// earlier choices: an Ethernet group gives port "9100", a COM group gives 115200, "n" and "1". The
// IP address, serial port and flow control are left for the operator. An id that is not among the
// loaded groups changes nothing.
void AddPrinterBloc::applyGroupDefaults(qint64 groupId)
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
        // A broadcast add picks devices by model, so the picker is shown from the start. For other
        // interfaces it is hidden again, and the printer is asked for its model first.
        _state.showModelType = g.type == orm::connection_kind::broadcast;
        return;
    }
}

void AddPrinterBloc::chooseGroup(qint64 groupId)
{
    // Set before the presets, and kept even if the group is not in the loaded list.
    _info->groupId = groupId;
    applyGroupDefaults(groupId);
    LogUtils::d(QStringLiteral("addInfo.portType") + QString::number(_info->interface) + QStringLiteral(" showModelType=") +
                (_state.showModelType ? QStringLiteral("true") : QStringLiteral("false")));
    emit stateChanged();
}

// A null info is replaced by an empty one, so the other methods can use _info without a check.
AddPrinterBloc::AddPrinterBloc(std::shared_ptr<AddPrinterInfo> info, QObject *parent)
    : QObject(parent), _info(info ? std::move(info) : std::make_shared<AddPrinterInfo>())
{
}

// No stateChanged from the text setters: a redraw would replace the input while the operator is
// typing in it. The choice setters below do emit it, setModel() does not.
void AddPrinterBloc::setName(const QString &name) { _info->name = name; }
void AddPrinterBloc::setModel(const QString &model) { _info->model = model; }
void AddPrinterBloc::setSerialNumber(const QString &port) { _info->serialNumber = port; emit stateChanged(); }
void AddPrinterBloc::setBaudRate(qint64 baudRate) { _info->baudRate = baudRate; emit stateChanged(); }
void AddPrinterBloc::setParityCheck(const QString &parity) { _info->parityCheck = parity; emit stateChanged(); }
void AddPrinterBloc::setStopBit(const QString &stopBit) { _info->stopBit = stopBit; emit stateChanged(); }
void AddPrinterBloc::setControl(const QString &control) { _info->control = control; emit stateChanged(); }
// A typed and erased text is the empty text, not unset.
void AddPrinterBloc::setIp(const QString &ip) { _info->ip = ip; }
void AddPrinterBloc::setPort(const QString &port) { _info->port = port; }

// Answers a translation key, or an empty text when the form may go on. It needs no store or
// device, so confirm() runs it before its first wait.
QString AddPrinterBloc::formProblem() const
{
    const AddPrinterInfo &info = *_info;
    if (info.groupId <= 0)
        return QStringLiteral("errorGroupText");
    // The picker also shows for broadcast, but an empty model is let through there; addBroadcast()
    // reports it after its search.
    if (_state.showModelType && info.model.isEmpty() && info.interface != orm::connection_kind::broadcast)
        return QStringLiteral("errorModelText");
    if (info.interface < 0)
        return QStringLiteral("errorPortText");
    return {};
}

// Checks the choice against the rows passed in, which confirm() has just read, not against the
// list loaded when the dialog opened. Answers a translation key, or an empty text.
QString AddPrinterBloc::groupProblem(const QList<orm::TbGroup> &groups) const
{
    const AddPrinterInfo &info = *_info;
    const auto group = std::find_if(groups.begin(), groups.end(), [&](const orm::TbGroup &g) { return g.id == info.groupId; });
    if (group == groups.end())
        return QStringLiteral("groupNotFound");
    // The group's type can have been changed in the store since the form took its interface from
    // it.
    if (group->type != info.interface)
        return QStringLiteral("procedure");
    // Catches unset fields only. An address typed and erased again is "" and passes here;
    // addressProblem() gets to judge it next.
    if (info.interface == orm::connection_kind::ethernet && (!info.ip || !info.port))
        return QStringLiteral("errorIpPort");
    if (info.interface == orm::connection_kind::com &&
        (!info.serialNumber || !info.parityCheck || !info.stopBit || !info.control))
        return QStringLiteral("setPortError"); // the baud rate takes part in no check
    return {};
}

// Answers whether devices were added. Every early end after _busy is set has to clear it again
// while the bloc lives, or the next press of the button would do nothing.
QCoro::Task<bool> AddPrinterBloc::confirm()
{
    if (_busy) // a second press while the first one runs
        co_return false;
    if (const QString problem = formProblem(); !problem.isEmpty()) {
        ToastService::showToast(translate(problem));
        co_return false;
    }
    // Set before the first wait, since a second press can arrive as soon as this coroutine
    // suspends.
    _busy = true;
    QPointer<AddPrinterBloc> self(this);
    // The add-and-delete right as the store holds it now.
    auto check = account_check::withRight(&account_check::mayAddDevices);
    const std::optional<orm::User> account = co_await std::move(check);
    if (!self)
        co_return false;
    if (!account) {
        _busy = false;
        co_return false;
    }
    // Read once, so the address checks and the choice of the add path below go by the same
    // interface.
    const qint64 kind = _info->interface;
    bool added = false;
    QString problem;
    bool groupGone = false;
    try {
        // Lives until the end of this try block, so it covers the reads and is gone before the
        // loading sign goes up.
        store_feedback::BusySign busy;
        auto groups = orm::DataBaseInfo::prisma()->tbGroup();
        auto readGroups = groups.findMany();
        const QList<orm::TbGroup> rows = co_await std::move(readGroups);
        if (!self)
            co_return false;
        // Kept apart from the other problems because it also needs the choice cleared and the
        // groups read again.
        groupGone = std::none_of(rows.begin(), rows.end(), [&](const orm::TbGroup &g) { return g.id == _info->groupId; });
        if (!groupGone)
            problem = groupProblem(rows);
        if (problem.isEmpty() && !groupGone && (kind == orm::connection_kind::com || kind == orm::connection_kind::ethernet)) {
            // Nothing is sent before the address is known to be one, nor for a device the
            // group holds already (as the store has it now).
            if (kind == orm::connection_kind::ethernet)
                problem = add_printer_checks::addressProblem(_info->ip.value_or(QString()), _info->port.value_or(QString()));
            if (problem.isEmpty()) {
                auto lookup = add_printer_checks::storedInGroup(*_info);
                const bool stored = co_await std::move(lookup);
                if (stored)
                    problem = QStringLiteral("deviceExists");
            }
        }
    } catch (const std::exception &e) {
        store_feedback::showReadFailure(QStringLiteral("AddPrinter"), e);
        if (self)
            _busy = false;
        co_return false;
    }
    if (!self)
        co_return false;
    if (groupGone) {
        // Deleted by another copy while the dialog was open: say so and offer the groups left.
        ToastService::showToast(translate(QStringLiteral("groupNotFound")));
        _busy = false;
        // With the id back at 0 the next confirm asks for a group, and showGroups() applies no
        // presets for the deleted one.
        _info->groupId = 0;
        spawn(loadGroups());
        co_return false;
    }
    if (!problem.isEmpty()) {
        ToastService::showToast(translate(problem));
        _busy = false;
        co_return false;
    }

    // Put up after the checks, so their messages appear without it. From here the path taken has
    // to take it down, or finish() does after a success.
    ToastService::showLoading(translate(QStringLiteral("toastAdding")));
    try {
        if (kind == orm::connection_kind::usb) {
            auto task = addUsb();
            added = co_await std::move(task);
        } else if (kind == orm::connection_kind::broadcast) {
            auto task = addBroadcast();
            added = co_await std::move(task);
        } else {
            // COM and Ethernet, and any other type value too.
            auto task = addByOpen();
            added = co_await std::move(task);
        }
    } catch (const std::exception &e) {
        // Also reached when the dialog closed during an identification, which identifyAndStore()
        // reports by throwing; so the sign is closed whether or not the bloc still exists.
        ToastService::closeLoading();
        if (self)
            _busy = false;
        store_feedback::showWriteFailure(QStringLiteral("AddPrinter add"), e);
        co_return false;
    }
    if (!self)
        co_return added;
    _busy = false;
    co_return added;
}

QCoro::Task<bool> AddPrinterBloc::addUsb()
{
    QPointer<AddPrinterBloc> self(this);
    // A copy, because the bloc and its data can go away while the helper runs.
    const AddPrinterInfo info = *_info;
    auto task = addPrinterBySn::addPrinterBySnAndUsb(_state.showModelType, info);
    const addPrinterBySn::InfoItemShowModelType result = co_await std::move(task);
    ToastService::closeLoading();
    if (!self)
        co_return false;
    // The helper decides whether the model picker is needed, so a second confirm can go out with a
    // picked model.
    _state.showModelType = result.showSelectModel;
    emit stateChanged();
    // Any message counts as not finished: it is shown and the dialog stays open. No message means
    // the add went through and the dialog may close.
    if (!result.messages.isEmpty()) {
        emit messagesToShow(result.messages);
        co_return false;
    }
    co_return true;
}

// Opens the printer with the form's settings, then leaves the identification to
// identifyAndStore(). Once the open has succeeded, the printer has to be closed on every way out,
// whether that method returns or throws.
QCoro::Task<bool> AddPrinterBloc::addByOpen()
{
    const Json params = _info->openParams();
    LogUtils::d(QStringLiteral("***old method*** add printer json->") + QString::fromStdString(params.dump()));
    auto open = promise::printerOpen(params);
    const promise::Reply reply = co_await std::move(open);
    // No reply at all is a failure of the service, told apart from a reply with an error code.
    if (!reply) {
        ToastService::closeLoading();
        ToastService::showToast(translate(QStringLiteral("errorServiceText")));
        co_return false;
    }
    LogUtils::d(QStringLiteral("***old method*** 连接成功res != null"));
    const int code = replyCode(*reply);
    if (code != 0) {
        ToastService::closeLoading();
        // For code 715 the text is built from the reply's own "msg"; other codes are looked up by
        // number.
        ToastService::showToast(code == 715 ? error_text::errorCode715(jsonText(*reply, "msg")) : error_text::errorCode(code));
        co_return false;
    }
    const QString printerId = jsonText(*reply, "printerid");
    // Shared with identifyAndStore(), which sets it just before closing the printer itself. After
    // an exception it tells whether a close is still owed.
    const auto closed = std::make_shared<bool>(false);
    // C++ allows no co_await inside a catch handler, so the exception is kept here and the close
    // is awaited after the block.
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
        // Passed on to confirm(), which takes down the loading sign and shows the failure.
        std::rethrow_exception(failure);
    }
    co_return added;
}

// Finds the model, maps it to a configuration name, reads version and serial number, closes the
// printer and creates the row. Answers false, with the printer closed and a message shown, when
// the model is unknown; throws when the dialog has gone, which leaves the close to addByOpen().
QCoro::Task<bool> AddPrinterBloc::identifyAndStore(QString printerId, std::shared_ptr<bool> closed)
{
    QPointer<AddPrinterBloc> self(this);
    QString model;
    // With the picker in view the operator's model is used, and formProblem() has made sure it is
    // not empty. Otherwise the printer is asked.
    if (_state.showModelType) {
        model = _info->model;
    } else {
        auto read = read_data::getDeviceModelTypeInfo(printerId);
        model = co_await std::move(read);
    }
    if (!self)
        throw std::runtime_error("AddPrinter: the dialog closed during the add");
    if (model.isEmpty()) {
        // The printer did not name a model, so the picker is turned on and the next confirm uses
        // what is picked there.
        _state.showModelType = true;
        *closed = true;
        auto close = closeQuietly(printerId);
        co_await std::move(close);
        if (self)
            emit stateChanged();
        ToastService::closeLoading();
        ToastService::showToast(translate(QStringLiteral("errorModelText")));
        co_return false;
    }
    auto tag = read_data::getShowVersionTag(model);
    QString configName = co_await std::move(tag);
    if (!self)
        throw std::runtime_error("AddPrinter: the dialog closed during the add");
    // A model without a configuration brings up the picker as well; a match hides it.
    _state.showModelType = configName.isEmpty();
    std::optional<QString> showModel;
    // Kept only when the name differs from the configuration's: model "A1" with configuration "A2"
    // stores "A1" as the shown model, while "A1" with "A1" leaves it unset.
    if (!configName.isEmpty() && configName != model)
        showModel = model;
    if (configName.isEmpty()) {
        LogUtils::d(QStringLiteral("*** submitAdd *** Model not found in configALl"));
        *closed = true;
        auto close = closeQuietly(printerId);
        co_await std::move(close);
        if (self)
            emit stateChanged();
        ToastService::closeLoading();
        // The model is not configured here, so the cloud is asked whether it knows it. That
        // decides between advising a configuration update and reporting the model as unsupported
        // by the configuration.
        auto ask = http_getConfig::checkServerContainsSpecifiedMachine(model);
        const bool onCloud = co_await std::move(ask);
        ToastService::showToast(translate(onCloud ? QStringLiteral("UpdateConfigFile") : QStringLiteral("errorConfigModelText")));
        co_return false;
    }
    // From here on the info carries the configuration name instead of the picked model.
    _info->model = configName;
    auto readVersion = read_data::getSnVersion(configName, printerId);
    const read_data::SnVersion version = co_await std::move(readVersion);
    auto readSn = read_data::readPrintSnByCmd(configName, printerId);
    const QString sn = co_await std::move(readSn);

    const AddPrinterInfo &info = *_info;
    // The serial number read from the printer fills both the stored and the shown number.
    const orm::TbDeviceCreateInput row = info.deviceRow(info.name, configName, sn, version.version, sn, showModel);
    LogUtils::d(QStringLiteral("*** submitAdd *** Start close printer"));
    *closed = true;
    // The printer is closed before the row is written, so a failing write leaves nothing open;
    // with the flag set, addByOpen() does not close it a second time.
    auto close = closeQuietly(printerId);
    co_await std::move(close);
    auto devices = orm::DataBaseInfo::prisma()->tbDevice();
    auto create = devices.create(row);
    co_await std::move(create);
    // Logged after the create has succeeded; a failed one throws past this line.
    LogsCode::dataBaseLog(LogsCode::printer, configName);
    co_return true;
}

// Searches the network and stores the devices found of the picked model in the chosen group.
// Answers true when at least one was stored.
QCoro::Task<bool> AddPrinterBloc::addBroadcast()
{
    auto search = promise::getPrinterList(QStringLiteral("net(label);net(pos)"));
    const promise::Reply reply = co_await std::move(search);
    ToastService::closeLoading();
    LogUtils::d(QStringLiteral("广播查找打印机 -- > ") + (reply ? QString::fromStdString(reply->dump()) : QStringLiteral("null")));
    const QString model = _info->model;
    LogUtils::d(QStringLiteral("addInfo.model ") + model);
    // Points into reply, which has to stay alive until storeBroadcast() is done. It stays null
    // when there is no reply, no "custom" object or no "printerlist" array in it, and that is
    // reported like an empty list.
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
    if (model.isEmpty()) {
        ToastService::showToast(translate(QStringLiteral("deviceNotFound")));
        co_return false;
    }
    auto storing = add_printer_checks::storeBroadcast(*list, model, _info->groupId);
    const add_printer_checks::BroadcastStored stored = co_await std::move(storing);
    // Devices held by other groups are named even when some were stored: one stored and one
    // elsewhere shows this message and still answers true.
    if (!stored.elsewhere.isEmpty())
        ToastService::showToast(translate(QStringLiteral("deviceStoredElsewhere"),
                                          {{QStringLiteral("name"), stored.elsewhere.join(QStringLiteral(", "))}}));
    if (stored.stored == 0) {
        // Nothing of that model answered (or only devices of other groups): the dialog stays.
        if (stored.elsewhere.isEmpty())
            ToastService::showToast(translate(QStringLiteral("deviceNotFound")));
        co_return false;
    }
    co_return true;
}
