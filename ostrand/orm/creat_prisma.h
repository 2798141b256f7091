#pragma once
// Building the store client of a login, connecting it and disconnecting it. These three never
// raise: every failure ends as a diagnostic line on standard output, and the login then finds
// out by its own query on DataBaseInfo::prisma(), which raises when the database cannot be used.
//
//   createPrismaClient(config)  the database folder "ostrandDatabases" beside the program is
//       made, a new client for the choice is built and installed as DataBaseInfo::prisma()
//       (the client it replaces is closed first, also when it is still connecting, and refuses
//       all later work), connected, and its database migrated to the current schema.
//   connectToDatabase()  opens the current client's connection under the loading overlay
//       ("dbConnecting"); on failure the overlay closes and the client is disconnected.
//   disconnectFromDatabase()  closes the current client's connection.
#include "orm/app_prisma_client.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace creat_prisma {

// The database the operator chose on the login page. The MySQL server is given in parts; the
// password is never logged and never joined into a URL.
struct DatabaseConfig {
    bool isSqlite = true;
    QString host;
    int port = 3306;
    QString database;
    QString user;
    QString password;

    // Fills host, port and database from a typed server address "host[:port][/database]"
    // ("[v6-address]:port/database" for IPv6; a leading "mysql://" is allowed). The user and
    // password are entered separately: an address holding "@" is refused. Answers false and
    // sets *error (when given) for an address that cannot be read; nothing is changed then.
    bool setServerAddress(const QString &typed, QString *error = nullptr);
};

// The connection settings of a choice (SQLite: <folder>/orm.db).
orm::ConnectionSettings settingsFor(const DatabaseConfig &config, const QString &databaseFolder);

QCoro::Task<void> createPrismaClient(DatabaseConfig config);
QCoro::Task<void> connectToDatabase();
QCoro::Task<void> disconnectFromDatabase();

} // namespace creat_prisma
