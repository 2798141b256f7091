#include "login/login_inputs.h"

bool isValidated(FormzStatus status) { return status != FormzStatus::pure && status != FormzStatus::invalid; }

std::optional<creat_prisma::DatabaseConfig> DatabaseConfig::toStoreConfig(QString *error) const
{
    creat_prisma::DatabaseConfig config;
    config.isSqlite = isSqlite;
    if (isSqlite)
        return config;
    // A fresh choice each time: a port typed earlier never carries over to an address without one.
    if (!serverAddressReadable(url, error) || !config.setServerAddress(url, error))
        return std::nullopt;
    config.user = user;
    config.password = password;
    return config;
}

QString serverAddressProblem(const QString &url, QString *reason)
{
    creat_prisma::DatabaseConfig probe;
    if (!probe.setServerAddress(url, reason))
        return QStringLiteral("dbUrlInvalid");
    // A server holds many databases: without a name the login could only fail.
    if (probe.database.isEmpty()) {
        if (reason)
            *reason = QStringLiteral("The server address \"%1\" names no database").arg(url.trimmed());
        return QStringLiteral("dbNameMissing");
    }
    return {};
}

bool serverAddressReadable(const QString &url, QString *error)
{
    return serverAddressProblem(url, error).isEmpty();
}
