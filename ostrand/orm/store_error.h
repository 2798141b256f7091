#pragma once
// The one error type the store raises. Every store operation (table operations, raw statements,
// migrations, reading a record from JSON) reports a failure by throwing a StoreError (or a
// RecordTypeError, a StoreError for a JSON value of the wrong kind); callers catch and log it.
// The connection routines of creat_prisma are the exception: they never raise.
//
// What a caller may tell apart (each is a StoreError; e.text() is a reason fit to show):
//   DuplicateError    a unique key refused the row: a group or account name that is taken
//   MissingRowError   the row to change is gone (another program deleted it)
//   ConnectionError   the database cannot be reached or its file cannot be used (sql_session.h)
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

// A unique key of the store refused the row (the name is taken; maybe by another program just
// now).
class DuplicateError : public StoreError {
public:
    using StoreError::StoreError;
};

// The row an operation was to change does not exist (any more).
class MissingRowError : public StoreError {
public:
    using StoreError::StoreError;
};

} // namespace orm
