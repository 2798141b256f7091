#pragma once
// Bringing a main-store database to the current schema (version 4) with its default rows. The
// steps are the same on both dialects; orm_migrate_sqlite and orm_migrate_mysql give their SQL.
//
// Schema versions: 0 Migrate, User and tb_group exist; 1 tb_device exists; 2 with
// tb_device.update_time; 3 with ShowSN; 4 with ShowModel.
//
// Each step and the version it records are committed together: a step that fails leaves the
// version where it was and is tried again at the next migration. A missing account or group
// table is created together with its default rows (one transaction on SQLite; on MySQL the
// table is built under a scratch name and renamed into place), so a seeding that failed leaves
// no table behind and is tried again. A table that exists is never touched, even when empty.
//
// Programs that migrate one database at the same moment take turns: the whole migration runs
// under the database's lock "migrate" (SqlSession::lock), waited for at most
// kMigrationLockWait.
#include "orm/app_prisma_client.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace orm_migrate {

inline const QString kMigrationLock = QStringLiteral("migrate");
inline constexpr std::chrono::milliseconds kMigrationLockWait{std::chrono::seconds(120)};

struct ColumnStep {
    QString column;
    QString check; // binds the column name
    QString alter;
};

// The SQL of one dialect.
struct MigrationSql {
    QString createMigrate;
    std::function<QString(const QString &table)> createUser;
    QString createUserIndex; // a statement of its own (SQLite), or empty
    std::function<QString(const QString &table)> createGroup;
    QString tableExists; // binds the table name
    QString leftScratchTables; // MySQL: binds a LIKE pattern; the names of the tables matching it
    QString indexExists; // binds the table and the index name
    QString createGroupNameKey; // the unique key on tb_group.name
    QString versionZeroStep; // creates tb_device; run through splitSQL
    ColumnStep updateTime, showSN, showModel;
};

// The whole migration; raises orm::StoreError when creating Migrate, reading or creating the
// version row, or a step fails.
QCoro::Task<void> migrate(std::shared_ptr<orm::AppPrismaClient> client, MigrationSql sql);

// Creates User (with its unique index) and its default accounts when the table is missing.
// Never raises; writes the outcome on standard output.
QCoro::Task<void> ensureUserWithDefaults(std::shared_ptr<orm::AppPrismaClient> client, MigrationSql sql);
// Creates tb_group with its default groups when the table is missing. Never raises.
QCoro::Task<void> ensureTbGroupWithDefaults(std::shared_ptr<orm::AppPrismaClient> client, MigrationSql sql);
// Makes group names unique in the store: adds the unique key "tb_group_name_key" when it is
// missing. Groups that share a name (stored before the key existed) keep the first one's name
// (the lowest id) and the others get " (<id>)" after theirs; nothing else of them changes.
// Never raises; writes each renamed group and the outcome on standard output.
QCoro::Task<void> ensureGroupNameKey(std::shared_ptr<orm::AppPrismaClient> client, MigrationSql sql);

// Runs the statements of the SQL text and records the new version, in one transaction.
// Answers the version row as recorded.
QCoro::Task<orm::Migrate> updateVersion(std::shared_ptr<orm::AppPrismaClient> client, orm::Migrate current,
                                        QString sql, qint64 newVersion);

} // namespace orm_migrate
