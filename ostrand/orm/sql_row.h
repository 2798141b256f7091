#pragma once
// One row of a query result, read by column index (or name) on the worker thread.
#include <QString>
#include <QVariant>

#include <optional>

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
    // NULL as no value, in one look at the column (the table readers' path).
    virtual std::optional<QString> optText(int column) const
    {
        if (isNull(column))
            return std::nullopt;
        return text(column);
    }
    virtual std::optional<qint64> optInteger(int column, bool *ok = nullptr) const
    {
        if (isNull(column)) {
            if (ok)
                *ok = true;
            return std::nullopt;
        }
        return integer(column, ok);
    }
    // The value as Qt holds it: qlonglong, double, QString, QByteArray, or an empty QVariant.
    virtual QVariant value(int column) const = 0;
};

} // namespace orm
