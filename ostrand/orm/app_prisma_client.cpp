#include "orm/app_prisma_client.h"

namespace orm {

AppPrismaClient::AppPrismaClient(ConnectionSettings settings)
    : _connection(std::make_shared<StoreConnection>(std::move(settings)))
{
}

std::shared_ptr<AppPrismaClient> DataBaseInfo::_prisma;

std::shared_ptr<AppPrismaClient> DataBaseInfo::prisma()
{
    if (!_prisma)
        _prisma = std::make_shared<AppPrismaClient>(ConnectionSettings{});
    return _prisma;
}

void DataBaseInfo::setPrisma(std::shared_ptr<AppPrismaClient> client) { _prisma = std::move(client); }

void DataBaseInfo::reset() { _prisma.reset(); }

} // namespace orm
