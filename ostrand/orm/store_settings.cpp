/*
 * Each call looks its key up again and keeps nothing here, so a later call can return a different
 * value.
 */
#include "orm/store_settings.h"

#include "core/tool/app_preferences.h"

namespace store_settings {
namespace {
QString setting(const QString &key, const QString &fallback)
{
    const auto value = AppPreferences::value(key);
    // The missing case is tested first, because value-> needs a value to read.
    if (!value || value->toString().isEmpty())
        return fallback;
    return value->toString();
}
} // namespace

QString initialAdminPassword() { return setting(QStringLiteral("initialAdminPassword"), QStringLiteral("804972")); }

QString initialTestAdminPassword() { return setting(QStringLiteral("initialTestAdminPassword"), QStringLiteral("618")); }

} // namespace store_settings
