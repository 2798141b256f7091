#pragma once
// What the login screen remembers in the preferences between runs:
//   "userName"          the name of the last successful login
//   "password"          only a mark that a password is kept; the password itself is kept in
//                       the per-user secret store (secret_store.h), never in the preferences
//   "rememberPassword"  whether the last successful login asked to remember the password
//   "autoLogin"         whether this run may still log in by itself
//   "rememberedDatabase" the database of the remembered login: the local store, or a MySQL
//                       server's address and user name (its password in the secret store)
// A clear-text "password" left by an earlier version is moved into the secret store the first
// time it is read and removed from the preferences. The password is never logged.
#include "login/login_inputs.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace remembered_login {

inline const QString kUserName = QStringLiteral("userName");
inline const QString kPassword = QStringLiteral("password");
inline const QString kRememberPassword = QStringLiteral("rememberPassword");
inline const QString kAutoLogin = QStringLiteral("autoLogin");
inline const QString kDatabase = QStringLiteral("rememberedDatabase");
// The entries of the secret store that hold the remembered password and the server password.
inline const QString kSecretKey = QStringLiteral("rememberedLoginPassword");
inline const QString kDatabaseSecretKey = QStringLiteral("rememberedDatabasePassword");

std::optional<QString> userName();
std::optional<bool> rememberFlag();
std::optional<bool> autoLoginFlag();
void setUserName(const QString &name);
void setRememberFlag(bool remember);
void setAutoLoginFlag(bool autoLogin);

// Whether the preferences say a password is remembered (kept or in clear text).
bool hasPassword();
// The remembered password, "" when none. Raises SecretStoreError when a kept password cannot
// be read. A clear-text value is moved into the secret store (and removed from the
// preferences even when the store refuses it) and answered this once.
QCoro::Task<QString> password();
// Keeps the password in the secret store and marks it in the preferences. Raises
// SecretStoreError; the preferences are then left as they were.
QCoro::Task<void> rememberPassword(QString password);
// Removes the mark and, when one is kept, the secret. Raises SecretStoreError when the secret
// cannot be removed (the mark is gone by then).
QCoro::Task<void> forgetPassword();

// The database the remembered login used. No record (a login remembered by an earlier version,
// which always used the local store) reads as the local store. For a MySQL server the password
// comes from the secret store ("" when none is kept there). Raises SecretStoreError when a kept
// server password cannot be read.
QCoro::Task<DatabaseConfig> database();
// Records the database of a remembered login: first its record, then, for a MySQL server, its
// password in the secret store. Raises SecretStoreError (the record then names the server
// without a kept password).
QCoro::Task<void> rememberDatabase(DatabaseConfig database);
// Removes the record and the kept server password. Raises SecretStoreError.
QCoro::Task<void> forgetDatabase();

} // namespace remembered_login
