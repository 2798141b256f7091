#pragma once
// The main store's migration for SQLite (see orm_migrate.h for the steps).
#include "orm/orm_migrate.h"

namespace orm_migrate_sqlite {

// The SQL of the SQLite dialect.
const orm_migrate::MigrationSql &sql();

// Raises orm::StoreError when a step fails (see orm_migrate::migrate).
QCoro::Task<void> ormDatabaseMigrateSqlite(std::shared_ptr<orm::AppPrismaClient> client);
// Never raise.
QCoro::Task<void> ensureUserWithDefaultsSqlite(std::shared_ptr<orm::AppPrismaClient> client);
QCoro::Task<void> ensureTbGroupWithDefaultsSqlite(std::shared_ptr<orm::AppPrismaClient> client);

} // namespace orm_migrate_sqlite
