/*
 * Runs the search and save jobs against the print service and draws the dialog around their state.
 * The state holds the found devices, the selected index, the packet counter and a running flag;
 * its changed signal makes the dialog rebuild its content from that state. Button presses start
 * the coroutines, and edits go straight into the selected device, from which save takes a copy.
 * The state is a child of the dialog content and may vanish during any wait, so the jobs check a
 * QPointer after each wait before touching members.
 */
#include "system_setting/broadcast/broadcast_set.h"

#include "core/request/promise.h"
#include "core/tool/command/custom_instruction.h"
#include "core/tool/error_hooks.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "core/tool/toast_service.h"
#include "ui_kit/design_size.h"
#include "ui_kit/form/ins_input.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/ip_address_input.h"
#include "ui_kit/panel.h"
#include "ui_kit/widget_dialog.h"

#include <algorithm>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace bp = broadcast_protocol;

namespace {

constexpr int kSearchTimeout = 5000;
constexpr int kSendTimeout = 2000;
constexpr int kReplyTimeout = 1000;
// Upper limit for a command whose reply is awaited; a command without a reply is sent once.
constexpr int kTries = 3;

// Closes the overlay before the toast, so the message is not shown while the job still looks busy.
void finish(const QString &toast)
{
    ToastService::closeLoading();
    ToastService::showToast(toast);
}

// The dialog went away while a job waited for the print service: the job ends here, closing
// its overlay, without touching the dialog's state or sending anything more.
void stopped(const char *job)
{
    ToastService::closeLoading();
    LogUtils::d(QStringLiteral("broadcast set: dialog closed during the ") + QString::fromLatin1(job) + QStringLiteral(", stopped"));
}

} // namespace

// ---- state ----------------------------------------------------------------------------------

BroadcastSetState::BroadcastSetState(QObject *parent) : QObject(parent)
{
    initState();
}

// Emits no changed signal, so a caller with a dialog already drawn has to trigger the redraw
// itself.
void BroadcastSetState::initState()
{
    _devicesList.clear();
    _selectedIndex = 0;
}

// With an empty list the index is still 0, so the range check is what yields nullptr. The pointer
// refers into the list and must not be kept across a search, which replaces the list.
BroadcastSetState::Device *BroadcastSetState::selectedDevice()
{
    if (_selectedIndex < 0 || _selectedIndex >= _devicesList.size())
        return nullptr;
    return &_devicesList[_selectedIndex];
}

void BroadcastSetState::select(int index)
{
    if (index < 0 || index >= _devicesList.size())
        return;
    // The index changes before the signal, so an input that loses focus during the redraw already
    // sees that another row is selected.
    _selectedIndex = index;
    emit changed();
}

// Edits of the three addresses emit no changed signal: a redraw would replace the input the
// operator is typing in.
void BroadcastSetState::setIp(const QString &text)
{
    if (Device *d = selectedDevice())
        d->ip = text;
}

void BroadcastSetState::setMask(const QString &text)
{
    if (Device *d = selectedDevice())
        d->mask = text;
}

void BroadcastSetState::setGateway(const QString &text)
{
    if (Device *d = selectedDevice())
        d->gateway = text;
}

// Unlike the address setters this one redraws, which rebuilds the panel and its checkbox from the
// stored value.
void BroadcastSetState::setDhcp(bool on)
{
    if (Device *d = selectedDevice()) {
        d->dhcp = on;
        emit changed();
    }
}

QCoro::Task<void> BroadcastSetState::search()
{
    // One flag covers both jobs, so a search is ignored while a save runs and the other way round.
    if (_running)
        co_return;
    // Captured before the first wait, because the object may be deleted while the coroutine is
    // suspended.
    QPointer<BroadcastSetState> self(this);
    _running = true;
    ToastService::showLoading(QString());
    // The outcome of the send is not examined; success is judged by the reply that follows.
    co_await promise::broadcastSend(QString::fromLatin1(bp::searchCommand), kSearchTimeout);
    if (!self) {
        stopped("search");
        co_return;
    }
    const promise::Reply reply = co_await promise::broadcastRec(1, kSearchTimeout);
    // Closed before the check on self, so the overlay also goes when the dialog was closed during
    // the wait.
    ToastService::closeLoading();
    if (!self)
        co_return;
    // Cleared before the reply is examined, so each exit below leaves the state ready for another
    // job.
    _running = false;
    // A missing reply or a code other than 0 keeps the devices of the previous search.
    if (!reply || !reply->contains("code") || (*reply)["code"] != 0) {
        ToastService::showToast(translate(QStringLiteral("BroadcastSearchErr")));
        co_return;
    }
    // Entries are collected aside, so one that cannot be used discards the whole answer and no
    // partial list is shown.
    QList<Device> found;
    try {
        const auto custom = reply->find("custom");
        if (custom != reply->end() && custom->is_object()) {
            const auto list = custom->find("printerlist");
            // A reply with code 0 but without a printer list is no error: found stays empty and
            // the list is cleared.
            if (list != custom->end() && list->is_array())
                for (const auto &entry : *list)
                    found.append(Device::fromMap(entry));
        }
    } catch (const std::exception &e) {
        // An unusable answer: the list is emptied, the operator is not told.
        _devicesList.clear();
        _selectedIndex = 0;
        emit changed();
        error_hooks::reportAsyncError(QStringLiteral("broadcast search: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    _devicesList = found;
    // The old index may lie beyond the end of the new list, so the selection returns to the first
    // row.
    _selectedIndex = 0;
    emit changed();
}

QCoro::Task<void> BroadcastSetState::save()
{
    if (_running)
        co_return;
    const Device *d = selectedDevice();
    if (!d)
        co_return;
    // A copy, since selectedDevice points into the list, which may change or vanish while the job
    // waits. The commands therefore carry the values as they were when save was pressed.
    const Device device = *d;
    co_await setIPByBroadcast(device.ip, device.sn, device.mask, device.gateway, device.dhcp, device.netType);
}

// The texts are taken by value so that they live in the coroutine's own frame across the waits.
// There is no check of the running flag here; save makes it before calling. The first step that
// fails ends the sequence, so the save and restart commands go out only after the earlier steps
// were accepted.
QCoro::Task<void> BroadcastSetState::setIPByBroadcast(QString ip, QString sn, QString mask, QString gateway, bool dhcp,
                                                      int netType)
{
    QPointer<BroadcastSetState> self(this);
    _running = true;
    ToastService::showLoading(QString());
    // Numbering starts again with each save. Five awaited commands of up to three tries plus two
    // single sends use at most the numbers 1 to 17, which fit one byte.
    _packNo = 1;
    LogUtils::d(QStringLiteral("broadcast set: start"));
    // Common exit while the state is alive: overlay, toast, then the flag that lets the next job
    // start.
    const auto done = [self](const QString &toast) {
        finish(toast);
        if (self)
            self->_running = false;
    };
    // The serial number is what addresses the packets, so nothing is sent without one.
    if (sn.isEmpty()) {
        done(QStringLiteral("sn号不允许为空"));
        co_return;
    }
    // The same text is used for the packet head and for matching replies, so both always refer to
    // the same device.
    const QString hex = bp::snHex(sn);
    const QString head = bp::packetHead(hex);

    LogUtils::d(QStringLiteral("broadcast set: unlock"));
    const bool unlocked = co_await setIPMsg(hex, head, QString::fromLatin1(bp::unlockCommand), true);
    // Tested before the result, because setIPMsg also returns false when the state is gone;
    // otherwise a closed dialog would be reported as a failed unlock.
    if (!self) {
        stopped("save");
        co_return;
    }
    if (!unlocked) {
        done(translate(QStringLiteral("UnlockSettingErr")));
        co_return;
    }

    // With DHCP on, the address, mask and gateway are not sent at all, whatever the panel holds.
    if (!dhcp) {
        struct Step {
            int item;
            QString value;
            const char *errorKey;
        };
        const QList<Step> steps{{bp::addressItem, ip, "IpSettingErr"},
                                {bp::maskItem, mask, "MaskSettingErr"},
                                {bp::gatewayItem, gateway, "GatewaySettingErr"}};
        for (const Step &step : steps) {
            // An empty field is skipped without an error, so that setting is simply not sent to
            // the device.
            if (step.value.isEmpty())
                continue;
            LogUtils::d(QStringLiteral("broadcast set: item ") + QString::number(step.item));
            QString command;
            try {
                command = bp::getKeyByNetOrWifi(netType, step.item, step.value);
            } catch (const custom_instruction::CommandError &) {
                // A part left empty or out of range: nothing of this step is sent.
                done(translate(QString::fromLatin1(step.errorKey)));
                co_return;
            }
            const bool accepted = co_await setIPMsg(hex, head, command, true);
            if (!self) {
                stopped("save");
                co_return;
            }
            if (!accepted) {
                done(translate(QString::fromLatin1(step.errorKey)));
                co_return;
            }
        }
    }

    LogUtils::d(QStringLiteral("broadcast set: dhcp"));
    // Sent in both cases: "0" switches DHCP off explicitly after the fixed addresses have been
    // accepted.
    const QString dhcpCommand = bp::getKeyByNetOrWifi(netType, bp::dhcpItem, dhcp ? QStringLiteral("1") : QStringLiteral("0"));
    const bool dhcpSet = co_await setIPMsg(hex, head, dhcpCommand, true);
    if (!self) {
        stopped("save");
        co_return;
    }
    if (!dhcpSet) {
        done(translate(QStringLiteral("DHCPSettingErr")));
        co_return;
    }

    LogUtils::d(QStringLiteral("broadcast set: save and restart"));
    // No reply is awaited for this command or the restart, so the success toast confirms that the
    // settings were accepted, not that the device saved them or came back.
    co_await setIPMsg(hex, head, QString::fromLatin1(bp::saveCommand), false);
    if (!self) {
        stopped("save");
        co_return;
    }
    // Comes last, since a restart before the save command would interrupt the sequence.
    co_await setIPMsg(hex, head, QString::fromLatin1(bp::restartCommand), false);
    if (!self) {
        stopped("save");
        co_return;
    }
    done(translate(QStringLiteral("设置成功")));
}

// Sends one command until a matching reply arrives or the tries run out. Each try builds a new
// packet, because the packet number is part of both the packet and its checksum.
QCoro::Task<bool> BroadcastSetState::setIPMsg(QString snHexText, QString head, QString command, bool awaitReply)
{
    QPointer<BroadcastSetState> self(this);
    LogUtils::d(QStringLiteral("targetCode ") + command);
    const int tries = awaitReply ? kTries : 1;
    int packNo = _packNo;
    bool accepted = false;
    for (int i = 0; i < tries && !accepted; ++i) {
        const QString packet = bp::buildPacket(head, packNo, command);
        LogUtils::d(QStringLiteral("code-- ") + packet);
        co_await promise::broadcastSend(packet, kSendTimeout);
        if (!self)
            co_return false;
        if (awaitReply) {
            const promise::Reply reply = co_await promise::broadcastRec(0, kReplyTimeout);
            if (!self)
                co_return false;
            // The match includes this try's number, so a late answer to an earlier try does not
            // count as acceptance.
            accepted = reply && bp::replyMatches(*reply, snHexText, packNo);
        } else {
            // Without a reply to wait for, having sent the packet counts as accepted, which also
            // ends the loop.
            accepted = true;
        }
        // The number advances after refused tries too. If unlock takes number 1 and the address
        // needs two tries, 2 and 3, the mask starts with 4.
        ++packNo;
        _packNo = packNo;
    }
    co_return accepted;
}

// ---- dialog ---------------------------------------------------------------------------------

BroadcastSet::BroadcastSet(std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), _onClose(std::move(onClose)), _state(new BroadcastSetState(this)), _layout(new QVBoxLayout(this))
{
    _layout->setContentsMargins(Dim::w(20).round(), Dim::h(10).round(), Dim::w(20).round(), Dim::h(20).round());
    // Connected before the first redraw; from here on each changed signal rebuilds the whole
    // content.
    connect(_state, &BroadcastSetState::changed, this, &BroadcastSet::redraw);
    redraw();
}

WidgetDialog *BroadcastSet::open(QWidget *context)
{
    // The close callback is needed by the content before the dialog exists, so both share a holder
    // that is filled in afterwards. The QPointer inside does not own the dialog and turns null
    // once it is deleted, which makes a later call harmless.
    auto holder = std::make_shared<QPointer<WidgetDialog>>();
    const auto close = [holder] {
        if (*holder)
            (*holder)->close();
    };
    WidgetDialogParams params;
    params.content = new BroadcastSet(close);
    params.title = translate(QStringLiteral("AutoSetIP"));
    params.width = DesignSize::w(974);
    params.absoluteWidth = true;
    params.closable = true;
    params.onClose = close;
    *holder = new WidgetDialog(params, context);
    (*holder)->present();
    return *holder;
}

void BroadcastSet::redraw()
{
    if (_content) {
        // Out of the dialog at once; deleted once the event that asked for the redraw (a tap
        // on one of its rows) is over.
        _content->hide();
        // Leaving the parent also takes the old content out of the layout, so it does not share
        // the space with its replacement until it is deleted.
        _content->setParent(nullptr);
        _content->deleteLater();
    }
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto *columns = new QHBoxLayout;
    columns->setSpacing(Dim::w(20).round());
    columns->addWidget(buildDeviceList());
    columns->addWidget(buildSettingPanel(), 1);
    column->addLayout(columns);

    InsButtonParams saveParams;
    saveParams.title = QStringLiteral("save");
    saveParams.minWidth = 120;
    // The handler reads the state when pressed, so it saves the device selected at that moment.
    saveParams.onPressed = [this] { spawn(_state->save()); };
    auto *save = new InsButton(saveParams);
    save->setObjectName(QStringLiteral("save"));
    column->addWidget(save, 0, Qt::AlignHCenter);
    _layout->addWidget(content);
    _content = content;
}

QWidget *BroadcastSet::buildDeviceList()
{
    auto *box = new QWidget;
    box->setFixedWidth(Dim::w(260).round());
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    InsButtonParams searchParams;
    searchParams.title = QStringLiteral("search");
    searchParams.onPressed = [this] { spawn(_state->search()); };
    auto *search = new InsButton(searchParams);
    search->setObjectName(QStringLiteral("search"));
    column->addWidget(search);
    const QList<broadcast_protocol::Device> &devices = _state->devicesList();
    // Row i stands for list index i; the rows are rebuilt with each redraw, which keeps the
    // captured index in step with the list.
    for (int i = 0; i < devices.size(); ++i) {
        auto *row = new QPushButton(devices.at(i).sn);
        row->setObjectName(QStringLiteral("device.") + QString::number(i));
        row->setFlat(true);
        row->setFixedHeight(Dim::h(50).round());
        const bool selected = i == _state->selectedIndex();
        row->setStyleSheet(selected ? QStringLiteral("background: #FFDFEDFF; color: #FF19549C;")
                                    : QStringLiteral("background: transparent;"));
        connect(row, &QPushButton::clicked, this, [this, i] { _state->select(i); });
        column->addWidget(row);
    }
    column->addStretch();
    return box;
}

QWidget *BroadcastSet::buildSettingPanel()
{
    // May be nullptr; the fields are then empty and the interface shows as wired. The pointer is
    // used just while building, and the handlers below look up the selected device again.
    broadcast_protocol::Device *device = _state->selectedDevice();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    // One caption column, 150 wide or as wide as its longest caption needs.
    auto *grid = new QGridLayout;
    grid->setColumnMinimumWidth(0, Dim::w(150).round());
    grid->setColumnStretch(2, 1);
    column->addLayout(grid);
    const auto labelled = [grid](const char *key, QWidget *field) {
        auto *label = new QLabel(translate(QString::fromLatin1(key)));
        // Each call adds two items, so half the count is the next free row: 0 for the first call,
        // 3 for the port after three addresses.
        const int row = grid->count() / 2;
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1, Qt::AlignLeft);
    };
    // An input belongs to the device it was built for: a late report of an input already
    // replaced (its focus leaving as another row is chosen) changes no other device.
    const int shownIndex = _state->selectedIndex();
    const auto address = [this, shownIndex](const QString &value, const char *name,
                                            void (BroadcastSetState::*store)(const QString &)) {
        // Holds the state through a QPointer, since an input may report while the dialog is being
        // torn down.
        auto *input = new IpAddressInput(value, [state = QPointer<BroadcastSetState>(_state), store, shownIndex](const QString &t) {
            if (state && state->selectedIndex() == shownIndex)
                (state->*store)(t);
        });
        input->setObjectName(QString::fromLatin1(name));
        return input;
    };
    labelled("ipAddress", address(device ? device->ip : QString(), "ip", &BroadcastSetState::setIp));
    labelled("SubnetMask", address(device ? device->mask : QString(), "mask", &BroadcastSetState::setMask));
    labelled("DefaultGateway", address(device ? device->gateway : QString(), "gateway", &BroadcastSetState::setGateway));

    InsInputParams portParams;
    portParams.text = device ? device->port : QString();
    portParams.type = QStringLiteral("inputNumber");
    // Shown for information: the port is not among the values that save sends.
    portParams.disabled = true;
    auto *port = new InsInput(portParams);
    port->setObjectName(QStringLiteral("port"));
    labelled("port", port);

    auto *dhcp = new QCheckBox(translate(QStringLiteral("DHCPSetting")));
    dhcp->setObjectName(QStringLiteral("dhcp"));
    // Set before the signal is connected; otherwise drawing a device with DHCP on would store the
    // value, redraw and start over without end.
    dhcp->setChecked(device && device->dhcp);
    connect(dhcp, &QCheckBox::toggled, this, [this, dhcp](bool on) {
        _state->setDhcp(on);
        // Without a device nothing is stored and no redraw follows, so the tick is taken back
        // here. That emits toggled once more with false, and the second pass changes nothing.
        // After a redraw this checkbox still exists, because its deletion is deferred.
        if (!_state->selectedDevice())
            dhcp->setChecked(false);
    });
    column->addWidget(dhcp);

    auto *types = new QHBoxLayout;
    auto *group = new QButtonGroup(body);
    const int netType = device ? device->netType : 1;
    const QList<std::pair<const char *, int>> choices{{"netGroupName1", 1}, {"Wifi", 2}};
    for (const auto &[key, value] : choices) {
        auto *radio = new QRadioButton(translate(QString::fromLatin1(key)));
        radio->setObjectName(QStringLiteral("netType.") + QString::number(value));
        radio->setChecked(netType == value);
        group->addButton(radio, value);
        types->addWidget(radio);
    }
    // The interface is the device's; a choice here changes nothing.
    connect(group, &QButtonGroup::idClicked, this, [group, netType] {
        // Checking a button from code does not emit idClicked, so restoring the choice cannot call
        // this handler again.
        if (QAbstractButton *b = group->button(netType))
            b->setChecked(true);
    });
    types->addStretch();
    column->addLayout(types);
    column->addStretch();
    return new Panel(translate(QStringLiteral("Setting")), body);
}
