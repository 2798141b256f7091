// The device list of an account that sees 50 groups holding 10,000 devices, read from the
// store (SQLite file): the groups, the devices newest first, and their sorting into the groups,
// awaited from the GUI thread as the device list does it.
#include "core/tool/app_paths.h"
#include "orm/app_prisma_client.h"
#include "orm/device_rows.h"
#include "orm/orm_migrate_sqlite.h"
#include "orm/table_sql.h"
#include "orm/tables.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <exception>
#include <optional>

namespace {

// Runs the event loop until the task has finished (a plain coroutine function: nothing dangles).
template <class T> QCoro::Task<> into(QCoro::Task<T> task, std::optional<T> *out, std::exception_ptr *error, bool *done)
{
    // Catching everything lets done be set on failure too; otherwise await would go on waiting for
    // events.
    try {
        out->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}

QCoro::Task<> intoVoid(QCoro::Task<void> task, std::exception_ptr *error, bool *done)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}

// Starts the task through into, which runs on its own up to its first real suspension, then pumps
// events until done is true. The coroutine writes through pointers to these locals, so the
// function must not leave before then; runner holds the coroutine meanwhile.
template <class T> T await(QCoro::Task<T> task)
{
    std::optional<T> out;
    std::exception_ptr error;
    bool done = false;
    auto runner = into(std::move(task), &out, &error, &done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Comes before out is read, because a failed task leaves it empty.
    if (error)
        std::rethrow_exception(error);
    return std::move(*out);
}

void await(QCoro::Task<void> task)
{
    std::exception_ptr error;
    bool done = false;
    auto runner = intoVoid(std::move(task), &error, &done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (error)
        std::rethrow_exception(error);
}

// Members are destroyed in reverse order, so this reference to the client is dropped before dir
// deletes the folder holding the database file.
struct Store {
    QTemporaryDir dir;
    std::shared_ptr<orm::AppPrismaClient> client;
    orm::User account;

    // Connects, migrates and fills, each awaited in turn because the inserts need the tables and
    // the tables need an open connection. groups must be at least 1 when devices is above 0, as
    // the number of ids is the modulus that picks a device's group.
    Store(int groups, int devices)
    {
        AppPaths::setProgramDir(dir.path());
        orm::ConnectionSettings settings;
        settings.provider = orm::PrismaProvider::sqlite;
        settings.sqliteFile = dir.filePath("orm.db");
        client = std::make_shared<orm::AppPrismaClient>(settings);
        await(client->connect());
        await(orm_migrate_sqlite::ormDatabaseMigrateSqlite(client));
        auto fill = [groups, devices](orm::SqlSession &session) {
            QList<qint64> ids;
            // One transaction around all the inserts spares SQLite a commit per row, 10,050 of
            // them for 50 groups and 10,000 devices.
            session.transaction([&] {
                for (int g = 0; g < groups; ++g)
                    ids.append(orm::table_sql::insert(session, orm::TbGroupTable::info(),
                                                      orm::TbGroupCreateInput{QStringLiteral("group %1").arg(g), g % 4,
                                                                              QString(""), QString("")}
                                                          .values()));
                auto *random = QRandomGenerator::global();
                for (int i = 0; i < devices; ++i) {
                    orm::TbDeviceCreateInput d;
                    // Deals the devices out round robin: 10,000 over 50 groups gives 200 each.
                    d.groupId = ids[i % ids.size()];
                    d.name = QStringLiteral("Printer %1").arg(i);
                    d.model = i % 2 ? QStringLiteral("QR-80") : QStringLiteral("QL-203");
                    d.interface = i % 4;
                    d.status = 0;
                    d.sn = QStringLiteral("SN%1").arg(i, 8, 10, QLatin1Char('0'));
                    d.version = QStringLiteral("V1.%1").arg(i % 10);
                    d.serialNumber = QStringLiteral("COM%1").arg(i % 8);
                    d.baudRate = 115200;
                    d.parityCheck = QStringLiteral("N");
                    d.stopBit = QStringLiteral("1");
                    d.ip = QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250);
                    d.port = QStringLiteral("9100");
                    // Random times keep the insertion order from matching the newest-first order.
                    // With 50 groups the i % 10 pattern lines up with the group index, so groups
                    // 0, 10, 20, 30 and 40 hold only devices without a time.
                    if (i % 10 != 0) // every tenth device was never connected
                        d.updateTime = 1700000000 + qint64(random->bounded(10000000));
                    d.showSN = d.sn;
                    orm::table_sql::insert(session, orm::TbDeviceTable::info(), d.values());
                }
            });
            return ids;
        };
        account.userName = "admin";
        account.groupIds = orm::joinGroupIds(await(client->connection()->run(fill)));
    }
    ~Store() { AppPaths::setProgramDir({}); }
};

// The time until the list is in the caller's hands, the release of the previous list included:
// the device list keeps its rows until the next load replaces them, so each load ends with the
// list before it going.
void BM_DeviceListOfAnAccount(benchmark::State &state)
{
    Store store(int(state.range(0)), int(state.range(1)));
    std::optional<device_rows::DeviceList> list;
    for (auto _ : state) {
        list = await(device_rows::load(store.client, store.account)); // the previous list goes here
        benchmark::DoNotOptimize(list->groups.size());
    }
    state.counters["devices"] = double(list ? list->devices.size() : 0);
}
// Args are groups, then devices. Real time decides the iteration count, since the waiting thread
// may sleep in the event loop; the CPU figure covers the whole process, so work on other threads
// counts too.
BENCHMARK(BM_DeviceListOfAnAccount)->Args({50, 10000})->Args({50, 1000})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->MinTime(2.0);

// Times the device query without the group query or the sorting into groups, for comparison with
// the full list. Each result is released within its own iteration.
void BM_DevicesOnly(benchmark::State &state)
{
    Store store(50, int(state.range(0)));
    orm::TbDeviceWhereInput where;
    where.groupId = orm::intIn(store.account.groupIdList());
    QList<orm::TbDeviceOrderByWithRelationInput> newestFirst(1);
    newestFirst[0].updateTime = orm::SortOrder::desc;
    for (auto _ : state)
        benchmark::DoNotOptimize(await(store.client->tbDevice().findMany(where, newestFirst)).size());
}
BENCHMARK(BM_DevicesOnly)->Arg(10000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->MinTime(2.0);

void BM_GroupsOnly(benchmark::State &state)
{
    // Zero devices skips the device loop, leaving just the 50 groups to read.
    Store store(50, 0);
    orm::TbGroupWhereInput where;
    where.id = orm::intIn(store.account.groupIdList());
    for (auto _ : state)
        benchmark::DoNotOptimize(await(store.client->tbGroup().findMany(where)).size());
}
BENCHMARK(BM_GroupsOnly)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime()->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows from argv, so anything left besides the program
    // name ends the run with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
