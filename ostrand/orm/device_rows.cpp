#include "orm/device_rows.h"

#include <QHash>

#include <algorithm>
#include <vector>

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

QList<orm::TbDevice> newestFirst(QList<orm::TbDevice> devices)
{
    // The order is computed on a small key array and the rows are moved once: sorting the rows
    // themselves (or letting the database sort whole records) costs several times as much.
    struct Key {
        qint64 time;
        qint64 id;
        qsizetype index;
    };
    std::vector<Key> keys;
    keys.reserve(std::size_t(devices.size()));
    for (qsizetype i = 0; i < devices.size(); ++i) {
        const orm::TbDevice &d = devices[i];
        keys.push_back(Key{d.updateTime.value_or(std::numeric_limits<qint64>::min()), d.id, i});
    }
    std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        return a.time != b.time ? a.time > b.time : a.id < b.id;
    });
    QList<orm::TbDevice> out;
    out.reserve(devices.size());
    for (const Key &k : keys)
        out.append(std::move(devices[k.index]));
    return out;
}

QCoro::Task<DeviceList> load(std::shared_ptr<orm::AppPrismaClient> client, orm::User account)
{
    const QList<qint64> ids = account.groupIdList();
    orm::TbGroupWhereInput whichGroups;
    whichGroups.id = orm::intIn(ids);
    orm::TbDeviceWhereInput whichDevices;
    whichDevices.groupId = orm::intIn(ids);

    DeviceList list;
    auto readGroups = client->tbGroup().findMany(whichGroups);
    const QList<orm::TbGroup> groups = co_await std::move(readGroups);
    auto readDevices = client->tbDevice().findMany(whichDevices);
    list.devices = newestFirst(co_await std::move(readDevices));
    list.groups = group(groups, list.devices);
    co_return list;
}

} // namespace device_rows
