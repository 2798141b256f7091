#include "orm/connection_settings.h"

namespace orm {

QString providerName(PrismaProvider provider)
{
    return provider == PrismaProvider::sqlite ? QStringLiteral("sqlite") : QStringLiteral("mysql");
}

QString toString(PrismaProvider provider) { return QStringLiteral("PrismaProvider.") + providerName(provider); }

QString ConnectionSettings::describe() const
{
    if (provider == PrismaProvider::sqlite)
        return toString(provider) + QStringLiteral(" file:") + sqliteFile;
    return toString(provider) + QStringLiteral(" mysql://") + user + QStringLiteral(":****@") + host +
           QStringLiteral(":") + QString::number(port) + QStringLiteral("/") + database;
}

bool ConnectionSettings::chosen() const
{
    return provider == PrismaProvider::sqlite ? !sqliteFile.isEmpty() : !host.isEmpty();
}

} // namespace orm
