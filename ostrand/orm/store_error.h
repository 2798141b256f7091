#pragma once
// The one error type the store raises. Every store operation (table operations, raw statements,
// migrations, reading a record from JSON) reports a failure by throwing a StoreError (or a
// RecordTypeError, a StoreError for a JSON value of the wrong kind); callers catch and log it.
// The connection routines of creat_prisma are the exception: they never raise.
#include <QString>

#include <stdexcept>
#include <string>

namespace orm {

class StoreError : public std::runtime_error {
public:
    explicit StoreError(const std::string &message) : std::runtime_error(message) {}
    explicit StoreError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};

// A required key is missing or a value has the wrong kind while reading a record.
class RecordTypeError : public StoreError {
public:
    using StoreError::StoreError;
};

} // namespace orm
