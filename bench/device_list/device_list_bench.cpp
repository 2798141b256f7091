// The device list page of an account whose first group holds 10,000 devices, against the same
// account with an empty store (its groups without devices), in one run:
//   - login to a responsive window: the page made, its rows loaded and the window drawn;
//   - a tick of one device, with the batch-size announcement it makes and the redraw;
//   - a switch to the big tab and back, each with its redraw;
//   - the memory of the program with each store shown (resident set, after a tick and a tab
//     round trip).
// The page writes its application log into the temporary program folder as it does in use.
#include "support/bench_support.h"

#include "core/request/http_api.h"
#include "core/tool/app_paths.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "devices/device_list/device_list_page.h"
#include "devices/device_list/device_list_state.h"
#include "devices/device_list/device_table.h"
#include "orm/app_prisma_client.h"
#include "orm/current_user.h"
#include "orm/orm_migrate_sqlite.h"
#include "orm/table_sql.h"
#include "orm/tables.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

namespace {

constexpr int fleetSize = 10000;

// Resident memory of the process, in MB.
double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    const QDir source(from);
    for (const QString &name : source.entryList(QDir::Files))
        QFile::copy(source.filePath(name), QDir(to).filePath(name));
    for (const QString &name : source.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        copyTree(source.filePath(name), QDir(to).filePath(name));
}

// A store (SQLite file, migrated and seeded as at a first login) whose first group holds
// `devices` devices, and the account that sees its groups.
struct Fleet {
    std::shared_ptr<orm::AppPrismaClient> client;
    orm::User account;

    Fleet(const QString &file, int devices)
    {
        orm::ConnectionSettings settings;
        settings.provider = orm::PrismaProvider::sqlite;
        settings.sqliteFile = file;
        client = std::make_shared<orm::AppPrismaClient>(settings);
        benchsupport::awaitTask(client->connect());
        benchsupport::awaitTask(orm_migrate_sqlite::ormDatabaseMigrateSqlite(client));
        const QList<orm::TbGroup> groups = benchsupport::awaitTask(client->tbGroup().findMany());
        QList<qint64> ids;
        for (const orm::TbGroup &g : groups)
            ids.append(g.id);
        const qint64 first = ids.first();
        benchsupport::awaitTask(client->connection()->run([devices, first](orm::SqlSession &session) {
            session.transaction([&] {
                for (int i = 0; i < devices; ++i) {
                    orm::TbDeviceCreateInput d;
                    d.groupId = first;
                    d.name = QStringLiteral("Counter %1").arg(i);
                    d.model = QStringLiteral("QL-203");
                    d.interface = 0;
                    d.status = 0;
                    d.sn = QStringLiteral("QL%1").arg(i, 8, 10, QLatin1Char('0'));
                    d.version = QStringLiteral("1.0.%1").arg(i % 7);
                    d.updateTime = 1700000000 + i;
                    orm::table_sql::insert(session, orm::TbDeviceTable::info(), d.values());
                }
            });
            return 0;
        }));
        account.id = 1;
        account.userName = QStringLiteral("admin");
        account.type = orm::user_type::admin;
        account.addDelFlag = 1;
        account.editFlag = 1;
        account.groupIds = orm::joinGroupIds(ids);
    }
    void logIn() const
    {
        orm::DataBaseInfo::setPrisma(client);
        orm::setCurrentUser(account);
    }
};

// The program folder with the assets, the application log in it, and the two stores.
struct Program {
    QTemporaryDir dir;
    std::unique_ptr<Fleet> empty;
    std::unique_ptr<Fleet> full;

    Program()
    {
        AppPaths::setProgramDir(dir.path());
        copyTree(QStringLiteral(OSTRAND_SOURCE_DIR "/assets"), dir.filePath("data/app_assets/assets"));
        Localization::instance().setLocale(QStringLiteral("en-US"));
        LogUtils::init();
        empty = std::make_unique<Fleet>(dir.filePath("empty.db"), 0);
        full = std::make_unique<Fleet>(dir.filePath("full.db"), fleetSize);
        malloc_trim(0);
    }
    static Program &instance()
    {
        static Program program;
        return program;
    }
};

// The settings window with the device list page, as the navigation shows it after a login.
struct Shown {
    std::unique_ptr<QWidget> window;
    DeviceList *page = nullptr;

    explicit Shown(const Fleet &fleet)
    {
        device_list::forgetLogin();
        fleet.logIn();
        window = std::make_unique<QWidget>();
        window->resize(1366, 860);
        page = new DeviceList(window.get());
        page->resize(1366, 860);
        window->show();
        while (page->finishedLoads() == 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        drawn();
    }
    // Everything pending handled and the window drawn: the window answers again.
    void drawn()
    {
        QCoreApplication::processEvents();
        window->repaint();
        QCoreApplication::processEvents();
    }
    void tickFirstRow()
    {
        auto *table = page->table();
        QWidget *viewport = table->view()->viewport();
        const QPointF at(table->tickBoxRect(0).center());
        QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(viewport, &release);
        drawn();
    }
    void showTab(int index)
    {
        page->selectTab(index);
        drawn();
    }
};

const Fleet &fleetOf(const benchmark::State &state)
{
    return state.range(0) == 0 ? *Program::instance().empty : *Program::instance().full;
}

// First, while the heap holds nothing of the other benchmarks: the resident memory with each
// store shown, after a tick and a tab round trip.
void BM_MemoryWithTheListShown(benchmark::State &state)
{
    Program::instance();
    double emptyMb = 0;
    double fullMb = 0;
    for (auto _ : state) {
        {
            Shown shown(*Program::instance().empty);
            shown.showTab(1);
            shown.showTab(0);
            emptyMb = residentMb();
        }
        {
            Shown shown(*Program::instance().full);
            shown.tickFirstRow();
            shown.showTab(1);
            shown.showTab(0);
            fullMb = residentMb();
        }
    }
    state.counters["empty_MB"] = emptyMb;
    state.counters["fleet_MB"] = fullMb;
    state.counters["ratio"] = emptyMb > 0 ? fullMb / emptyMb : 0;
}
BENCHMARK(BM_MemoryWithTheListShown)->Iterations(1)->Unit(benchmark::kMillisecond);

// Login to a responsive window: the page made, loaded and drawn (0: empty store, else 10,000
// devices in the first group).
void BM_LoginToDrawnList(benchmark::State &state)
{
    const Fleet &fleet = fleetOf(state);
    for (auto _ : state) {
        std::optional<Shown> shown;
        shown.emplace(fleet);
        state.PauseTiming();
        shown.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoginToDrawnList)->Arg(0)->Arg(fleetSize)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// One tick of the first device (ticked and unticked in turn), its announcement and the redraw.
void BM_TickOneDevice(benchmark::State &state)
{
    Shown shown(fleetOf(state));
    for (auto _ : state)
        shown.tickFirstRow();
    HttpApi::batchIdsList.clear();
}
BENCHMARK(BM_TickOneDevice)->Arg(0)->Arg(fleetSize)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// A switch to the first tab (10,000 devices, or none) with its redraw; the switch away to the
// second tab is not timed.
void BM_SwitchToTheBigTab(benchmark::State &state)
{
    Shown shown(fleetOf(state));
    for (auto _ : state) {
        state.PauseTiming();
        shown.showTab(1);
        state.ResumeTiming();
        shown.showTab(0);
    }
}
BENCHMARK(BM_SwitchToTheBigTab)->Arg(0)->Arg(fleetSize)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    orm::DataBaseInfo::reset();
    return 0;
}
