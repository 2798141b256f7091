/*
 * Splits a remembered login between two places: the preferences hold the names, flags and marks,
 * and the secret store holds the passwords. Reads look at the preferences first and ask the store
 * only when the entry there calls for it. Reading the login password can also write, because a
 * clear-text value is moved on the way. Apart from that move, a failing store reaches the caller
 * as SecretStoreError, so the order of the two steps in each function decides what is left behind.
 */
#include "login/remembered_login.h"

#include "core/tool/app_preferences.h"
#include "core/tool/log_utils.h"
#include "login/secret_store.h"

#include <QVariantMap>

namespace remembered_login {
namespace {

// The preferences value that marks a password kept in the secret store. An object, so that it
// can never be taken for a clear-text password of an earlier version.
QVariantMap keptMark()
{
    return QVariantMap{{QStringLiteral("keptIn"), QStringLiteral("secretStore")}};
}

// Only the type is looked at, not the content: a stored map counts as the mark, a stored string as
// clear text.
bool isKeptMark(const QVariant &value) { return value.typeId() == QMetaType::QVariantMap; }

// None means the key was never stored, which callers can tell apart from a stored false.
std::optional<bool> flag(const QString &key)
{
    const auto value = AppPreferences::value(key);
    if (!value)
        return std::nullopt;
    return value->toBool();
}

} // namespace

std::optional<QString> userName()
{
    const auto value = AppPreferences::value(kUserName);
    if (!value)
        return std::nullopt;
    return value->toString();
}

std::optional<bool> rememberFlag() { return flag(kRememberPassword); }
std::optional<bool> autoLoginFlag() { return flag(kAutoLogin); }
void setUserName(const QString &name) { AppPreferences::setValue(kUserName, name); }
void setRememberFlag(bool remember) { AppPreferences::setValue(kRememberPassword, remember); }
void setAutoLoginFlag(bool autoLogin) { AppPreferences::setValue(kAutoLogin, autoLogin); }

bool hasPassword()
{
    const auto value = AppPreferences::value(kPassword);
    // An empty string counts as no password, in line with password(), which drops such an entry.
    return value && (isKeptMark(*value) || !value->toString().isEmpty());
}

QCoro::Task<QString> password()
{
    const auto value = AppPreferences::value(kPassword);
    if (!value)
        co_return QString();
    // This local pointer keeps the store alive across the awaits below, even if setInstance
    // replaces it meanwhile.
    auto store = secret_store::instance();
    if (isKeptMark(*value)) {
        auto reading = store->read(kSecretKey);
        const std::optional<QString> kept = co_await std::move(reading);
        // A mark whose entry is gone from the store reads as an empty password, not as an error.
        co_return kept.value_or(QString());
    }
    const QString clear = value->toString();
    if (clear.isEmpty()) {
        AppPreferences::remove(kPassword);
        co_return QString();
    }
    // A password an earlier version kept in clear text: it goes into the secret store, and in
    // no case stays readable in the preferences.
    bool kept = false;
    // A refusal by the store is logged and goes no further, so the login at hand still gets its
    // password.
    try {
        auto writing = store->write(kSecretKey, clear);
        co_await std::move(writing);
        kept = true;
    } catch (const SecretStoreError &e) {
        LogUtils::d(QStringLiteral("remembered password could not be moved to the secret store: ") + QString::fromUtf8(e.what()));
    }
    // After a successful move the next call finds the mark and reads from the store. After a
    // failed one this answer is the last: the next call finds no entry and returns an empty
    // string.
    if (kept)
        AppPreferences::setValue(kPassword, keptMark());
    else
        AppPreferences::remove(kPassword);
    co_return clear;
}

QCoro::Task<void> rememberPassword(QString password)
{
    auto store = secret_store::instance();
    auto writing = store->write(kSecretKey, password);
    co_await std::move(writing);
    // Reached only when the write succeeded, since an exception from the await skips it. A first
    // password that the store refuses therefore leaves no mark behind.
    AppPreferences::setValue(kPassword, keptMark());
}

QCoro::Task<void> forgetPassword()
{
    // Read before the entry is removed, because the value decides whether the store is involved at
    // all: an absent or clear-text value ends without a store call.
    const auto value = AppPreferences::value(kPassword);
    AppPreferences::remove(kPassword);
    if (!value || !isKeptMark(*value))
        co_return;
    auto store = secret_store::instance();
    auto removing = store->remove(kSecretKey);
    co_await std::move(removing);
}

QCoro::Task<DatabaseConfig> database()
{
    DatabaseConfig config;
    const auto value = AppPreferences::value(kDatabase);
    if (!value || value->typeId() != QMetaType::QVariantMap)
        co_return config;
    const QVariantMap record = value->toMap();
    // A record without this key reads as the local store, as does a missing record or a value that
    // is no map.
    config.isSqlite = record.value(QStringLiteral("isSqlite"), true).toBool();
    if (config.isSqlite)
        co_return config;
    config.url = record.value(QStringLiteral("url")).toString();
    config.user = record.value(QStringLiteral("user")).toString();
    auto store = secret_store::instance();
    auto reading = store->read(kDatabaseSecretKey);
    const std::optional<QString> kept = co_await std::move(reading);
    config.password = kept.value_or(QString());
    co_return config;
}

QCoro::Task<void> rememberDatabase(DatabaseConfig database)
{
    QVariantMap record{{QStringLiteral("isSqlite"), database.isSqlite}};
    if (!database.isSqlite) {
        record.insert(QStringLiteral("url"), database.url);
        record.insert(QStringLiteral("user"), database.user);
    }
    AppPreferences::setValue(kDatabase, record);
    auto store = secret_store::instance();
    // Choosing the local store also clears the server password that an earlier MySQL login may
    // have left.
    if (database.isSqlite) {
        auto removing = store->remove(kDatabaseSecretKey);
        co_await std::move(removing);
        co_return;
    }
    auto writing = store->write(kDatabaseSecretKey, database.password);
    co_await std::move(writing);
}

QCoro::Task<void> forgetDatabase()
{
    // Without a record the store is not contacted. A record for the local store still leads to a
    // removal, which is harmless because a key that holds nothing is no error.
    const bool had = AppPreferences::value(kDatabase).has_value();
    AppPreferences::remove(kDatabase);
    if (!had)
        co_return;
    auto store = secret_store::instance();
    auto removing = store->remove(kDatabaseSecretKey);
    co_await std::move(removing);
}

} // namespace remembered_login
