/*
 * Builds the device list page's widgets, passes clicks and table events to the state holder, and
 * repaints when it signals back. The changed signal runs redraw, which hands tabs and rows to the
 * widgets and ends in redrawTicks; ticksChanged runs redrawTicks alone. Ticks and connections are
 * not kept here but read from the shared lists device_list::_selectedIds and
 * HttpApi::connectIdsList at each repaint. Workflows that are coroutines are started with spawn,
 * and their outcome reaches the page through signals.
 */
#include "devices/device_list/device_list_page.h"

#include "core/request/http_api.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "devices/add_printer/add_printer.h"
#include "devices/device_list/device_list_state.h"
#include "devices/device_list/device_table.h"
#include "devices/draggable_tab_bar.h"
#include "devices/group/add_group.h"
#include "devices/model_config/add_printer_without_connect.h"
#include "orm/current_user.h"
#include "orm/inputs.h"
#include "ui_kit/app_text_style.h"
#include "ui_kit/design_size.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/kit_support.h"
#include "ui_kit/widget_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace device_list;

namespace {

// Both rights come out false when nobody is logged in, which leaves refresh as the one entry
// carrying true. The constructor evaluates this once, so a change to the user's rights shows up
// with the next page built.
QList<IconText> toolbarFor(const std::optional<orm::User> &user)
{
    const bool addDel = user && user->addDelFlag == 1;
    const bool testAdmin = user && user->type == orm::user_type::testAdmin;
    return {
        IconText{"assets/svg/add.svg", {}, "add", DeviceList::addKind, addDel},
        IconText{"assets/svg/delete.svg", "assets/svg/del_on.svg", "delete", DeviceList::deleteKind, addDel},
        IconText{"assets/svg/refresh.svg", {}, "refresh", DeviceList::refreshKind, true},
        IconText{"assets/svg/add.svg", {}, "viewDeviceConfig", DeviceList::viewDeviceConfigKind, testAdmin},
    };
}

InsButton *pageButton(const QString &title, std::function<void()> onPressed, QWidget *parent)
{
    InsButtonParams params;
    params.title = title;
    params.onPressed = std::move(onPressed);
    params.minWidth = Dim::w(200);
    return new InsButton(params, parent);
}

} // namespace

DeviceList::DeviceList(QWidget *parent)
    : QWidget(parent), _bloc(new DeviceListBloc(this)), _toolbarItems(toolbarFor(orm::currentUser()))
{
    auto *page = new QVBoxLayout(this);

    auto *toolbarRow = new QHBoxLayout();
    // Reads the shared ticks, so the state holder has to exist by now: its constructor drops ticks
    // made under another login.
    _toolbar = new IconModel([this](int kind) { guarded([this, kind] { onToolbar(kind); }); }, _toolbarItems,
                             _selectedIds.isEmpty(), this);
    toolbarRow->addWidget(_toolbar);
    toolbarRow->addStretch(1);
    _addGroupButton = pageButton("addNewGroup", [this] { guarded([this] { _addGroup(); }); }, this);
    toolbarRow->addWidget(_addGroupButton);
    page->addLayout(toolbarRow);

    auto *buttonRow = new QHBoxLayout();
    _oneKeyButton = pageButton("oneKeyConnectPrinter", [this] { guarded([this] { oneKeyAddPrinter(); }); }, this);
    buttonRow->addWidget(_oneKeyButton);
    buttonRow->addStretch(1);
    _connectButton = pageButton("connectPrinter", [this] { guarded([this] { _connectDevice(); }); }, this);
    // Closing is a coroutine and needs spawn, whereas the one-key and connect buttons call plain
    // methods that return before their debounce ends.
    _disconnectButton = pageButton("disconnect", [this] { spawn(_closeDevice()); }, this);
    buttonRow->addWidget(_connectButton);
    buttonRow->addWidget(_disconnectButton);
    page->addLayout(buttonRow);

    _countLabel = new QLabel(this);
    _countLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    AppTextStyle::setColorStyle().applyTo(_countLabel);
    page->addWidget(_countLabel);

    // Starts without tabs; redraw supplies them through setHost once the state has some.
    _tabBar = new DraggableTabBar({}, [this](int index) { guarded([this, index] { selectTab(index); }); }, 0, this);
    page->addWidget(_tabBar);

    device_list::GroupAbleDataTable::Callbacks callbacks;
    // The inner lambda captures the item by reference, so guarded must run it before returning; a
    // deferred run would use a dangling reference.
    callbacks.onToggle = [this](const ItemPtr &item) { guarded([&] { _bloc->toggle(item); }); };
    callbacks.onSelectAll = [this](bool ticked) { guarded([&] { _bloc->selectAll(ticked); }); };
    // The state holder knows nothing of table columns, so the column is reduced here to whether
    // the status cell was hit.
    callbacks.onDoubleTap = [this](const ItemPtr &item, int column) {
        guarded([&] { _bloc->doubleTap(item, column == device_list::GroupAbleDataTable::statusColumn); });
    };
    _table = new device_list::GroupAbleDataTable(std::move(callbacks), this);
    page->addWidget(_table, 1);
    kit::watch(this, [this] {
        // The table takes 70 percent of the window height, cut to whole pixels: a height of 905
        // gives 633.5 and so 633.
        _table->setFixedHeight(int(0.7 * DesignSize::windowSize().height()));
        redrawTicks({});
    });

    // Connected before the first reload starts, so that no signal of that load is missed.
    connect(_bloc, &DeviceListBloc::changed, this, [this] { redraw(); });
    connect(_bloc, &DeviceListBloc::ticksChanged, this, [this](const QList<qint64> &ids) { redrawTicks(ids); });
    connect(_bloc, &DeviceListBloc::showResults, this, [this](bool redrawOnClose) { _showCustomDialog(redrawOnClose); });
    connect(_bloc, &DeviceListBloc::showMessages, this, [this](const QList<InfoItem> &messages) {
        alert_dialog::showCustomDialog(this, new InfoList(messages));
    });
    // Paints the state as it stands, so the widgets are consistent while the load runs. The load
    // is started through reload because that reports a store failure to the operator, where load
    // would raise it.
    redraw();
    spawn(_bloc->reload());
}

DeviceList::~DeviceList() = default;

// Presets the dialog with the shown tab's group and a USB connection. The page refreshes when the
// dialog's text callback runs; the callback that receives the result only logs it.
void DeviceList::_addPrinter()
{
    auto info = std::make_shared<AddPrinterInfo>();
    // Without tabs there is no group to add to; the dialog then asks for one.
    const QList<Group> shown = _bloc->state().shownGroups();
    info->groupId = shown.isEmpty() ? 0 : shown.first().id;
    info->interface = orm::connection_kind::usb;
    info->baudRate = 0;
    // Turns null when the page is destroyed, so a late callback still logs but starts no refresh
    // on a dead page.
    QPointer<DeviceList> self(this);
    AddPrinter::show(
        this, info,
        [self](const QString &text) {
            LogUtils::d(text);
            if (self)
                spawn(self->_refresh());
        },
        [](const AddPrinterInfo &result) { LogUtils::d("data:" + result.toString()); });
}

void DeviceList::_addPrinterWithoutConnect()
{
    AddPrinterWithoutConnect::show(this, [](const AddPrinterInfoWithoutConnect &result) {
        LogUtils::d("data:" + result.toString());
    });
}

void DeviceList::_addGroup()
{
    QPointer<DeviceList> self(this);
    // The callback must close a dialog that show has yet to return, so both share this holder,
    // which is filled after the call. The inner QPointer does not own the dialog and is null if it
    // has already gone.
    auto dialog = std::make_shared<QPointer<WidgetDialog>>();
    *dialog = AddGroup::show(this, [self, dialog](const QString &) {
        if (*dialog)
            (*dialog)->close();
        if (self)
            spawn(self->_refresh());
    });
}

void DeviceList::_showCustomDialog(bool redrawOnClose)
{
    QPointer<DeviceList> self(this);
    alert_dialog::showCustomDialog(this, new InfoList(dialogTextList), [self, redrawOnClose] {
        // The list outlives the page, so it is emptied even when the page is gone; otherwise old
        // outcomes would appear in the next result dialog. Only the redraw depends on the page.
        dialogTextList = {};
        if (redrawOnClose && self)
            self->redraw();
    });
}

// Tabs are set before redrawTicks runs because tickedPerTab holds one count per tab, in tab order,
// and has to meet the matching tabs.
void DeviceList::redraw()
{
    const DeviceListState &state = _bloc->state();
    _tabBar->setHost(state.tabs, state.selectedGroupIndex);
    _table->setGroups(state.shownGroups());
    redrawTicks({});
}

// An empty list names no particular row, but the delete entry, the connected count and the tab
// counts are refreshed all the same. The connected count covers every connection, not just the
// shown tab or the ticked devices.
void DeviceList::redrawTicks(const QList<qint64> &ids)
{
    _toolbar->setSelectionEmpty(_selectedIds.isEmpty());
    _countLabel->setText(translate("connectedPrinterCount") + ": " + QString::number(HttpApi::connectIdsList.size()));
    _tabBar->setCounts(_bloc->state().tickedPerTab);
    _table->ticksChanged(ids);
}

// Entries that open a dialog run directly, while delete and refresh are coroutines and are
// spawned. A kind without a case is ignored.
void DeviceList::onToolbar(int kind)
{
    switch (kind) {
    case addKind:
        _addPrinter();
        break;
    case deleteKind:
        spawn(_delPrinter());
        break;
    case refreshKind:
        spawn(_refresh());
        break;
    case viewDeviceConfigKind:
        _addPrinterWithoutConnect();
        break;
    default:
        break;
    }
}
