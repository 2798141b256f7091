#include "orm/orm_migrate_sqlite.h"

namespace orm_migrate_sqlite {
namespace {

// Here type is only what follows the column name: "ShowSN" and "TEXT NULL" give ALTER TABLE
// tb_device ADD COLUMN "ShowSN" TEXT NULL. The column must stay nullable or get a default, because
// SQLite refuses to add a NOT NULL column without one. If tb_device is missing, the check returns
// no row and the ALTER fails.
orm_migrate::ColumnStep column(const QString &name, const QString &type)
{
    return {name, QStringLiteral("SELECT name FROM pragma_table_info('tb_device') WHERE name = ?"),
            QStringLiteral("ALTER TABLE tb_device ADD COLUMN \"%1\" %2").arg(name, type)};
}

orm_migrate::MigrationSql build()
{
    orm_migrate::MigrationSql s;
    // Can run at every migration, since an existing table is left alone. A row inserted without a
    // version starts at 0, the state before tb_device is created.
    s.createMigrate = QStringLiteral("CREATE TABLE IF NOT EXISTS \"Migrate\" (\n"
                                     "    \"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,\n"
                                     "    \"version\" INTEGER NOT NULL DEFAULT 0\n"
                                     ")");
    // Has no IF NOT EXISTS, so it fails on an existing table; tableExists has to be asked first.
    s.createUser = [](const QString &table) {
        return QStringLiteral("CREATE TABLE \"%1\" (\n"
                              "    \"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,\n"
                              "    \"userName\" TEXT NOT NULL,\n"
                              "    \"password\" TEXT NOT NULL,\n"
                              "    \"model\" TEXT NOT NULL,\n"
                              "    \"type\" INTEGER NOT NULL,\n"
                              "    \"add_del_flag\" INTEGER NOT NULL,\n"
                              "    \"edit_flag\" INTEGER NOT NULL,\n"
                              "    \"group_ids\" TEXT NOT NULL\n"
                              ")")
            .arg(table);
    };
    // Names "User" directly, unlike createUser, which takes the name as an argument. It can run
    // only once the table exists under that final name.
    s.createUserIndex = QStringLiteral("CREATE UNIQUE INDEX \"User_userName_key\" ON \"User\"(\"userName\")");
    // AUTOINCREMENT keeps the id of a deleted group from being given out again. That matters
    // because tb_device.group_id and User.group_ids hold these ids without a foreign key, and a
    // leftover reference would otherwise point to a new, unrelated group.
    s.createGroup = [](const QString &table) {
        return QStringLiteral("CREATE TABLE \"%1\" (\n"
                              "    \"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,\n"
                              "    \"name\" TEXT NOT NULL,\n"
                              "    \"type\" INTEGER NOT NULL,\n"
                              "    \"ip_start\" TEXT,\n"
                              "    \"ip_end\" TEXT\n"
                              ")")
            .arg(table);
    };
    // The comparison is case-sensitive, so the name must be bound exactly as it was spelled when
    // the table was created.
    s.tableExists = QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?");
    s.indexExists = QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND name = ?");
    // Fails while two rows share a name. SQLite compares the names byte by byte here, so "Lab" and
    // "lab" may both exist.
    s.createGroupNameKey = QStringLiteral("CREATE UNIQUE INDEX \"tb_group_name_key\" ON \"tb_group\"(\"name\")");
    // A tb_device that exists already (a store whose version row was lost) is taken as it is;
    // the later steps add the columns it lacks.
    s.versionZeroStep = QStringLiteral("-- CreateTable\n"
                                       "CREATE TABLE IF NOT EXISTS \"tb_device\" (\n"
                                       "    \"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,\n"
                                       "    \"group_id\" INTEGER NOT NULL,\n"
                                       "    \"name\" TEXT NOT NULL,\n"
                                       "    \"status\" INTEGER,\n"
                                       "    \"model\" TEXT NOT NULL,\n"
                                       "    \"interface\" INTEGER NOT NULL,\n"
                                       "    \"sn\" TEXT,\n"
                                       "    \"version\" TEXT,\n"
                                       "    \"serial_number\" TEXT,\n"
                                       "    \"baud_rate\" INTEGER,\n"
                                       "    \"parity_check\" TEXT,\n"
                                       "    \"stop_bit\" TEXT,\n"
                                       "    \"ip\" TEXT,\n"
                                       "    \"port\" TEXT,\n"
                                       "    \"lpt\" TEXT,\n"
                                       "    \"update_time\" INTEGER NULL,\n"
                                       "    \"ShowSN\" TEXT NULL,\n"
                                       "    \"ShowModel\" TEXT NULL\n"
                                       ");\n");
    s.updateTime = column(QStringLiteral("update_time"), QStringLiteral("INTEGER NULL"));
    s.showSN = column(QStringLiteral("ShowSN"), QStringLiteral("TEXT NULL"));
    s.showModel = column(QStringLiteral("ShowModel"), QStringLiteral("TEXT NULL"));
    return s;
}

} // namespace

// The reference stays valid until the process ends. The functions below pass it to by-value
// parameters, so each task works on its own copy.
const orm_migrate::MigrationSql &sql()
{
    static const orm_migrate::MigrationSql s = build();
    return s;
}

// Only forwards, so it is not a coroutine itself: the caller awaits the very task that migrate()
// returns, and that task holds the client.
QCoro::Task<void> ormDatabaseMigrateSqlite(std::shared_ptr<orm::AppPrismaClient> client)
{
    return orm_migrate::migrate(std::move(client), sql());
}

QCoro::Task<void> ensureUserWithDefaultsSqlite(std::shared_ptr<orm::AppPrismaClient> client)
{
    return orm_migrate::ensureUserWithDefaults(std::move(client), sql());
}

// The task carries no result, so a caller that depends on tb_group has to query for it afterwards.
QCoro::Task<void> ensureTbGroupWithDefaultsSqlite(std::shared_ptr<orm::AppPrismaClient> client)
{
    return orm_migrate::ensureTbGroupWithDefaults(std::move(client), sql());
}

} // namespace orm_migrate_sqlite
