#pragma once
// One row of a query result, read by column index (or name) on the worker thread.
#include <QString>
#include <QVariant>

namespace orm {

class SqlRow {
public:
    virtual ~SqlRow() = default;
    virtual int count() const = 0;
    virtual QString name(int column) const = 0;
    virtual bool isNull(int column) const = 0;
    // A whole number (a real's integer part); *ok false when the value is not a number.
    virtual qint64 integer(int column, bool *ok = nullptr) const = 0;
    virtual QString text(int column) const = 0;
    // The value as Qt holds it: qlonglong, double, QString, QByteArray, or an empty QVariant.
    virtual QVariant value(int column) const = 0;
};

} // namespace orm
