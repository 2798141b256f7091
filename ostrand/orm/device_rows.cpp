#include "orm/device_rows.h"

#include "core/tool/serial_queue.h"
#include "orm/table_sql.h"
#include "orm/tables.h"

#include <QHash>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <vector>

namespace device_rows {

namespace {

// Lists shorter than this are let go where they are: the hop to the release thread would cost
// more than it saves.
constexpr qsizetype releasedInPlace = 64;

// One thread, the rows released one list after the other.
QThreadPool &releaseThread()
{
    static QThreadPool *pool = serial_queue::make();
    return *pool;
}

} // namespace

void releaseRows(QList<orm::TbDevice> &&rows)
{
    QList<orm::TbDevice> going = std::move(rows);
    if (going.size() < releasedInPlace || !going.isDetached())
        return; // short, or still held elsewhere: only this reference goes
    releaseThread().start([going = std::move(going)]() mutable { going = {}; });
}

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

namespace {

// Where a device goes in the list: newest connect first, never connected last, equal times by id.
struct Key {
    qint64 time;
    qint64 id;
    qsizetype index; // of the row as read
};

Key keyOf(const orm::TbDevice &d, qsizetype index)
{
    return Key{d.updateTime.value_or(std::numeric_limits<qint64>::min()), d.id, index};
}

// Puts the rows in the order of their keys. The order is computed on the small key array (taken
// while each row was read, so the rows are not gone through once more for them) and the rows are
// moved once: sorting the rows themselves (or letting the database sort whole records) costs
// several times as much.
void putInOrder(QList<orm::TbDevice> &devices, std::vector<Key> &keys)
{
    std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        return a.time != b.time ? a.time > b.time : a.id < b.id;
    });
    // The rows are put in their places within the list, following each cycle of the order, and
    // moved as bytes (the record is relocatable): no second list of every row is made, and no
    // row is move-assigned and its leftover destroyed. A key whose row is in place is marked by
    // the index -1.
    static_assert(QTypeInfo<orm::TbDevice>::isRelocatable, "the rows are relocated with memcpy");
    constexpr std::size_t size = sizeof(orm::TbDevice);
    auto *rows = reinterpret_cast<unsigned char *>(devices.data());
    alignas(orm::TbDevice) unsigned char carried[size];
    constexpr int prefetchSteps = 4;
    for (std::size_t start = 0; start < keys.size(); ++start) {
        if (keys[start].index < 0)
            continue;
        if (std::size_t(keys[start].index) == start) {
            keys[start].index = -1;
            continue;
        }
        std::memcpy(carried, rows + start * size, size);
        std::size_t at = start;
        // Each row's place depends on the one before, so the rows a few steps ahead in the cycle
        // are fetched early: their loads overlap instead of waiting on memory one by one.
        std::size_t ahead = start;
        auto fetchNext = [&] {
            const qsizetype next = keys[ahead].index;
            if (next < 0 || std::size_t(next) == start)
                return;
            ahead = std::size_t(next);
            for (std::size_t line = 0; line < size; line += 64)
                __builtin_prefetch(rows + ahead * size + line);
        };
        for (int i = 0; i < prefetchSteps; ++i)
            fetchNext();
        for (;;) {
            fetchNext();
            const std::size_t from = std::size_t(keys[at].index);
            keys[at].index = -1;
            if (from == start) {
                std::memcpy(rows + at * size, carried, size);
                break;
            }
            std::memcpy(rows + at * size, rows + from * size, size);
            at = from;
        }
    }
}

} // namespace

namespace {

// The rows of one part of the devices, with the key of each.
struct Part {
    QList<orm::TbDevice> rows;
    std::vector<Key> keys;

    void restart(qsizetype expected)
    {
        rows.clear();
        keys.clear();
        rows.reserve(expected);
        keys.reserve(std::size_t(expected));
    }
    void read(const orm::SqlRow &row)
    {
        orm::TbDevice &d = rows.emplaceBack();
        orm::TbDeviceTable::readInto(row, d);
        keys.push_back(keyOf(d, rows.size() - 1));
    }
};

// A long list is read in this many parts at once (see SqlSession::readBeside); a list shorter
// than partsFrom rows (as the last one was) in one, where the parts would cost more than they save.
constexpr int longListParts = 3;
constexpr qsizetype partsFrom = 3000;

// The ids that split the devices in parts of about the same size (their ids are about even
// apart: rows are rarely deleted): part k holds the ids above bound k - 1 and at most bound k.
std::vector<qint64> partBounds(orm::SqlSession &session, int partCount)
{
    if (partCount < 2)
        return {};
    qint64 lowest = 0, highest = 0;
    session.forEachRow(QStringLiteral("SELECT MIN(%1), MAX(%1) FROM %2")
                           .arg(session.quote(QStringLiteral("id")), session.quote(orm::TbDeviceTable::info().name)),
                       {}, [&](const orm::SqlRow &row) {
                           lowest = row.optInteger(0).value_or(0);
                           highest = row.optInteger(1).value_or(0);
                       });
    std::vector<qint64> bounds;
    for (int k = 1; k < partCount; ++k)
        bounds.push_back(lowest + (highest - lowest) * k / partCount);
    return bounds;
}

// The conditions of part k.
orm::Conditions partConditions(orm::Conditions conditions, const std::vector<qint64> &bounds, std::size_t k)
{
    if (k > 0)
        conditions.push_back({QStringLiteral("id"), orm::Condition::Op::above, {QVariant::fromValue<qlonglong>(bounds[k - 1])}});
    if (k < bounds.size())
        conditions.push_back({QStringLiteral("id"), orm::Condition::Op::atMost, {QVariant::fromValue<qlonglong>(bounds[k])}});
    return conditions;
}

} // namespace

QCoro::Task<DeviceList> load(std::shared_ptr<orm::AppPrismaClient> client, orm::User account)
{
    const QList<qint64> ids = account.groupIdList();
    orm::TbGroupWhereInput whichGroups;
    whichGroups.id = orm::intIn(ids);
    orm::TbDeviceWhereInput whichDevices;
    whichDevices.groupId = orm::intIn(ids);
    // One job on the store's thread reads both tables and puts the rows in order: the list
    // costs one trip to that thread, and the GUI thread only receives it. The devices are read
    // in parts by id, all but the first on connections of their own at the same time (where the
    // store can: see SqlSession::readBeside); the order of the list comes from the keys alone.
    auto job = [groups = whichGroups.conditions(), devices = whichDevices.conditions()](orm::SqlSession &session) {
        // Room for as many rows as the last list had: the parts do not grow (and copy
        // themselves) row by row through a list of thousands.
        static std::atomic<qsizetype> lastCount{0};
        const int partCount = lastCount.load() < partsFrom ? 1 : longListParts;
        const std::vector<qint64> bounds = partBounds(session, partCount);
        const qsizetype expected = lastCount.load() / partCount + 16;
        QList<orm::TbGroup> groupRows;
        std::vector<Part> parts(partCount);
        std::vector<orm::SqlSession::SideRead> sides(partCount - 1);
        for (std::size_t k = 1; k < parts.size(); ++k) {
            orm::SqlSession::SideRead &side = sides[k - 1];
            side.sql = orm::table_sql::selectStatement(session, orm::TbDeviceTable::info(), partConditions(devices, bounds, k),
                                                       {}, std::nullopt, side.values);
            Part &part = parts[k];
            side.start = [&part, expected] { part.restart(expected); };
            side.row = [&part](const orm::SqlRow &row) { part.read(row); };
        }
        session.readBeside(sides, [&] {
            orm::table_sql::select(session, orm::TbGroupTable::info(), groups, {}, std::nullopt,
                                   [&groupRows](const orm::SqlRow &row) { groupRows.append(orm::TbGroupTable::fromRow(row)); });
            Part &first = parts[0];
            first.restart(expected * partCount);
            orm::table_sql::select(session, orm::TbDeviceTable::info(), partConditions(devices, bounds, 0), {}, std::nullopt,
                                   [&first](const orm::SqlRow &row) { first.read(row); });
        });
        DeviceList list;
        list.devices = std::move(parts[0].rows);
        std::vector<Key> keys = std::move(parts[0].keys);
        for (std::size_t k = 1; k < parts.size(); ++k) {
            const qsizetype offset = list.devices.size();
            list.devices.append(std::move(parts[k].rows));
            for (Key key : parts[k].keys) {
                key.index += offset;
                keys.push_back(key);
            }
        }
        lastCount = list.devices.size();
        if (list.devices.capacity() > 2 * list.devices.size() + 16) // far fewer rows than last time
            list.devices.squeeze();
        putInOrder(list.devices, keys);
        list.groups = group(groupRows, list.devices);
        return list;
    };
    auto reading = client->connection()->run(std::move(job));
    co_return co_await std::move(reading);
}

} // namespace device_rows
