#include "orm/device_rows.h"

#include "orm/table_sql.h"
#include "orm/tables.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <limits>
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
    // The rows are put in their places within the list, following each cycle of the order, and
    // moved as bytes (the record is relocatable): no second list of every row is made, and no
    // row is move-assigned and its leftover destroyed.
    static_assert(QTypeInfo<orm::TbDevice>::isRelocatable, "the rows are relocated with memcpy");
    constexpr std::size_t size = sizeof(orm::TbDevice);
    auto *rows = reinterpret_cast<unsigned char *>(devices.data());
    alignas(orm::TbDevice) unsigned char carried[size];
    std::vector<bool> placed(keys.size(), false);
    for (std::size_t start = 0; start < keys.size(); ++start) {
        if (placed[start] || std::size_t(keys[start].index) == start) {
            placed[start] = true;
            continue;
        }
        std::memcpy(carried, rows + start * size, size);
        std::size_t at = start;
        for (;;) {
            placed[at] = true;
            const std::size_t from = std::size_t(keys[at].index);
            if (from == start) {
                std::memcpy(rows + at * size, carried, size);
                break;
            }
            std::memcpy(rows + at * size, rows + from * size, size);
            at = from;
        }
    }
    return devices;
}

QCoro::Task<DeviceList> load(std::shared_ptr<orm::AppPrismaClient> client, orm::User account)
{
    const QList<qint64> ids = account.groupIdList();
    orm::TbGroupWhereInput whichGroups;
    whichGroups.id = orm::intIn(ids);
    orm::TbDeviceWhereInput whichDevices;
    whichDevices.groupId = orm::intIn(ids);
    // One job on the store's thread reads both tables and puts the rows in order: the list
    // costs one trip to that thread, and the GUI thread only receives it.
    auto job = [groups = whichGroups.conditions(), devices = whichDevices.conditions()](orm::SqlSession &session) {
        QList<orm::TbGroup> groupRows;
        orm::table_sql::select(session, orm::TbGroupTable::info(), groups, {}, std::nullopt,
                               [&groupRows](const orm::SqlRow &row) { groupRows.append(orm::TbGroupTable::fromRow(row)); });
        QList<orm::TbDevice> deviceRows;
        orm::table_sql::select(session, orm::TbDeviceTable::info(), devices, {}, std::nullopt,
                               [&deviceRows](const orm::SqlRow &row) { orm::TbDeviceTable::readInto(row, deviceRows.emplaceBack()); });
        DeviceList list;
        list.devices = newestFirst(std::move(deviceRows));
        list.groups = group(groupRows, list.devices);
        return list;
    };
    auto reading = client->connection()->run(std::move(job));
    co_return co_await std::move(reading);
}

} // namespace device_rows
