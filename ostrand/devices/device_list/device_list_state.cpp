/*
 * Keeps the ticks and result messages shared by the device list code, and turns loaded groups and
 * devices into tabs of sorted rows. A tick lives in up to three places that toggleDeviceSelection
 * and selectAll change together: _selectedIds, the row's checked flag and, for a connected device,
 * HttpApi::batchIdsList. buildRows also publishes its rows as HttpApi::printerAllList, which
 * tickedRows and findPrinterInfoById search, so their answers follow the latest build. The tabs
 * and that list share the same Item objects.
 */
#include "devices/device_list/device_list_state.h"

#include "core/request/http_api.h"
#include "core/tool/log_utils.h"
#include "orm/app_prisma_client.h"

#include <QSet>

#include <algorithm>

namespace device_list {

// Ticked device ids in the order they were ticked, each held once, connected or not.
QList<qint64> _selectedIds;
QList<InfoItem> dialogTextList;

namespace {

// The store client of the login the ticks were made under.
std::weak_ptr<orm::AppPrismaClient> g_tickLogin;

// Makes membership tests cheap inside loops over rows, but loses order and duplicates, so the
// lists stay the source for anything ordered.
QSet<qint64> idSet(const QList<qint64> &ids) { return QSet<qint64>(ids.begin(), ids.end()); }

} // namespace

// Compares store clients to detect a new login. An expired weak pointer locks to null, so a new
// client differs from it even if it were allocated at the old address, and holding it weakly does
// not keep the old client alive.
void keepForThisLogin()
{
    const std::shared_ptr<orm::AppPrismaClient> current = orm::DataBaseInfo::prisma();
    if (g_tickLogin.lock() != current)
        forgetLogin();
    // Must follow forgetLogin, which resets this pointer.
    g_tickLogin = current;
}

void forgetLogin()
{
    _selectedIds.clear();
    dialogTextList.clear();
    g_tickLogin.reset();
}

// Sorts all rows once and then deals them out to the tabs, so each tab inherits the order. Tabs
// follow the order of the loaded groups, and a group without devices still gets one.
QList<Group> buildRows(const device_rows::DeviceList &loaded)
{
    LogBatch log;
    log.d("***_getDeviceList*** Start4");
    QStringList connected;
    for (qint64 id : HttpApi::connectIdsList)
        connected.append(QString::number(id));
    log.d(" ***_getDeviceList*** connect Id is ----------> [" + connected.join(", ") + "]");

    const QSet<qint64> connectedIds = idSet(HttpApi::connectIdsList);
    QList<ItemPtr> rows;
    rows.reserve(loaded.devices.size());
    for (const orm::TbDevice &device : loaded.devices) {
        const bool isConnected = connectedIds.contains(device.id);
        log.d(QStringLiteral("device.id ----------> ") + QString::number(device.id) + QStringLiteral(" connected ---> ")
              + (isConnected ? QStringLiteral("true") : QStringLiteral("false")));
        auto item = std::make_shared<Item>();
        item->status = isConnected ? 1 : 0;
        if (isConnected) {
            const QString status = HttpApi::printerIdStatusMap.value(device.id);
            // A connected device with no status entry, or an empty one, still gets a text to show.
            item->connectStatus = status.isEmpty() ? QStringLiteral("connected") : status;
        }
        // Fresh rows start unticked whatever _selectedIds holds; the counts and allSelected below
        // go by id and not by this flag.
        item->checked = false;
        item->deviceRecord = device;
        rows.append(std::move(item));
    }
    log.d("***_getDeviceList*** Start5");
    // Connected rows come first, then the latest updateTime, with a missing time counting as 0;
    // ties keep the loaded order. With A unconnected at 30, B connected at 10 and C connected at
    // 20, the result is C, B, A.
    std::stable_sort(rows.begin(), rows.end(), [](const ItemPtr &a, const ItemPtr &b) {
        if (a->status != b->status)
            return a->status > b->status;
        return a->deviceRecord.updateTime.value_or(0) > b->deviceRecord.updateTime.value_or(0);
    });
    HttpApi::printerAllList = rows;

    log.d("***_getDeviceList*** Start6");
    QHash<qint64, int> tabOfGroup;
    QList<Group> tabs;
    QList<QStringList> shown;
    for (const device_rows::GroupDevices &g : loaded.groups) {
        tabOfGroup.insert(g.group.id, int(tabs.size()));
        tabs.append(Group{g.group.id, g.group.name, g.group.type, {}});
        shown.append(QStringList());
    }
    for (const ItemPtr &item : rows) {
        const auto tab = tabOfGroup.constFind(item->deviceRecord.groupId);
        // A device whose group was not loaded appears in no tab, yet stays in printerAllList, so
        // lookups by id still find it.
        if (tab == tabOfGroup.cend())
            continue;
        tabs[*tab].items.append(item);
        shown[*tab].append(item->toString());
    }
    for (const QStringList &texts : shown)
        log.d("groupItems[" + texts.join(", ") + "]");
    return tabs;
}

// The id list decides the direction, not the row's flag. Ticking an unconnected device adds it to
// _selectedIds alone; a connected one also joins the batch, unless already there. The item must
// not be null.
void toggleDeviceSelection(const ItemPtr &item)
{
    const qint64 id = item->deviceRecord.id;
    if (_selectedIds.contains(id)) {
        _selectedIds.removeOne(id);
        HttpApi::batchIdsList.removeOne(id);
        item->checked = false;
    } else {
        _selectedIds.append(id);
        item->checked = true;
        if (item->status == 1 && !HttpApi::batchIdsList.contains(id))
            HttpApi::batchIdsList.append(id);
    }
}

// No groups, or any group without rows, counts as not all ticked, so an empty tab never reads as
// fully selected.
bool allSelected(const QList<Group> &shown)
{
    if (shown.isEmpty())
        return false;
    const QSet<qint64> ticked = idSet(_selectedIds);
    for (const Group &group : shown) {
        if (group.items.isEmpty())
            return false;
        for (const ItemPtr &item : group.items)
            if (!ticked.contains(item->deviceRecord.id))
                return false;
    }
    return true;
}

// Touches only the given groups, so ticks in other tabs survive: with ticks 1, 2, 3 and a tab
// holding 2 and 3, unticking leaves 1. The sets mirror the lists while ticking, which prevents
// double entries without rescanning the lists per row.
void selectAll(const QList<Group> &shown, bool ticked)
{
    QSet<qint64> ticks = idSet(_selectedIds);
    QSet<qint64> batch = idSet(HttpApi::batchIdsList);
    QSet<qint64> dropped;
    for (const Group &group : shown) {
        for (const ItemPtr &item : group.items) {
            const qint64 id = item->deviceRecord.id;
            item->checked = ticked;
            if (!ticked) {
                dropped.insert(id);
                continue;
            }
            if (!ticks.contains(id)) {
                ticks.insert(id);
                _selectedIds.append(id);
            }
            if (item->status == 1 && !batch.contains(id)) {
                batch.insert(id);
                HttpApi::batchIdsList.append(id);
            }
        }
    }
    // Nothing is collected when ticking or when there are no rows, so the removal below is for
    // unticking alone.
    if (dropped.isEmpty())
        return;
    // Each id is held once, so dropping every occurrence is dropping the first.
    const auto isDropped = [&](qint64 id) { return dropped.contains(id); };
    _selectedIds.removeIf(isDropped);
    HttpApi::batchIdsList.removeIf(isDropped);
}

// Gives one count per tab, in tab order, including zeros. A tick whose device is in none of the
// tabs is counted nowhere.
QList<int> tickedPerTab(const QList<Group> &tabs)
{
    const QSet<qint64> ticked = idSet(_selectedIds);
    QList<int> counts;
    counts.reserve(tabs.size());
    for (const Group &tab : tabs) {
        int count = 0;
        if (!ticked.isEmpty())
            for (const ItemPtr &item : tab.items)
                count += ticked.contains(item->deviceRecord.id) ? 1 : 0;
        counts.append(count);
    }
    return counts;
}

// Splits the ticks by whether a row exists, keeping tick order: ticks 5, 9, 2 with rows 2 and 5
// return 5, 2 and append 9 to missing. The caller may pass null for missing; a given list is
// appended to, not cleared.
QList<qint64> tickedRows(QList<qint64> *missing)
{
    QSet<qint64> rows;
    for (const ItemPtr &item : HttpApi::printerAllList)
        if (item)
            rows.insert(item->deviceRecord.id);
    QList<qint64> out;
    for (qint64 id : _selectedIds) {
        if (rows.contains(id))
            out.append(id);
        else if (missing)
            missing->append(id);
    }
    return out;
}

// Returns the shared row itself, so changes to it show in the tabs too, or null when no row has
// that id.
ItemPtr findPrinterInfoById(qint64 deviceId)
{
    for (const ItemPtr &item : HttpApi::printerAllList)
        if (item && item->deviceRecord.id == deviceId)
            return item;
    return {};
}

// Checks status first because buildRows fills connectStatus for connected rows only.
QString statusText(const Item &item)
{
    return item.status != 1 ? QStringLiteral("noConnected") : item.connectStatus;
}

// Any value other than 0 and 1 is shown as a network device; without an address the text is just
// the prefix.
QString interfaceText(const orm::TbDevice &device)
{
    switch (device.interface) {
    case 0:
        return QStringLiteral("USB");
    case 1:
        return QStringLiteral("COM");
    default:
        return QStringLiteral("IP: ") + device.ip.value_or(QString());
    }
}

// An empty display model is treated like a missing one and falls back to the device's own model.
QString modelText(const orm::TbDevice &device)
{
    const QString shown = device.showModel.value_or(QString());
    return shown.isEmpty() ? device.model : shown;
}

// Falls back like modelText, but sn is optional as well, so the result can be empty.
QString serialText(const orm::TbDevice &device)
{
    const QString shown = device.showSN.value_or(QString());
    return shown.isEmpty() ? device.sn.value_or(QString()) : shown;
}

} // namespace device_list
