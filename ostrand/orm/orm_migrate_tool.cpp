/*
 * Cuts a migration script into single statements and adds a column only where it is missing. Both
 * work from plain SQL text, so the dialect's differences stay in the strings passed in.
 */
#include "orm/orm_migrate_tool.h"

#include "orm/diagnostics.h"

#include <QRegularExpression>

namespace orm_migrate_tool {

// "AB;\n\nCD;\n" gives "AB;\n" and "CD;\n". A ";" inside a literal or a comment ends a statement
// too, so scripts must not contain one there.
QStringList splitSQL(const QString &sql)
{
    static const QRegularExpression statement(QStringLiteral("([^\\n ].+?;)[\\n]?"),
                                              QRegularExpression::DotMatchesEverythingOption);
    QStringList out;
    auto it = statement.globalMatch(sql);
    while (it.hasNext())
        out.append(it.next().captured(0));
    return out;
}

bool addColumnIfNotExists(orm::SqlSession &session, const QString &alter, const QString &check, const QString &column)
{
    using orm::diagnostics::line;
    bool exists = false;
    try {
        // Looks at every value of the row because the result column is called COLUMN_NAME in one
        // dialect and name in the other.
        for (const QVariantMap &row : session.queryRows(check, {column})) {
            for (const QVariant &value : row) {
                if (!value.isNull() && value.toString().toLower() == column.toLower())
                    exists = true;
            }
        }
    } catch (const std::exception &e) {
        // Not final: exists stays false and the ALTER below decides the outcome.
        line(QStringLiteral("check column ") + column + QStringLiteral(" exists fail: ") + QString::fromUtf8(e.what()));
    }
    if (exists) {
        line(QStringLiteral("column ") + column + QStringLiteral(" already exists, skip"));
        return true;
    }
    try {
        session.exec(alter);
        line(QStringLiteral("add column ") + column + QStringLiteral(" success"));
        return true;
    } catch (const std::exception &e) {
        // The error ends here, so the false answer is the caller's only sign that the step failed.
        line(QStringLiteral("add column ") + column + QStringLiteral(" fail: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace orm_migrate_tool
