#pragma once
// The store tests run against both dialects: a real SQLite file in a temporary program folder,
// and a real MariaDB server (started by scripts/mariadb_test_server, reached through the
// OSTRAND_MYSQL_* variables), where every case works in a fresh database of its own.
//
// Without OSTRAND_MYSQL_HOST the MySQL cases are skipped (with a message); with it set, a server
// that cannot be reached fails them.
#include "orm/app_prisma_client.h"
#include "orm/creat_prisma.h"

#include "support/await_task.h"
#include "support/temp_program_dir.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>

namespace storetest {

enum class Backend { sqlite, mysql };
std::string backendName(const ::testing::TestParamInfo<Backend> &info);

// The server the environment names (empty host: none).
struct MysqlServer {
    QString host;
    int port = 3306;
    QString user;
    QString password;
    QString database;
    static MysqlServer fromEnvironment();
};

// A connection of the test itself (not the store's), for preparing and inspecting databases.
class DirectConnection {
public:
    DirectConnection(Backend backend, const orm::ConnectionSettings &settings);
    ~DirectConnection();
    bool open(QString *error);
    // Runs a statement; fails the test (and answers false) when it fails, unless allowed.
    bool exec(const QString &sql, const QVariantList &values = {}, QString *error = nullptr);
    QList<QVariantMap> rows(const QString &sql, const QVariantList &values = {});
    bool tableExists(const QString &table);
    QStringList columns(const QString &table);

private:
    QSqlDatabase db() const;
    Backend _backend;
    QString _name;
};

class StoreTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override;
    void TearDown() override;

    Backend backend() const { return GetParam(); }
    bool isSqlite() const { return backend() == Backend::sqlite; }

    // The settings of this case's database (SQLite: <program>/ostrandDatabases/orm.db).
    orm::ConnectionSettings settings() const { return _settings; }
    // The login-page choice for the same database.
    creat_prisma::DatabaseConfig config() const;
    // A new client on this case's database (not connected, not migrated).
    std::shared_ptr<orm::AppPrismaClient> client() const;
    // A new client, connected and migrated to the current schema.
    std::shared_ptr<orm::AppPrismaClient> migratedClient() const;
    // A connection of the test on this case's database.
    std::unique_ptr<DirectConnection> direct() const;

    template <class T> T await(QCoro::Task<T> task) { return testsupport::await(std::move(task), std::chrono::seconds(60)); }
    void await(QCoro::Task<void> task) { testsupport::await(std::move(task), std::chrono::seconds(60)); }

    testsupport::TempProgramDir programDir;

private:
    orm::ConnectionSettings _settings;
    QString _mysqlDatabase; // the fresh database of this case, dropped at the end
};

} // namespace storetest

// Instantiates a StoreTest suite for the dialect of this test program (the "store" program runs
// the SQLite cases, the "mysql" program the same cases on MariaDB).
#ifdef OSTRAND_STORE_TEST_MYSQL
#define STORE_INSTANTIATE(Suite) \
    INSTANTIATE_TEST_SUITE_P(Mysql, Suite, ::testing::Values(storetest::Backend::mysql), storetest::backendName)
#else
#define STORE_INSTANTIATE(Suite) \
    INSTANTIATE_TEST_SUITE_P(Sqlite, Suite, ::testing::Values(storetest::Backend::sqlite), storetest::backendName)
#endif
