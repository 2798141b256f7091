#pragma once
// The operation-log database "app.db": its own SQLite file in the folder "databases" beside the
// program (never the process's working folder), run on a worker thread of its own and awaited
// from the GUI thread.
//
// GlobalDB::instance().database() opens it on the first call (creating the tables of a new file
// and filling the reference tables from the seed files assets/<table>.json) and answers the
// same open database afterwards; calls made while the first open runs wait for that open. A
// database that cannot be opened makes the call raise orm::StoreError (the next call tries
// again). Seed rows that cannot be read or inserted are lost alone and reported to the error
// hook; a seed file that is missing or not JSON ends the seeding there.
//
// The data-access objects raise orm::StoreError.
#include "databases/log_entities.h"
#include "orm/db_worker.h"
#include "orm/sql_session.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class AppDatabase;

class LogsDao {
public:
    explicit LogsDao(AppDatabase &database) : _database(database) {}
    // Inserts one line; a row with the same id is replaced.
    QCoro::Task<void> insertItem(LogsEntity item);
    // Every line, in the order the database returns them (no ordering is asked for).
    QCoro::Task<QList<LogsEntity>> findAll();

private:
    AppDatabase &_database;
};

// The reference tables: inserting only; a conflict fails that insert.
template <class Entity> class SeedDao {
public:
    SeedDao(AppDatabase &database, QString table) : _database(database), _table(std::move(table)) {}
    QCoro::Task<void> insertItem(Entity item);
    const QString &table() const { return _table; }

private:
    AppDatabase &_database;
    QString _table;
};

using FunDao = SeedDao<FunEntity>;
using MenuDao = SeedDao<MenuEntity>;
using MenuFunDao = SeedDao<MenuFunEntity>;
using ModelDao = SeedDao<ModelEntity>;
using PrinterDao = SeedDao<PrinterEntity>;
using PrinterMenuDao = SeedDao<PrinterMenuEntity>;

class AppDatabase {
public:
    explicit AppDatabase(QString file);
    ~AppDatabase();

    const QString &file() const { return _file; }

    // Each made on first use and kept.
    LogsDao &logsDao();
    FunDao &funDao();
    MenuDao &menuDao();
    MenuFunDao &menuFunDao();
    ModelDao &modelDao();
    PrinterDao &printerDao();
    PrinterMenuDao &printerMenuDao();

    // Runs job(session) on the database's worker.
    template <class F> auto run(F job) -> QCoro::Task<std::invoke_result_t<F, orm::SqlSession &>>
    {
        auto session = _session;
        auto onWorker = [session, job = std::move(job)]() mutable { return job(*session); };
        auto task = _worker->run(std::move(onWorker));
        co_return co_await std::move(task);
    }

    // What opening found: whether the file existed, and what the seeding could not do.
    struct OpenReport {
        bool existed = false;
        QStringList seedProblems;
    };
    // Opens the file on the worker (see GlobalDB); assetsDir holds the seed files.
    QFuture<OpenReport> open(const QString &assetsDir);
    // Closes the file; completes when it is closed.
    QCoro::Task<void> close();

    // The eleven tables, in creation order.
    static const QStringList &createStatements();

private:
    QString _file;
    std::shared_ptr<orm::SqlSession> _session;
    std::unique_ptr<orm::DbWorker> _worker;
    std::unique_ptr<LogsDao> _logsDao;
    std::unique_ptr<FunDao> _funDao;
    std::unique_ptr<MenuDao> _menuDao;
    std::unique_ptr<MenuFunDao> _menuFunDao;
    std::unique_ptr<ModelDao> _modelDao;
    std::unique_ptr<PrinterDao> _printerDao;
    std::unique_ptr<PrinterMenuDao> _printerMenuDao;
};

class GlobalDB {
public:
    static GlobalDB &instance();
    // The open database (opened, created and seeded on the first call). Logs "---------------".
    QCoro::Task<AppDatabase *> database();
    // Closes the database; the next database() opens it again (tests, shutdown). A caller whose
    // open was still running when the close came gets the reopened database. Pointers handed
    // out before are not to be used after the close.
    QCoro::Task<void> close();
    // <program>/databases/app.db
    static QString databaseFile();

private:
    GlobalDB() = default;
    std::unique_ptr<AppDatabase> _db;
    std::optional<QFuture<AppDatabase::OpenReport>> _opening;
    int _generation = 0; // counts the opens started
    bool _ready = false;
};
