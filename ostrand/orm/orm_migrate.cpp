/*
 * Brings a database to the current schema. migrate takes a lock, runs migrateSteps and releases
 * the lock whether or not the steps failed. The steps first make sure that the version row, the
 * default accounts and groups and the unique group name key exist, then raise the version one step
 * at a time, each step handing its new version to the next. The ensure steps only report a failure
 * and let the run go on, while a failing version step ends it. The SQL work is done in jobs passed
 * to the client's connection, which hold copies of what they need.
 */
#include "orm/orm_migrate.h"

#include "orm/diagnostics.h"
#include "orm/orm_migrate_tool.h"
#include "orm/password_verifier.h"
#include "orm/store_settings.h"
#include "orm/tables.h"

#include "core/tool/timing.h"

#include <QRandomGenerator>

#include <exception>
#include <vector>

namespace orm_migrate {
namespace {

using orm::ColumnValues;
using orm::PrismaProvider;
using orm::SqlSession;
using orm::StoreError;

QVariant intValue(qint64 v) { return QVariant::fromValue<qlonglong>(v); }

// MySQL only: while alive, an explicit id 0 is stored as 0 (not as the next auto-increment
// value), whatever the server's mode.
class KeepZeroIds {
public:
    // Remembers the session's mode before changing it, so that the destructor can put it back.
    explicit KeepZeroIds(SqlSession &session) : _session(session)
    {
        const auto rows = session.queryRows(QStringLiteral("SELECT @@SESSION.sql_mode AS mode"));
        _saved = rows.isEmpty() ? QString() : rows.first().value(QStringLiteral("mode")).toString();
        // Extends the mode instead of replacing it, so the server's other settings stay in force:
        // STRICT_TRANS_TABLES becomes STRICT_TRANS_TABLES,NO_AUTO_VALUE_ON_ZERO. An empty mode
        // gets no leading comma.
        const QString mode = _saved.isEmpty() ? QStringLiteral("NO_AUTO_VALUE_ON_ZERO")
                                              : _saved + QStringLiteral(",NO_AUTO_VALUE_ON_ZERO");
        session.exec(QStringLiteral("SET SESSION sql_mode = ?"), {mode});
    }
    ~KeepZeroIds()
    {
        // An exception leaving a destructor would end the program, and this one may run while a
        // failed insert is already unwinding. If restoring fails, the session keeps the extended
        // mode.
        try {
            _session.exec(QStringLiteral("SET SESSION sql_mode = ?"), {_saved});
        } catch (...) {
        }
    }

private:
    // Held by reference, so the session must outlive this object.
    SqlSession &_session;
    QString _saved;
};

// Creates the table with its rows unless it exists; answers whether it did.
bool createWithRows(SqlSession &session, const MigrationSql &sql, const QString &table,
                    const std::function<QString(const QString &)> &create, const QString &index,
                    const std::function<std::vector<ColumnValues>()> &rows)
{
    // An existing table is left as it is, even when it is empty or its default rows were changed
    // or deleted.
    if (!session.queryRows(sql.tableExists, {table}).isEmpty())
        return false;
    if (session.provider() == PrismaProvider::sqlite) {
        // Made before the transaction opens, so that working out the password verifiers does not
        // hold it open.
        const std::vector<ColumnValues> values = rows();
        // SQLite can roll back CREATE TABLE too, so table, index and rows belong in one
        // transaction. A table left without its rows would count as existing at the next start and
        // never be filled.
        session.transaction([&] {
            session.exec(create(table));
            // Only this branch runs the index statement; the MySQL branch creates just what create
            // returns.
            if (!index.isEmpty())
                session.exec(index);
            for (const ColumnValues &row : values)
                orm::table_sql::insert(session, orm::TableInfo{table, {}}, row);
        });
        return true;
    }
    // MySQL commits every CREATE at once: fill a scratch table and rename it into place, so
    // that the table appears with its rows or not at all. The scratch name is this seeding's
    // own; what a seeding that was stopped halfway left is dropped first (the migration lock is
    // held, so no other seeding is running).
    const QString prefix = table + QStringLiteral("__seeding");
    for (const QVariantMap &left : session.queryRows(sql.leftScratchTables, {prefix + QStringLiteral("%")})) {
        const QString name = left.first().toString();
        // In a LIKE pattern an underscore stands for any character, so User__seeding% would also
        // match a table named UserABseeding1. The exact prefix check keeps such tables from being
        // dropped.
        if (name.startsWith(prefix))
            session.exec(QStringLiteral("DROP TABLE IF EXISTS ") + session.quote(name));
    }
    const QString scratch = prefix + QStringLiteral("_") + QString::number(QRandomGenerator::global()->generate(), 16);
    const QString dropScratch = QStringLiteral("DROP TABLE IF EXISTS ") + session.quote(scratch);
    const std::vector<ColumnValues> values = rows();
    try {
        session.exec(create(scratch));
        {
            // The inner block ends the guard before the rename, so the session's mode is back as
            // soon as the rows are in.
            KeepZeroIds keep(session);
            for (const ColumnValues &row : values)
                orm::table_sql::insert(session, orm::TableInfo{scratch, {}}, row);
        }
        // The last step, because from here on the table counts as existing. Until then a failure
        // leaves nothing under the real name, and the next start seeds again.
        session.exec(QStringLiteral("RENAME TABLE ") + session.quote(scratch) + QStringLiteral(" TO ") + session.quote(table));
    } catch (...) {
        // A failing cleanup must not replace the error that led here. A scratch table that stays
        // behind is dropped by the next seeding through its prefix.
        try {
            session.exec(dropScratch);
        } catch (...) {
        }
        throw;
    }
    return true;
}

ColumnValues accountRow(qint64 id, const QString &name, const QString &password, qint64 type)
{
    // The clear password goes no further than this call; the row holds the verifier made from it.
    // The group ids include those seeded by ensureTbGroupWithDefaults (1, 3, 4 and 6), so a change
    // there concerns this list too.
    return {{"id", intValue(id)},
            {"userName", name},
            {"password", password_verifier::make(password)},
            {"model", QStringLiteral(" ")},
            {"type", intValue(type)},
            {"add_del_flag", intValue(1)},
            {"edit_flag", intValue(1)},
            {"group_ids", QStringLiteral("1,2,3,4,6")}};
}

ColumnValues groupRow(qint64 id, const QString &name, qint64 type)
{
    return {{"id", intValue(id)}, {"name", name}, {"type", intValue(type)}, {"ip_start", QString("")}, {"ip_end", QString("")}};
}

// Records the new version of the row inside the running transaction.
orm::Migrate recordVersion(SqlSession &session, const orm::Migrate &current, qint64 newVersion)
{
    const auto &table = orm::MigrateTable::info();
    orm::table_sql::update(session, table, current.id,
                           {{QStringLiteral("version"), orm::Assignment::Op::set, intValue(newVersion)}});
    // An UPDATE that matches no row is not an error in SQL, so the row is read back to prove it is
    // still there. Throwing here, inside the caller's transaction, keeps the step from counting as
    // done.
    bool found = false;
    orm::table_sql::select(session, table, {{QStringLiteral("id"), orm::Condition::Op::equals, {intValue(current.id)}}},
                           {}, 1, [&found](const orm::SqlRow &) { found = true; });
    if (!found)
        throw StoreError(QStringLiteral("The schema version row %1 has disappeared").arg(current.id));
    return orm::Migrate{current.id, newVersion};
}

QCoro::Task<orm::Migrate> columnStep(std::shared_ptr<orm::AppPrismaClient> client, orm::Migrate current,
                                     ColumnStep step, qint64 newVersion)
{
    auto job = [current, step, newVersion](SqlSession &session) {
        return session.transaction([&] {
            // The version is recorded only after the column is reported present; otherwise the
            // exception leaves the version row alone and the next start tries the same step again.
            if (!orm_migrate_tool::addColumnIfNotExists(session, step.alter, step.check, step.column))
                throw StoreError(QStringLiteral("Column %1 could not be added; the schema stays at version %2")
                                     .arg(step.column)
                                     .arg(current.version));
            return recordVersion(session, current, newVersion);
        });
    };
    auto task = client->connection()->run(std::move(job));
    co_return co_await std::move(task);
}

// Runs one "ensure" job (answering whether it made something) and writes its outcome on standard
// output; never raises.
template <class Job> QCoro::Task<void> ensureStep(std::shared_ptr<orm::AppPrismaClient> client, Job job, QString made,
                                                  QString failure)
{
    // The await has to be inside the try, since that is where an error of the job surfaces.
    // Nothing is written when the job answers false, so a start that finds everything in place
    // stays quiet.
    try {
        auto task = client->connection()->run(std::move(job));
        const bool created = co_await std::move(task);
        if (created)
            orm::diagnostics::line(made);
    } catch (const std::exception &e) {
        orm::diagnostics::line(failure + QString::fromUtf8(e.what()));
    }
}

} // namespace

QCoro::Task<orm::Migrate> updateVersion(std::shared_ptr<orm::AppPrismaClient> client, orm::Migrate current, QString sql,
                                        qint64 newVersion)
{
    const QStringList statements = orm_migrate_tool::splitSQL(sql);
    auto job = [current, statements, newVersion](SqlSession &session) {
        return session.transaction([&] {
            // A failing statement ends the job before recordVersion, so the version stays and the
            // next run repeats the step from its first statement.
            for (const QString &statement : statements)
                session.exec(statement);
            return recordVersion(session, current, newVersion);
        });
    };
    auto task = client->connection()->run(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<void> ensureUserWithDefaults(std::shared_ptr<orm::AppPrismaClient> client, MigrationSql sql)
{
    // This function is not a coroutine itself, so the passwords are read at the call, before the
    // job is handed over. An error raised here reaches the caller directly and not ensureStep's
    // handler.
    const QString testAdminPassword = store_settings::initialTestAdminPassword();
    const QString adminPassword = store_settings::initialAdminPassword();
    auto job = [sql, testAdminPassword, adminPassword](SqlSession &session) {
        // The rows are made through a callback, so the verifiers are worked out only when the
        // table is missing. testAdmin has id 0, which is why the MySQL branch needs KeepZeroIds.
        return createWithRows(session, sql, QStringLiteral("User"), sql.createUser, sql.createUserIndex, [&] {
            return std::vector<ColumnValues>{
                accountRow(0, QStringLiteral("testAdmin"), testAdminPassword, orm::user_type::testAdmin),
                accountRow(1, QStringLiteral("admin"), adminPassword, orm::user_type::superAdmin)};
        });
    };
    return ensureStep(std::move(client), std::move(job), QStringLiteral("User table created with default accounts"),
                      QStringLiteral("ensure User fail: "));
}

QCoro::Task<void> ensureTbGroupWithDefaults(std::shared_ptr<orm::AppPrismaClient> client, MigrationSql sql)
{
    auto job = [sql](SqlSession &session) {
        return createWithRows(session, sql, QStringLiteral("tb_group"), sql.createGroup, QString(), [] {
            using namespace orm::connection_kind;
            // The ids are fixed, not assigned by the database, because the default accounts refer
            // to groups by id.
            return std::vector<ColumnValues>{groupRow(1, QStringLiteral("defaultGroupName"), usb),
                                             groupRow(3, QStringLiteral("COM"), com),
                                             groupRow(4, QStringLiteral("netGroupName"), ethernet),
                                             groupRow(6, QStringLiteral("broadcastGroup"), broadcast)};
        });
    };
    return ensureStep(std::move(client), std::move(job), QStringLiteral("tb_group created with default groups"),
                      QStringLiteral("ensure tb_group fail: "));
}

namespace {

QCoro::Task<void> migrateSteps(std::shared_ptr<orm::AppPrismaClient> client, MigrationSql sql)
{
    // (Tasks are named before they are awaited, see store_connection.h.)
    auto createMigrate = [create = sql.createMigrate](SqlSession &session) { session.exec(create); };
    auto created = client->connection()->run(std::move(createMigrate));
    co_await std::move(created);

    auto readRow = client->migrate().findFirst();
    std::optional<orm::Migrate> row = co_await std::move(readRow);
    // A new row starts at version 0, so a fresh database goes through the same version steps as an
    // old one.
    if (!row) {
        auto newRow = client->migrate().create();
        row = co_await std::move(newRow);
    }
    orm::Migrate current = *row;
    if (client->provider() == PrismaProvider::sqlite)
        orm::diagnostics::line(QStringLiteral("ormsqlite migrate ") + QString::number(current.version));

    // These three run at every start, whatever the version, and find out for themselves whether
    // there is work. The name key comes after the groups because it needs their table.
    auto users = ensureUserWithDefaults(client, sql);
    co_await std::move(users);
    auto groups = ensureTbGroupWithDefaults(client, sql);
    co_await std::move(groups);
    auto names = ensureGroupNameKey(client, sql);
    co_await std::move(names);

    if (current.version == 0) {
        auto step = updateVersion(client, current, sql.versionZeroStep, 1);
        current = co_await std::move(step);
    }
    const ColumnStep columns[] = {sql.updateTime, sql.showSN, sql.showModel};
    // columns[from - 1] leads from version from to from + 1. A database at version 2 skips the
    // first round, adds showSN and becomes 3, then adds showModel and becomes 4; one already at 4
    // skips all rounds. Since current is replaced after each step, one run can climb several
    // versions. A further column needs both a new entry and a higher loop bound.
    for (qint64 from = 1; from <= 3; ++from) {
        if (current.version != from)
            continue;
        auto step = columnStep(client, current, columns[from - 1], from + 1);
        current = co_await std::move(step);
    }
}

} // namespace

QCoro::Task<void> ensureGroupNameKey(std::shared_ptr<orm::AppPrismaClient> client, MigrationSql sql)
{
    auto job = [sql](SqlSession &session) {
        const QString key = QStringLiteral("tb_group_name_key");
        if (!session.queryRows(sql.indexExists, {QStringLiteral("tb_group"), key}).isEmpty())
            return false;
        // The renames share one transaction, and each check for a taken name sees the renames made
        // before it.
        session.transaction([&] {
            // The names compare as the database compares them (on MySQL without regard to
            // case), as the key will.
            const QString shared =
                QStringLiteral("SELECT a.`id` AS id, a.`name` AS name FROM `tb_group` a WHERE EXISTS "
                               "(SELECT 1 FROM `tb_group` b WHERE b.`name` = a.`name` AND b.`id` < a.`id`) ORDER BY a.`id`");
            const QString taken = QStringLiteral("SELECT `id` FROM `tb_group` WHERE `name` = ?");
            // Lists the groups that have a namesake with a lower id, so the earliest group of each
            // name keeps it.
            for (const QVariantMap &row : session.queryRows(shared)) {
                const qint64 id = row.value(QStringLiteral("id")).toLongLong();
                const QString name = row.value(QStringLiteral("name")).toString();
                // With groups 2 and 5 both named "A", group 5 becomes "A (5)". If that name is
                // taken as well, the suffix is added once more, giving "A (5) (5)", until a free
                // name is found.
                QString renamed = name;
                do
                    renamed += QStringLiteral(" (%1)").arg(id);
                while (!session.queryRows(taken, {renamed}).isEmpty());
                orm::table_sql::update(session, orm::TbGroupTable::info(), id,
                                       {{QStringLiteral("name"), orm::Assignment::Op::set, renamed}});
                // Both names are filled in by a single arg call, so a group name that itself
                // contains %3 is not taken for a placeholder.
                orm::diagnostics::line(QStringLiteral("group %1 shared its name \"%2\" with an earlier group; renamed \"%3\"")
                                           .arg(id)
                                           .arg(name, renamed));
            }
        });
        // Comes after the renames, because a unique key cannot be created while names are shared.
        // If it fails, ensureStep reports it and the next start tries again.
        session.exec(sql.createGroupNameKey);
        return true;
    };
    return ensureStep(std::move(client), std::move(job), QStringLiteral("tb_group name key created"),
                      QStringLiteral("ensure tb_group name key fail: "));
}

QCoro::Task<void> migrate(std::shared_ptr<orm::AppPrismaClient> client, MigrationSql sql)
{
    // Programs that start on one database at the same moment migrate it one after the other.
    const auto wait = timing::scaled(kMigrationLockWait);
    auto lock = [wait](SqlSession &session) { session.lock(kMigrationLock, wait); };
    auto locking = client->connection()->run(std::move(lock));
    // An error while taking the lock leaves here, before any step has run and with nothing to
    // unlock.
    co_await std::move(locking);
    std::exception_ptr failure;
    try {
        auto steps = migrateSteps(client, sql);
        co_await std::move(steps);
    } catch (...) {
        // Kept for later because co_await is not allowed inside a catch handler, and the unlocking
        // below has to be awaited.
        failure = std::current_exception();
    }
    // Runs after success and failure alike. An unlock error is only reported, so it neither hides
    // a failure of the steps nor turns a finished migration into a failed one.
    try {
        auto unlock = [](SqlSession &session) { session.unlock(kMigrationLock); };
        auto unlocking = client->connection()->run(std::move(unlock));
        co_await std::move(unlocking);
    } catch (const std::exception &e) {
        // The lock goes with the connection at the latest.
        orm::diagnostics::line(QStringLiteral("migration unlock fail: ") + QString::fromUtf8(e.what()));
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace orm_migrate
