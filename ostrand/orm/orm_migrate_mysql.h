#pragma once
// The main store's migration for MySQL and MariaDB (see orm_migrate.h for the steps).
#include "orm/orm_migrate.h"

namespace orm_migrate_mysql {

// The SQL of the MySQL dialect.
const orm_migrate::MigrationSql &sql();

// Raises orm::StoreError when a step fails (see orm_migrate::migrate).
QCoro::Task<void> ormDatabaseMigrateMysql(std::shared_ptr<orm::AppPrismaClient> client);
// Never raise.
QCoro::Task<void> ensureUserWithDefaultsMysql(std::shared_ptr<orm::AppPrismaClient> client);
QCoro::Task<void> ensureTbGroupWithDefaultsMysql(std::shared_ptr<orm::AppPrismaClient> client);

} // namespace orm_migrate_mysql
