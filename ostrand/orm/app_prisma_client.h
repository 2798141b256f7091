#pragma once
// The store client: one database (SQLite file or MySQL server) with its connection on a
// dedicated worker thread, and the table handles through which the tables are read and written.
//
// DataBaseInfo::prisma() is the process-wide current client, replaced by every login
// (creat_prisma::createPrismaClient). Until the first login it is a client with no database,
// whose operations raise. Use it from the GUI thread only.
//
//   auto rows = co_await DataBaseInfo::prisma()->tbDevice().findMany(where, {byUpdateTimeDesc});
//
// Table operations raise StoreError (see table_handle.h).
#include "orm/connection_settings.h"
#include "orm/store_connection.h"
#include "orm/table_handle.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace orm {

class AppPrismaClient {
public:
    explicit AppPrismaClient(ConnectionSettings settings);

    PrismaProvider provider() const { return _connection->provider(); }
    const ConnectionSettings &settings() const { return _connection->settings(); }

    // A new handle on every call, bound to this client's connection.
    UserHandle user() const { return UserHandle(_connection); }
    MigrateHandle migrate() const { return MigrateHandle(_connection); }
    TbDeviceHandle tbDevice() const { return TbDeviceHandle(_connection); }
    TbGroupHandle tbGroup() const { return TbGroupHandle(_connection); }

    // Opens and checks the connection (with the retry policy of StoreConnection); raises.
    QCoro::Task<void> connect() { return _connection->connect(); }
    // Closes it; the next operation opens it again.
    QCoro::Task<void> disconnect() { return _connection->disconnect(); }
    // For a client a newer login replaced: closes it and refuses every later operation.
    QCoro::Task<void> retire() { return _connection->retire(); }
    bool isConnected() const { return _connection->isOpen(); }
    bool retired() const { return _connection->retired(); }

    const std::shared_ptr<StoreConnection> &connection() const { return _connection; }

private:
    std::shared_ptr<StoreConnection> _connection;
};

class DataBaseInfo {
public:
    DataBaseInfo() = delete;
    static std::shared_ptr<AppPrismaClient> prisma();
    static void setPrisma(std::shared_ptr<AppPrismaClient> client);
    // Back to the client with no database (tests).
    static void reset();

private:
    static std::shared_ptr<AppPrismaClient> _prisma;
};

} // namespace orm
