/*
 * Supplies the MySQL and MariaDB wording of the migration and passes it to the shared code in
 * orm_migrate. build() fills one MigrationSql, sql() keeps it for the life of the process, and the
 * task functions hand it on with the caller's client; no statement is run here. The texts form
 * pairs: a lookup in information_schema tells whether the statement that creates the table, column
 * or index still has to run. Names looked up must therefore match the names created.
 */
#include "orm/orm_migrate_mysql.h"

namespace orm_migrate_mysql {
namespace {

// Starts with a blank because it is appended directly after the closing ")" of a table. The
// collation ignores case and also governs the unique keys: "Lab" and "lab" count as the same
// userName or group name.
const QString kCharset = QStringLiteral(" DEFAULT CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci");

// columnSql is the whole definition and must repeat the column called name. The check searches for
// name while the ALTER adds what columnSql says; if they differed, the check would miss the added
// column and a second run would fail on a duplicate.
orm_migrate::ColumnStep column(const QString &name, const QString &columnSql)
{
    return {name,
            QStringLiteral("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                           "AND TABLE_NAME = 'tb_device' AND COLUMN_NAME = ?"),
            QStringLiteral("ALTER TABLE tb_device ADD COLUMN ") + columnSql};
}

orm_migrate::MigrationSql build()
{
    orm_migrate::MigrationSql s;
    s.createMigrate = QStringLiteral("CREATE TABLE IF NOT EXISTS `Migrate` (\n"
                                     "    `id` INTEGER NOT NULL AUTO_INCREMENT,\n"
                                     "    `version` INTEGER NOT NULL DEFAULT 0,\n"
                                     "    PRIMARY KEY (`id`)\n"
                                     ")") + kCharset;
    // The unique key is part of the table definition, so it stays with the table through a rename
    // and createUserIndex can remain empty. At 4 bytes a character, 191 characters take 764 bytes,
    // which fits the 767-byte key limit of InnoDB's older row formats; 192 would take 768.
    s.createUser = [](const QString &table) {
        return QStringLiteral("CREATE TABLE `%1` (\n"
                              "    `id` INTEGER NOT NULL AUTO_INCREMENT,\n"
                              "    `userName` VARCHAR(191) NOT NULL,\n"
                              "    `password` VARCHAR(191) NOT NULL,\n"
                              "    `model` VARCHAR(191) NOT NULL,\n"
                              "    `type` INTEGER NOT NULL,\n"
                              "    `add_del_flag` INTEGER NOT NULL,\n"
                              "    `edit_flag` INTEGER NOT NULL,\n"
                              "    `group_ids` VARCHAR(191) NOT NULL,\n"
                              "    UNIQUE INDEX `User_userName_key`(`userName`),\n"
                              "    PRIMARY KEY (`id`)\n"
                              ")")
                   .arg(table) + kCharset;
    };
    s.createGroup = [](const QString &table) {
        return QStringLiteral("CREATE TABLE `%1` (\n"
                              "    `id` INTEGER NOT NULL AUTO_INCREMENT,\n"
                              "    `name` VARCHAR(191) NOT NULL,\n"
                              "    `type` INTEGER NOT NULL,\n"
                              "    `ip_start` VARCHAR(191) NULL,\n"
                              "    `ip_end` VARCHAR(191) NULL,\n"
                              "    PRIMARY KEY (`id`)\n"
                              ")")
                   .arg(table) + kCharset;
    };
    // DATABASE() limits the lookup to the connection's own schema; without it a table of the same
    // name in another database on the server would count. TABLES lists views too, so a view of
    // that name also counts as existing.
    s.tableExists = QStringLiteral(
        "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ?");
    // In a LIKE pattern "_" stands for any one character and "%" for any run of them, so an
    // underscore meant literally has to be escaped.
    s.leftScratchTables = QStringLiteral(
        "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME LIKE ?");
    // STATISTICS holds one row for each column of an index, so an index over two columns gives two
    // rows; one row is enough to say that it exists.
    s.indexExists = QStringLiteral("SELECT INDEX_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() "
                                   "AND TABLE_NAME = ? AND INDEX_NAME = ?");
    // Fails when two groups share a name or when the key is there already, so the names must be
    // made distinct and indexExists asked first.
    s.createGroupNameKey = QStringLiteral("CREATE UNIQUE INDEX `tb_group_name_key` ON `tb_group`(`name`)");
    // MySQL commits a CREATE TABLE at once, so this step may have run before its version was
    // recorded; "IF NOT EXISTS" lets it run again.
    s.versionZeroStep = QStringLiteral("CREATE TABLE IF NOT EXISTS `tb_device` (\n"
                                       "    `id` INTEGER NOT NULL AUTO_INCREMENT,\n"
                                       "    `group_id` INTEGER NOT NULL,\n"
                                       "    `name` VARCHAR(191) NOT NULL,\n"
                                       "    `status` INTEGER NULL,\n"
                                       "    `model` VARCHAR(191) NOT NULL,\n"
                                       "    `interface` INTEGER NOT NULL,\n"
                                       "    `sn` VARCHAR(191) NULL,\n"
                                       "    `version` VARCHAR(191) NULL,\n"
                                       "    `serial_number` VARCHAR(191) NULL,\n"
                                       "    `baud_rate` INTEGER NULL,\n"
                                       "    `parity_check` VARCHAR(191) NULL,\n"
                                       "    `stop_bit` VARCHAR(191) NULL,\n"
                                       "    `ip` VARCHAR(191) NULL,\n"
                                       "    `port` VARCHAR(191) NULL,\n"
                                       "    `lpt` VARCHAR(191) NULL,\n"
                                       "    `update_time` INTEGER NULL,\n"
                                       "    `ShowSN` TEXT NULL,\n"
                                       "    `ShowModel` TEXT NULL,\n"
                                       "    PRIMARY KEY (`id`)\n"
                                       ")") + kCharset + QStringLiteral(";\n");
    // A tb_device made by versionZeroStep already has these three columns, so their checks find
    // them; the ALTERs are for tables created with fewer.
    s.updateTime = column(QStringLiteral("update_time"), QStringLiteral("`update_time` INTEGER NULL"));
    s.showSN = column(QStringLiteral("ShowSN"), QStringLiteral("ShowSN TEXT NULL"));
    s.showModel = column(QStringLiteral("ShowModel"), QStringLiteral("ShowModel TEXT NULL"));
    return s;
}

} // namespace

// Built on the first call, and concurrent first calls wait for it. build() reads kCharset, so
// static initialisers in other source files must not call this: kCharset may not be constructed
// yet.
const orm_migrate::MigrationSql &sql()
{
    static const orm_migrate::MigrationSql s = build();
    return s;
}

// A QCoro task starts running when it is created, so the migration begins with this call and not
// at the co_await. A failure is raised where the task is awaited.
QCoro::Task<void> ormDatabaseMigrateMysql(std::shared_ptr<orm::AppPrismaClient> client)
{
    return orm_migrate::migrate(std::move(client), sql());
}

QCoro::Task<void> ensureUserWithDefaultsMysql(std::shared_ptr<orm::AppPrismaClient> client)
{
    return orm_migrate::ensureUserWithDefaults(std::move(client), sql());
}

QCoro::Task<void> ensureTbGroupWithDefaultsMysql(std::shared_ptr<orm::AppPrismaClient> client)
{
    return orm_migrate::ensureTbGroupWithDefaults(std::move(client), sql());
}

} // namespace orm_migrate_mysql
