#include "orm/device_rows.h"

#include <QHash>

namespace device_rows {

QList<GroupDevices> group(const QList<orm::TbGroup> &groups, const QList<orm::TbDevice> &devices)
{
    QList<GroupDevices> out;
    out.reserve(groups.size());
    QHash<qint64, qsizetype> slot;
    for (const orm::TbGroup &g : groups) {
        if (!slot.contains(g.id))
            slot.insert(g.id, out.size());
        out.append(GroupDevices{g, {}});
    }
    for (qsizetype i = 0; i < devices.size(); ++i) {
        const auto it = slot.constFind(devices[i].groupId);
        if (it != slot.constEnd())
            out[*it].devices.append(i);
    }
    return out;
}

QCoro::Task<DeviceList> load(std::shared_ptr<orm::AppPrismaClient> client, orm::User account)
{
    const QList<qint64> ids = account.groupIdList();
    orm::TbGroupWhereInput whichGroups;
    whichGroups.id = orm::intIn(ids);
    orm::TbDeviceWhereInput whichDevices;
    whichDevices.groupId = orm::intIn(ids);
    QList<orm::TbDeviceOrderByWithRelationInput> newestFirst(1);
    newestFirst[0].updateTime = orm::SortOrder::desc;

    DeviceList list;
    auto readGroups = client->tbGroup().findMany(whichGroups);
    const QList<orm::TbGroup> groups = co_await std::move(readGroups);
    auto readDevices = client->tbDevice().findMany(whichDevices, newestFirst);
    list.devices = co_await std::move(readDevices);
    list.groups = group(groups, list.devices);
    co_return list;
}

} // namespace device_rows
