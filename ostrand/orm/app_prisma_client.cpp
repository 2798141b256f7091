#include "orm/app_prisma_client.h"

#include "orm/db_worker.h"

#include <QCoreApplication>

#include <chrono>

namespace orm {
namespace {
// When the application object ends, the current client goes first and its thread closes the
// connection while Qt's database support is still there (a client left to the program's last
// static destructors would close it after that support is gone).
void releaseAtExit()
{
    DataBaseInfo::reset();
    DbWorker::waitForThreads(std::chrono::seconds(2));
}

void releaseAtExitOnce()
{
    static const bool registered = (qAddPostRoutine(&releaseAtExit), true);
    (void)registered;
}
} // namespace

AppPrismaClient::AppPrismaClient(ConnectionSettings settings)
    : _connection(std::make_shared<StoreConnection>(std::move(settings)))
{
}

std::shared_ptr<AppPrismaClient> DataBaseInfo::_prisma;

std::shared_ptr<AppPrismaClient> DataBaseInfo::prisma()
{
    releaseAtExitOnce();
    if (!_prisma)
        _prisma = std::make_shared<AppPrismaClient>(ConnectionSettings{});
    return _prisma;
}

void DataBaseInfo::setPrisma(std::shared_ptr<AppPrismaClient> client)
{
    releaseAtExitOnce();
    _prisma = std::move(client);
}

void DataBaseInfo::reset() { _prisma.reset(); }

} // namespace orm
