/*
 * Opens, creates and seeds the operation-log SQLite file and runs its queries on a worker thread.
 * AppDatabase pairs one session with one worker; the data-access objects pack their SQL into jobs
 * that AppDatabase::run() hands to that worker while the caller awaits the result. GlobalDB holds
 * the shared AppDatabase and lets callers that arrive together wait for the same open. Its
 * generation counter tells a resumed caller whether the open it waited for is still the current
 * one.
 */
#include "databases/app_database.h"

#include <QCoreApplication>

#include "core/tool/app_paths.h"
#include "core/tool/json_input.h"
#include "core/tool/error_hooks.h"
#include "core/tool/log_utils.h"
#include "orm/table_sql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <atomic>

namespace {

using orm::Json;
using orm::SqlSession;

// Gives each AppDatabase a session and worker name of its own: ostrand-oplog-1, then
// ostrand-oplog-2 and so on.
std::atomic<int> g_number{0};

QString column(const char *name, const char *type) { return QStringLiteral("`%1` %2").arg(QLatin1String(name), QLatin1String(type)); }

QString table(const char *name, const QStringList &columns)
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS `%1` (%2)").arg(QLatin1String(name), columns.join(QStringLiteral(", ")));
}

// The column names must match those in the entities' values(), which name the columns of the
// inserts. A change made here reaches new files only: a file whose user_version is already 1 does
// not run these statements again.
QStringList buildCreateStatements()
{
    const char *key = "INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL";
    const char *text = "TEXT NOT NULL";
    const char *number = "INTEGER NOT NULL";
    QStringList printer{column("id", key), column("group_id", number)};
    for (const char *name : {"name", "model", "sn", "mileage", "status", "mac", "ip", "mask", "gateway", "vid", "pid"})
        printer.append(column(name, text));
    printer << column("port", number) << column("remark", text) << column("fw", text) << column("create_time", number)
            << column("update_time", number);
    return {
        table("tb_fun", {column("id", key), column("instructions_type", text), column("fun_name", text),
                         column("fun_code", text), column("fun_sign", "TEXT"), column("type", text), column("mess", "TEXT"),
                         column("create_time", "INTEGER"), column("update_time", "INTEGER")}),
        table("tb_menu", {column("id", key), column("name", text), column("pid", text), column("create_time", number),
                          column("update_time", number)}),
        table("tb_menu_fun", {column("id", key), column("fun_id", number), column("menu_id", text), column("model", text),
                              column("create_time", number), column("update_time", number)}),
        table("tb_model", {column("model", text), column("id", key), column("instructions_type", text),
                           column("create_time", number), column("update_time", number)}),
        table("tb_printer", printer),
        table("tb_printer_menu", {column("id", key), column("model", text), column("menu_id", text),
                                  column("menu_name", text), column("create_time", number), column("update_time", number)}),
        table("tb_test", {column("user_name", text), column("password", text), column("authority", text),
                          QStringLiteral("PRIMARY KEY (`user_name`)")}),
        table("tb_group", {column("id", "INTEGER PRIMARY KEY AUTOINCREMENT"), column("name", text), column("type", number),
                           column("ip_start", "TEXT"), column("ip_end", "TEXT")}),
        table("tb_device", {column("id", "INTEGER PRIMARY KEY AUTOINCREMENT"), column("group_id", number),
                            column("name", text), column("status", "INTEGER"), column("model", text),
                            column("interface", number), column("sn", "TEXT"), column("version", "TEXT"),
                            column("serial_number", "TEXT"), column("baud_rate", "INTEGER"), column("parity_check", "TEXT"),
                            column("stop_bit", "TEXT"), column("ip", "TEXT"), column("port", "TEXT")}),
        table("tb_user", {column("id", "INTEGER PRIMARY KEY AUTOINCREMENT"), column("group_id", "INTEGER"),
                          column("name", text), column("type", number), column("password", "TEXT"),
                          column("add_del_flag", number), column("edit_flag", number)}),
        table("tb_logs", {column("id", "INTEGER PRIMARY KEY AUTOINCREMENT"), column("user", text), column("content", text),
                          column("created_at", "INTEGER")}),
    };
}

void insertRow(SqlSession &session, const QString &tableName, const orm::ColumnValues &values)
{
    orm::table_sql::insert(session, orm::TableInfo{tableName, {}}, values);
}

// Fills one reference table from its seed file; false when the file cannot be used (the seeding
// stops there). A row that cannot be read or inserted is reported and skipped.
template <class Entity>
bool seedTable(SqlSession &session, const QString &assetsDir, const QString &tableName, QStringList &problems)
{
    const QString path = QDir(assetsDir).filePath(tableName + QStringLiteral(".json"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problems.append(QStringLiteral("seed file %1 cannot be read").arg(path));
        return false;
    }
    Json records;
    // A missing RECORDS key and a value that is not a list both end in the catch block as one
    // problem text, and the false result stops the tables that follow.
    try {
        const QByteArray text = file.readAll();
        records = json_input::parse(text.constData(), std::size_t(text.size())).at("RECORDS");
        if (!records.is_array())
            throw std::runtime_error("\"RECORDS\" is not a list");
    } catch (const std::exception &e) {
        problems.append(QStringLiteral("seed file %1 is not usable: %2").arg(path, QString::fromUtf8(e.what())));
        return false;
    }
    // The rows of one file share a transaction. A failing row is caught inside the loop, before
    // its exception can leave the transaction body, so the rows around it are kept.
    session.transaction([&] {
        int index = 0;
        for (const Json &row : records) {
            try {
                insertRow(session, tableName, Entity::fromSeed(row).values());
            } catch (const std::exception &e) {
                problems.append(QStringLiteral("%1 seed row %2 lost: %3").arg(tableName).arg(index).arg(QString::fromUtf8(e.what())));
            }
            // Advanced for lost rows too, so the reported number is the zero-based position in
            // RECORDS: a bad third row is reported as row 2.
            ++index;
        }
    });
    return true;
}

QStringList seedAll(SqlSession &session, const QString &assetsDir)
{
    QStringList problems;
    // The && chain fixes the order and stops at the first unusable file. If tb_model.json cannot
    // be opened, the rows of tb_fun and tb_printer stay, and the last three tables are not
    // attempted.
    seedTable<FunEntity>(session, assetsDir, "tb_fun", problems) &&
        seedTable<PrinterEntity>(session, assetsDir, "tb_printer", problems) &&
        seedTable<ModelEntity>(session, assetsDir, "tb_model", problems) &&
        seedTable<MenuFunEntity>(session, assetsDir, "tb_menu_fun", problems) &&
        seedTable<MenuEntity>(session, assetsDir, "tb_menu", problems) &&
        seedTable<PrinterMenuEntity>(session, assetsDir, "tb_printer_menu", problems);
    return problems;
}

AppDatabase::OpenReport openOnWorker(SqlSession &session, const QString &file, const QString &assetsDir)
{
    AppDatabase::OpenReport report;
    // Has to be read before session.open(), because SQLite creates a missing file on opening and
    // the file would then seem to have been there before.
    report.existed = QFileInfo::exists(file);
    LogUtils::d(QStringLiteral("isExist: ") + (report.existed ? QStringLiteral("true") : QStringLiteral("false")));
    // SQLite creates a missing file but not its folder. mkpath() also succeeds when the folder is
    // already there.
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        throw orm::StoreError(QStringLiteral("The folder of %1 cannot be created").arg(file));
    session.open();
    // SQLite keeps this setting per connection, not in the file, so it is needed after each open.
    session.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    const auto rows = session.queryRows(QStringLiteral("PRAGMA user_version"));
    const qint64 version = rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("user_version")).toLongLong();
    if (version < 1) {
        // A new file reports user_version 0 and comes through here. The version is raised in the
        // same transaction as the tables, so a file does not claim version 1 without having them.
        session.transaction([&] {
            for (const QString &statement : AppDatabase::createStatements())
                session.exec(statement);
            session.exec(QStringLiteral("PRAGMA user_version = 1"));
        });
        LogUtils::d(QStringLiteral("数据库版本: 1"));
    }
    // Only a file that was absent is seeded, so opening it again does not insert the reference
    // rows a second time.
    if (!report.existed)
        report.seedProblems = seedAll(session, assetsDir);
    return report;
}

} // namespace

// ---- data-access objects

QCoro::Task<void> LogsDao::insertItem(LogsEntity item)
{
    // The item is captured by copy, because the job runs later and on another thread.
    auto job = [item](SqlSession &session) {
        QStringList columns, marks;
        QVariantList values;
        // The three lists grow in step, so each question mark meets its own value. For an entry
        // without an id they hold user, content and created_at, with three marks.
        for (const orm::ColumnValue &v : item.values()) {
            columns.append(session.quote(v.column));
            marks.append(QStringLiteral("?"));
            values.append(v.value);
        }
        session.exec(QStringLiteral("INSERT OR REPLACE INTO tb_logs (%1) VALUES (%2)")
                         .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                     values);
    };
    auto task = _database.run(std::move(job));
    co_await std::move(task);
}

QCoro::Task<QList<LogsEntity>> LogsDao::findAll()
{
    // Rows become entities on the worker, so the caller receives plain values and does not touch
    // the session.
    auto job = [](SqlSession &session) {
        QList<LogsEntity> out;
        for (const QVariantMap &row : session.queryRows(QStringLiteral("SELECT * FROM tb_logs"))) {
            LogsEntity e;
            e.id = row.value(QStringLiteral("id")).toLongLong();
            e.user = row.value(QStringLiteral("user")).toString();
            e.content = row.value(QStringLiteral("content")).toString();
            // A NULL leaves createdAt unset instead of turning it into 0, so an entry without a
            // time differs from one stamped 0.
            const QVariant created = row.value(QStringLiteral("created_at"));
            if (!created.isNull())
                e.createdAt = created.toLongLong();
            out.append(e);
        }
        return out;
    };
    auto task = _database.run(std::move(job));
    co_return co_await std::move(task);
}

template <class Entity> QCoro::Task<void> SeedDao<Entity>::insertItem(Entity item)
{
    // values() is evaluated here, on the calling thread. The job owns the values and the table
    // name and does not refer back to this object.
    auto job = [values = item.values(), tableName = _table](SqlSession &session) { insertRow(session, tableName, values); };
    auto task = _database.run(std::move(job));
    co_await std::move(task);
}

// The body of insertItem() is visible in this file only, so an entity newly used with SeedDao
// needs a line here, or calls from other files fail to link.
template class SeedDao<FunEntity>;
template class SeedDao<MenuEntity>;
template class SeedDao<MenuFunEntity>;
template class SeedDao<ModelEntity>;
template class SeedDao<PrinterEntity>;
template class SeedDao<PrinterMenuEntity>;

// ---- AppDatabase

AppDatabase::AppDatabase(QString file) : _file(std::move(file))
{
    orm::ConnectionSettings settings;
    settings.provider = orm::PrismaProvider::sqlite;
    settings.sqliteFile = _file;
    const QString name = QStringLiteral("ostrand-oplog-%1").arg(++g_number);
    _session = std::make_shared<SqlSession>(settings, name);
    auto session = _session;
    // The callback holds its own share of the session, so close() has a live object to work on
    // even if it runs after this AppDatabase is gone.
    _worker = std::make_unique<orm::DbWorker>(name, [session]() mutable { session->close(); });
}

// Members are destroyed in reverse order of declaration: the data-access objects first, then the
// worker, then this object's share of the session.
AppDatabase::~AppDatabase() = default;

const QStringList &AppDatabase::createStatements()
{
    // Built on first use. The call comes from a worker thread, and C++ lets just one thread run
    // the initialisation of a local static while others wait.
    static const QStringList statements = buildCreateStatements();
    return statements;
}

QFuture<AppDatabase::OpenReport> AppDatabase::open(const QString &assetsDir)
{
    auto session = _session;
    // The job carries a shared session and copies of both paths, so it does not depend on this
    // object while it runs.
    return _worker->submit([session, file = _file, assetsDir] { return openOnWorker(*session, file, assetsDir); });
}

QCoro::Task<void> AppDatabase::close()
{
    // Closing is a worker job like the queries, since a Qt SQL connection is to be used from the
    // thread that created it.
    auto job = [](SqlSession &session) { session.close(); };
    auto task = run(std::move(job));
    co_await std::move(task);
}

namespace {
// Fills the slot on the first call; later calls ignore their arguments. There is no lock, so the
// accessors below belong on one thread.
template <class Dao, class... Args> Dao &made(std::unique_ptr<Dao> &slot, Args &&...args)
{
    if (!slot)
        slot = std::make_unique<Dao>(std::forward<Args>(args)...);
    return *slot;
}
} // namespace

// The objects keep a reference to this AppDatabase and must not be used once it is destroyed.
LogsDao &AppDatabase::logsDao() { return made(_logsDao, *this); }
FunDao &AppDatabase::funDao() { return made(_funDao, *this, QStringLiteral("tb_fun")); }
MenuDao &AppDatabase::menuDao() { return made(_menuDao, *this, QStringLiteral("tb_menu")); }
MenuFunDao &AppDatabase::menuFunDao() { return made(_menuFunDao, *this, QStringLiteral("tb_menu_fun")); }
ModelDao &AppDatabase::modelDao() { return made(_modelDao, *this, QStringLiteral("tb_model")); }
PrinterDao &AppDatabase::printerDao() { return made(_printerDao, *this, QStringLiteral("tb_printer")); }
PrinterMenuDao &AppDatabase::printerMenuDao() { return made(_printerMenuDao, *this, QStringLiteral("tb_printer_menu")); }

// ---- GlobalDB

GlobalDB &GlobalDB::instance()
{
    static GlobalDB db;
    // The operation log goes when the application object ends, while Qt's database support is
    // still there: its thread closes the file before the program's last static destructors.
    static const bool registered = (qAddPostRoutine([] {
                                        // The lambda reaches db without a capture because db is
                                        // static. It must stay free of captures, as
                                        // qAddPostRoutine() takes a plain function pointer.
                                        db._opening.reset();
                                        db._db.reset();
                                        db._ready = false;
                                        orm::DbWorker::waitForThreads(std::chrono::seconds(2));
                                    }),
                                    true);
    (void)registered;
    return db;
}

QString GlobalDB::databaseFile() { return AppPaths::inProgramDir(QStringLiteral("databases/app.db")); }

// The first caller starts the open and stores its future in _opening; callers that come before it
// ends find the future there and await the same result. After a failure the members are emptied,
// which lets a later call start afresh.
QCoro::Task<AppDatabase *> GlobalDB::database()
{
    LogUtils::d(QStringLiteral("---------------"));
    // A close while the open runs takes that open away: the caller then opens the file again
    // rather than coming back with no database.
    for (;;) {
        if (_ready && _db)
            co_return _db.get();
        if (!_opening) {
            _db = std::make_unique<AppDatabase>(databaseFile());
            _opening = _db->open(AppPaths::assetsDir());
            ++_generation;
        }
        // The generation and the future are copied before the wait, because close() or another
        // caller may change the members while this one is suspended.
        const int generation = _generation;
        QFuture<AppDatabase::OpenReport> awaited = *_opening;
        // The exception is held until the state check below is done, since the clean-up depends on
        // whether this open is still the current one.
        std::exception_ptr failure;
        AppDatabase::OpenReport report;
        try {
            report = co_await std::move(awaited);
        } catch (...) {
            failure = std::current_exception();
        }
        // Suppose a caller waits on generation 1, close() empties the members and another caller
        // starts generation 2. The first caller then compares 2 with 1, leaves the newer open
        // alone and goes round the loop to wait for it.
        const bool stillCurrent = _opening && _generation == generation && _db;
        if (failure) {
            // Forget the failed open (once), so that the next call tries again.
            if (stillCurrent) {
                _opening.reset();
                _db.reset();
            }
            // Raised even when the open has been superseded; only a superseded success goes round
            // again.
            std::rethrow_exception(failure);
        }
        if (!stillCurrent)
            continue;
        // Several callers may resume after the same open, and this flag lets just the first of
        // them report the seeding problems.
        if (!_ready) {
            _ready = true;
            for (const QString &problem : report.seedProblems)
                error_hooks::reportAsyncError(problem);
            LogUtils::d(QStringLiteral("数据库初始化成功"));
        }
        co_return _db.get();
    }
}

QCoro::Task<void> GlobalDB::close()
{
    // _opening stays set after a successful open, so this may await a future that has long
    // finished. A failure is dropped here because the callers of database() receive it themselves.
    if (_opening) {
        QFuture<AppDatabase::OpenReport> opening = *_opening;
        try {
            co_await std::move(opening);
        } catch (...) {
        }
    }
    // The members are emptied before the next wait, so a database() call made while the file is
    // closing starts a new AppDatabase instead of returning the old one. The local pointer keeps
    // the old one alive until its close has ended.
    std::unique_ptr<AppDatabase> db = std::move(_db);
    _opening.reset();
    _ready = false;
    if (db) {
        auto closing = db->close();
        co_await std::move(closing);
    }
}
