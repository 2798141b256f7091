#include "devices/device_list/device_list_state.h"

#include "core/request/http_api.h"
#include "core/tool/log_utils.h"

#include <algorithm>

namespace device_list {

QList<qint64> _selectedIds;
QList<InfoItem> dialogTextList;

QList<Group> buildRows(const device_rows::DeviceList &loaded)
{
    LogUtils::d("***_getDeviceList*** Start4");
    QStringList connected;
    for (qint64 id : HttpApi::connectIdsList)
        connected.append(QString::number(id));
    LogUtils::d(" ***_getDeviceList*** connect Id is ----------> [" + connected.join(", ") + "]");

    QList<ItemPtr> rows;
    rows.reserve(loaded.devices.size());
    for (const orm::TbDevice &device : loaded.devices) {
        const bool isConnected = HttpApi::connectIdsList.contains(device.id);
        LogUtils::d("device.id ----------> " + QString::number(device.id) + " connected ---> "
                    + (isConnected ? "true" : "false"));
        auto item = std::make_shared<Item>();
        item->status = isConnected ? 1 : 0;
        if (isConnected) {
            const QString status = HttpApi::printerIdStatusMap.value(device.id);
            item->connectStatus = status.isEmpty() ? QStringLiteral("connected") : status;
        }
        item->checked = false;
        item->deviceRecord = device;
        rows.append(item);
    }
    LogUtils::d("***_getDeviceList*** Start5");
    std::stable_sort(rows.begin(), rows.end(), [](const ItemPtr &a, const ItemPtr &b) {
        if (a->status != b->status)
            return a->status > b->status;
        return a->deviceRecord.updateTime.value_or(0) > b->deviceRecord.updateTime.value_or(0);
    });
    HttpApi::printerAllList = rows;

    LogUtils::d("***_getDeviceList*** Start6");
    QList<Group> tabs;
    for (const device_rows::GroupDevices &g : loaded.groups) {
        Group tab{g.group.id, g.group.name, g.group.type, {}};
        QStringList shown;
        for (const ItemPtr &item : rows) {
            if (item->deviceRecord.groupId == g.group.id) {
                tab.items.append(item);
                shown.append(item->toString());
            }
        }
        LogUtils::d("groupItems[" + shown.join(", ") + "]");
        tabs.append(tab);
    }
    return tabs;
}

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
    HttpApi::announceBatchSize();
}

bool allSelected(const QList<Group> &shown)
{
    if (shown.isEmpty())
        return false;
    for (const Group &group : shown) {
        if (group.items.isEmpty())
            return false;
        for (const ItemPtr &item : group.items)
            if (!_selectedIds.contains(item->deviceRecord.id))
                return false;
    }
    return true;
}

void selectAll(const QList<Group> &shown, bool ticked)
{
    for (const Group &group : shown) {
        for (const ItemPtr &item : group.items) {
            const qint64 id = item->deviceRecord.id;
            item->checked = ticked;
            if (ticked) {
                if (!_selectedIds.contains(id))
                    _selectedIds.append(id);
                if (item->status == 1 && !HttpApi::batchIdsList.contains(id))
                    HttpApi::batchIdsList.append(id);
            } else {
                _selectedIds.removeOne(id);
                HttpApi::batchIdsList.removeOne(id);
            }
        }
    }
    HttpApi::announceBatchSize();
}

QString statusText(const Item &item)
{
    return item.status != 1 ? QStringLiteral("noConnected") : item.connectStatus;
}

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

QString modelText(const orm::TbDevice &device)
{
    const QString shown = device.showModel.value_or(QString());
    return shown.isEmpty() ? device.model : shown;
}

QString serialText(const orm::TbDevice &device)
{
    const QString shown = device.showSN.value_or(QString());
    return shown.isEmpty() ? device.sn.value_or(QString()) : shown;
}

} // namespace device_list
