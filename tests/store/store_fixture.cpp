/*
 * Gives each store test a database of its own and a second way into it. SetUp fills the settings,
 * for SQLite with a file in the temporary program folder, for MySQL with a freshly created
 * database; clients and direct connections are then built from those settings. TearDown lets the
 * clients go first and only then drops the MySQL database.
 */
#include "store_fixture.h"

#include "core/tool/timing.h"
#include "core/tool/toast_service.h"
#include "orm/current_user.h"
#include "orm/orm_migrate_mysql.h"
#include "orm/orm_migrate_sqlite.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>

namespace storetest {
namespace {
std::atomic<int> g_number{0};

// The process id keeps programs that share a server apart, the counter keeps names within one
// program apart. In process 4321 the first call with "direct" gives direct_4321_1, and a following
// call with "t" gives t_4321_2.
QString nextName(const char *prefix)
{
    return QStringLiteral("%1_%2_%3").arg(QLatin1String(prefix)).arg(QCoreApplication::applicationPid()).arg(++g_number);
}
} // namespace

std::string backendName(const ::testing::TestParamInfo<Backend> &info)
{
    return info.param == Backend::sqlite ? "Sqlite" : "Mysql";
}

MysqlServer MysqlServer::fromEnvironment()
{
    MysqlServer s;
    s.host = qEnvironmentVariable("OSTRAND_MYSQL_HOST");
    s.port = qEnvironmentVariableIntValue("OSTRAND_MYSQL_PORT");
    // An unset or non-numeric variable reads as 0, so both end up at the default port.
    if (s.port == 0)
        s.port = 3306;
    s.user = qEnvironmentVariable("OSTRAND_MYSQL_USER");
    s.password = qEnvironmentVariable("OSTRAND_MYSQL_PASSWORD");
    s.database = qEnvironmentVariable("OSTRAND_MYSQL_DATABASE");
    return s;
}

// ---- DirectConnection

DirectConnection::DirectConnection(Backend backend, const orm::ConnectionSettings &settings)
    : _backend(backend), _name(nextName("direct"))
{
    // Only registers the connection; open() connects. The class keeps the name, not the handle,
    // and fetches the handle again through db().
    QSqlDatabase d = QSqlDatabase::addDatabase(backend == Backend::sqlite ? "QSQLITE" : "QMYSQL", _name);
    if (backend == Backend::sqlite) {
        d.setDatabaseName(settings.sqliteFile);
    } else {
        d.setHostName(settings.host);
        d.setPort(settings.port);
        d.setDatabaseName(settings.database);
        d.setUserName(settings.user);
        d.setPassword(settings.password);
    }
}

DirectConnection::~DirectConnection()
{
    {
        // The inner block ends this handle before removeDatabase, which needs every handle and
        // query of that name to be gone.
        QSqlDatabase d = db();
        d.close();
    }
    QSqlDatabase::removeDatabase(_name);
}

// The false keeps Qt from opening the connection here, so that open() is where a failure shows up.
QSqlDatabase DirectConnection::db() const { return QSqlDatabase::database(_name, false); }

bool DirectConnection::open(QString *error)
{
    QSqlDatabase d = db();
    if (d.open())
        return true;
    if (error)
        *error = d.lastError().text();
    return false;
}

bool DirectConnection::exec(const QString &sql, const QVariantList &values, QString *error)
{
    QSqlQuery q(db());
    bool ok = false;
    if (values.isEmpty()) {
        ok = q.exec(sql); // not prepared: some statements (CREATE TRIGGER) cannot be
    } else {
        ok = q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        // A failed prepare is not followed by a run, so the error text below is the one from the
        // prepare.
        ok = ok && q.exec();
    }
    // Passing error is how a caller allows a failure: it gets the text and the test stays green.
    if (!ok) {
        if (error)
            *error = q.lastError().text();
        else
            ADD_FAILURE() << "direct statement failed: " << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    return ok;
}

QList<QVariantMap> DirectConnection::rows(const QString &sql, const QVariantList &values)
{
    QList<QVariantMap> out;
    QSqlQuery q(db());
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    // The empty list answered here looks like a query without rows; the recorded test failure
    // tells them apart.
    if (!q.exec()) {
        ADD_FAILURE() << "direct query failed: " << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return out;
    }
    while (q.next()) {
        QVariantMap row;
        const QSqlRecord r = q.record();
        // Values are keyed by column name, so of two result columns with the same name the later
        // one wins.
        for (int i = 0; i < r.count(); ++i)
            row.insert(r.fieldName(i), q.value(i));
        out.append(row);
    }
    return out;
}

bool DirectConnection::tableExists(const QString &table) { return db().tables().contains(table); }

QStringList DirectConnection::columns(const QString &table)
{
    QStringList out;
    // For a table that does not exist Qt answers an empty record, hence an empty list.
    const QSqlRecord r = db().record(table);
    for (int i = 0; i < r.count(); ++i)
        out.append(r.fieldName(i));
    return out;
}

// ---- StoreTest

void StoreTest::SetUp()
{
    // TearDown sets this back to 1.0; gtest runs it even when SetUp skips or fails.
    timing::setScale(0.01);
    ToastService::clearRecord();
    orm::DataBaseInfo::reset();
    orm::clearCurrentUser();
    if (backend() == Backend::sqlite) {
        // SQLite creates a missing database file but not a missing folder.
        QDir().mkpath(programDir.file("ostrandDatabases"));
        _settings.provider = orm::PrismaProvider::sqlite;
        _settings.sqliteFile = programDir.file("ostrandDatabases/orm.db");
        return;
    }
    const MysqlServer server = MysqlServer::fromEnvironment();
    if (server.host.isEmpty())
        GTEST_SKIP() << "OSTRAND_MYSQL_HOST is not set: the MySQL store cases need a MariaDB server "
                        "(scripts/mariadb_test_server start, then source the settings file it prints)";
    _settings.provider = orm::PrismaProvider::mysql;
    _settings.host = server.host;
    _settings.port = server.port;
    _settings.user = server.user;
    _settings.password = server.password;
    _settings.database = server.database;
    // Connects to the database the environment names, since the fresh one does not exist yet.
    // _settings moves to the fresh one only after it has been created.
    DirectConnection admin(Backend::mysql, _settings);
    QString error;
    ASSERT_TRUE(admin.open(&error)) << "the MariaDB server named by OSTRAND_MYSQL_HOST cannot be reached at "
                                    << server.host.toStdString() << ":" << server.port << ": " << error.toStdString();
    // Set before the CREATE, so TearDown also tries to drop after a failed one; its IF EXISTS
    // allows for that.
    _mysqlDatabase = server.database + QStringLiteral("_") + nextName("t");
    ASSERT_TRUE(admin.exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(_mysqlDatabase)));
    _settings.database = _mysqlDatabase;
}

void StoreTest::TearDown()
{
    // Let the clients of the case go (their connections close on their own threads).
    orm::DataBaseInfo::reset();
    testsupport::pumpEvents(std::chrono::milliseconds(20));
    // Empty for SQLite, for a skipped case and for an unreachable server: nothing was created,
    // nothing to drop.
    if (!_mysqlDatabase.isEmpty()) {
        orm::ConnectionSettings adminSettings = _settings;
        adminSettings.database = MysqlServer::fromEnvironment().database;
        DirectConnection admin(Backend::mysql, adminSettings);
        QString error;
        // Cleaning up is best effort: neither a failed open nor a failed drop fails the case.
        if (admin.open(&error))
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(_mysqlDatabase), {}, &error);
    }
    timing::setScale(1.0);
}

creat_prisma::DatabaseConfig StoreTest::config() const
{
    creat_prisma::DatabaseConfig c;
    c.isSqlite = isSqlite();
    c.host = _settings.host;
    c.port = _settings.port;
    c.database = _settings.database;
    c.user = _settings.user;
    c.password = _settings.password;
    return c;
}

std::shared_ptr<orm::AppPrismaClient> StoreTest::client() const { return std::make_shared<orm::AppPrismaClient>(_settings); }

std::shared_ptr<orm::AppPrismaClient> StoreTest::migratedClient() const
{
    auto c = client();
    testsupport::await(c->connect(), std::chrono::seconds(60));
    if (isSqlite())
        testsupport::await(orm_migrate_sqlite::ormDatabaseMigrateSqlite(c), std::chrono::seconds(60));
    else
        testsupport::await(orm_migrate_mysql::ormDatabaseMigrateMysql(c), std::chrono::seconds(60));
    return c;
}

std::unique_ptr<DirectConnection> StoreTest::direct() const
{
    auto d = std::make_unique<DirectConnection>(backend(), _settings);
    QString error;
    // A failed open marks the test as failed but still answers a connection, so callers can use
    // the pointer without a null check.
    if (!d->open(&error))
        ADD_FAILURE() << "direct connection failed: " << error.toStdString();
    return d;
}

} // namespace storetest
