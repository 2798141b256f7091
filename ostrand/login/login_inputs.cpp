#include "login/login_inputs.h"

bool isValidated(FormzStatus status) { return status != FormzStatus::pure && status != FormzStatus::invalid; }

std::optional<creat_prisma::DatabaseConfig> DatabaseConfig::toStoreConfig(QString *error) const
{
    creat_prisma::DatabaseConfig config;
    config.isSqlite = isSqlite;
    if (isSqlite)
        return config;
    // A fresh choice each time: a port typed earlier never carries over to an address without one.
    if (!config.setServerAddress(url, error))
        return std::nullopt;
    config.user = user;
    config.password = password;
    return config;
}

bool serverAddressReadable(const QString &url, QString *error)
{
    creat_prisma::DatabaseConfig probe;
    return probe.setServerAddress(url, error);
}
