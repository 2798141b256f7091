#pragma once
// The inputs of the login form and the form status computed over them. An input holds its value
// and a "pure" flag (true until the operator first changes it) and says whether it is valid.
#include "orm/creat_prisma.h"

#include <QString>

#include <optional>

// The status of a form: pure (nothing changed yet), valid or invalid, and the outcomes of a
// submission.
enum class FormzStatus {
    pure,
    valid,
    invalid,
    submissionInProgress,
    submissionSuccess,
    submissionFailure,
    submissionCanceled,
};

// Valid or any submission value: the form may be submitted.
bool isValidated(FormzStatus status);

// The database chosen on the login screen: the local SQLite store, or a MySQL server given by its
// address as typed ("host[:port]/database", without account), a user name and a password.
struct DatabaseConfig {
    QString user;
    QString password;
    QString url;
    bool isSqlite = true;

    // The store's choice with host, port, database, user and password kept apart. Answers none
    // and sets *error for a server address that cannot be read.
    std::optional<creat_prisma::DatabaseConfig> toStoreConfig(QString *error = nullptr) const;

    bool operator==(const DatabaseConfig &) const = default;
};

// Whether a typed server address can be read and names a database; *error says why not.
bool serverAddressReadable(const QString &url, QString *error = nullptr);
// The translation key of what is wrong with a typed server address: "dbUrlInvalid" (it cannot
// be read; *reason says why), "dbNameMissing" (it names no database); "" when it is usable.
QString serverAddressProblem(const QString &url, QString *reason = nullptr);

enum class UsernameValidationError { empty };
enum class PasswordValidationError { empty };
enum class SqliteValidationError { empty };
enum class DataBaseUrlValidationError { empty };

template <class T, class E> struct FormInput {
    T value{};
    bool pure = true;

    bool valid() const { return !error(); }
    std::optional<E> error() const;
    bool operator==(const FormInput &) const = default;
};

struct Username : FormInput<QString, UsernameValidationError> {
    static Username dirty(QString text) { return {{std::move(text), false}}; }
};
struct Password : FormInput<QString, PasswordValidationError> {
    static Password dirty(QString text) { return {{std::move(text), false}}; }
};
struct DataBaseUrl : FormInput<QString, DataBaseUrlValidationError> {
    static DataBaseUrl dirty(QString text) { return {{std::move(text), false}}; }
};
struct Sqlite : FormInput<DatabaseConfig, SqliteValidationError> {
    static Sqlite dirty(DatabaseConfig config) { return {{std::move(config), false}}; }
};

template <> inline std::optional<UsernameValidationError> FormInput<QString, UsernameValidationError>::error() const
{
    return value.isEmpty() ? std::optional(UsernameValidationError::empty) : std::nullopt;
}
template <> inline std::optional<PasswordValidationError> FormInput<QString, PasswordValidationError>::error() const
{
    return value.isEmpty() ? std::optional(PasswordValidationError::empty) : std::nullopt;
}
template <> inline std::optional<DataBaseUrlValidationError> FormInput<QString, DataBaseUrlValidationError>::error() const
{
    return value.isEmpty() ? std::optional(DataBaseUrlValidationError::empty) : std::nullopt;
}
template <> inline std::optional<SqliteValidationError> FormInput<DatabaseConfig, SqliteValidationError>::error() const
{
    const bool complete = value.isSqlite || (!value.user.isEmpty() && !value.password.isEmpty() && !value.url.isEmpty());
    return complete ? std::nullopt : std::optional(SqliteValidationError::empty);
}

namespace formz {
// pure when every input is pure; otherwise invalid when any input is invalid; otherwise valid.
template <class... Inputs> FormzStatus validate(const Inputs &...inputs)
{
    if ((inputs.pure && ...))
        return FormzStatus::pure;
    if ((inputs.valid() && ...))
        return FormzStatus::valid;
    return FormzStatus::invalid;
}
} // namespace formz
