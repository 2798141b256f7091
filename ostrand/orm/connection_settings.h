#pragma once
// Which database a store client uses: the local SQLite file, or a MySQL/MariaDB server given by
// host, port, database, user and password, each kept apart (never joined into a URL, so any
// character works in a password). describe() is the one text form for logs; it never holds the
// password.
#include <QString>

namespace orm {

// The SQL dialect of the store.
enum class PrismaProvider { sqlite, mysql };

// "sqlite", "mysql"
QString providerName(PrismaProvider provider);
// "PrismaProvider.sqlite", "PrismaProvider.mysql"
QString toString(PrismaProvider provider);

struct ConnectionSettings {
    PrismaProvider provider = PrismaProvider::sqlite;
    // SQLite: the database file (created on first open). Empty: no database chosen.
    QString sqliteFile;
    // MySQL: the server and the account.
    QString host;
    int port = 3306;
    QString database;
    QString user;
    QString password;

    // "PrismaProvider.sqlite file:/path/orm.db" or
    // "PrismaProvider.mysql mysql://user:****@host:port/database" (the password masked).
    QString describe() const;
    // Whether a database has been chosen at all (the default client has none).
    bool chosen() const;
};

} // namespace orm
