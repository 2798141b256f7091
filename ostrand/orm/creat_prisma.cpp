#include "orm/creat_prisma.h"

#include "core/tool/error_hooks.h"
#include "core/tool/get_dir_by_provider.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"
#include "core/tool/spawn.h"
#include "core/tool/toast_service.h"
#include "orm/diagnostics.h"
#include "orm/orm_migrate_mysql.h"
#include "orm/orm_migrate_sqlite.h"

#include <QDir>

#include <optional>

namespace creat_prisma {
namespace {

using orm::diagnostics::line;

QCoro::Task<void> disconnectClient(std::shared_ptr<orm::AppPrismaClient> client)
{
    std::optional<QString> failure;
    try {
        auto task = client->disconnect();
        co_await std::move(task);
    } catch (...) {
        failure = error_hooks::describeCurrentException();
    }
    if (failure)
        line(QStringLiteral("Failed to disconnect from the database: ") + *failure);
    else
        line(QStringLiteral("Disconnected from the database"));
}

// Connects the given client (the one current when the routine was called, even if a newer login
// replaces it meanwhile).
QCoro::Task<void> connectClient(std::shared_ptr<orm::AppPrismaClient> client)
{
    std::optional<QString> failure;
    try {
        ToastService::showLoading(translate(QStringLiteral("dbConnecting")));
        auto task = client->connect();
        co_await std::move(task);
    } catch (...) {
        failure = error_hooks::describeCurrentException();
    }
    ToastService::closeLoading();
    if (!failure) {
        line(QStringLiteral("Connected to the database"));
        co_return;
    }
    spawn(disconnectClient(client));
    line(QStringLiteral("Failed to connect to the database: ") + *failure);
}

bool readPort(const QString &text, int *port)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 1 || value > 65535)
        return false;
    *port = value;
    return true;
}

} // namespace

bool DatabaseConfig::setServerAddress(const QString &typed, QString *error)
{
    auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QString rest = typed.trimmed();
    if (rest.startsWith(QStringLiteral("mysql://"), Qt::CaseInsensitive))
        rest = rest.mid(8);
    if (rest.contains(QLatin1Char('@')))
        return refuse(QStringLiteral("The server address must not hold a user or password; enter them in their own fields"));
    QString newDatabase;
    if (const qsizetype slash = rest.indexOf(QLatin1Char('/')); slash >= 0) {
        newDatabase = rest.mid(slash + 1);
        rest = rest.left(slash);
        if (newDatabase.contains(QLatin1Char('/')) || newDatabase.contains(QLatin1Char('?')))
            return refuse(QStringLiteral("The database name \"%1\" is not valid").arg(newDatabase));
    }
    QString newHost = rest;
    int newPort = port;
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        if (close < 0)
            return refuse(QStringLiteral("The server address \"%1\" lacks its closing \"]\"").arg(typed));
        newHost = rest.mid(1, close - 1);
        const QString after = rest.mid(close + 1);
        if (!after.isEmpty() && (!after.startsWith(QLatin1Char(':')) || !readPort(after.mid(1), &newPort)))
            return refuse(QStringLiteral("The port in \"%1\" is not valid").arg(typed));
    } else if (rest.count(QLatin1Char(':')) == 1) {
        const qsizetype colon = rest.indexOf(QLatin1Char(':'));
        newHost = rest.left(colon);
        if (!readPort(rest.mid(colon + 1), &newPort))
            return refuse(QStringLiteral("The port in \"%1\" is not valid").arg(typed));
    }
    if (newHost.isEmpty())
        return refuse(QStringLiteral("The server address \"%1\" names no host").arg(typed));
    host = newHost;
    port = newPort;
    database = newDatabase;
    return true;
}

orm::ConnectionSettings settingsFor(const DatabaseConfig &config, const QString &databaseFolder)
{
    orm::ConnectionSettings settings;
    if (config.isSqlite) {
        settings.provider = orm::PrismaProvider::sqlite;
        settings.sqliteFile = QDir(databaseFolder).filePath(QStringLiteral("orm.db"));
        return settings;
    }
    settings.provider = orm::PrismaProvider::mysql;
    settings.host = config.host;
    settings.port = config.port;
    settings.database = config.database;
    settings.user = config.user;
    settings.password = config.password;
    return settings;
}

QCoro::Task<void> createPrismaClient(DatabaseConfig config)
{
    std::optional<QString> failure;
    try {
        const QString folder = getDirByProvider::getSpecifiedPath(QStringLiteral("ostrandDatabases"));
        LogUtils::d(QStringLiteral("本地数据库路径") + folder);
        if (folder.isEmpty() || !QDir().mkpath(folder)) {
            // The client of an earlier login must not answer for this one: it is closed and
            // refuses all later work, so the login's own queries fail.
            auto previous = orm::DataBaseInfo::prisma();
            auto retiring = previous->retire();
            co_await std::move(retiring);
            throw orm::StoreError(QStringLiteral("The database folder ostrandDatabases cannot be created beside the program"));
        }

        const orm::ConnectionSettings settings = settingsFor(config, folder);
        auto client = std::make_shared<orm::AppPrismaClient>(settings);
        line(QStringLiteral("Database client: ") + settings.describe());

        // The new client is current at once; the one it replaces is closed (also while it is
        // still connecting) and refuses all later work, so no connection outlives its client.
        auto previous = orm::DataBaseInfo::prisma();
        orm::DataBaseInfo::setPrisma(client);
        auto retiring = previous->retire();
        co_await std::move(retiring);

        auto connecting = connectClient(client);
        co_await std::move(connecting);
        auto migrating = client->provider() == orm::PrismaProvider::sqlite
                             ? orm_migrate_sqlite::ormDatabaseMigrateSqlite(client)
                             : orm_migrate_mysql::ormDatabaseMigrateMysql(client);
        co_await std::move(migrating);
    } catch (...) {
        failure = error_hooks::describeCurrentException();
    }
    if (failure)
        line(*failure);
}

QCoro::Task<void> connectToDatabase()
{
    auto task = connectClient(orm::DataBaseInfo::prisma());
    co_await std::move(task);
}

QCoro::Task<void> disconnectFromDatabase()
{
    auto task = disconnectClient(orm::DataBaseInfo::prisma());
    co_await std::move(task);
}

} // namespace creat_prisma
