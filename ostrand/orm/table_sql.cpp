/*
 * Builds and runs the SQL of the table operations. Each operation puts its statement together from
 * quoted names and "?" marks and collects the values in a bind list beside it. Marks are matched
 * to values by position alone, so the text and the list must grow in the same order: conditions
 * first and the limit last in a select, assignments first and the id last in an update. select()
 * takes its text from selectStatement(), and selects, deletes and counts share one condition
 * builder. The row readers turn NULL in a column that must hold a value into a RecordTypeError.
 */
#include "orm/table_sql.h"

#include <QVariant>

#include <cmath>

namespace orm::table_sql {
namespace {

// Quotes each name and joins them in the given order; rows are later read by index, so this order
// decides which index holds which column.
QString columnList(SqlSession &session, const QStringList &columns)
{
    QStringList quoted;
    quoted.reserve(columns.size());
    for (const QString &column : columns)
        quoted.append(session.quote(column));
    return quoted.join(QStringLiteral(", "));
}

// Joins the conditions with AND and appends their values to binds in the order of the marks. An
// equals on a with 5 and a list on b with 1 and 2 give WHERE a = ? AND b IN (?, ?), names quoted,
// and add 5, 1, 2. No conditions give an empty string, so the statement covers the whole table;
// remove() refuses that case before it gets here.
QString whereClause(SqlSession &session, const Conditions &where, QVariantList &binds)
{
    if (where.empty())
        return {};
    QStringList parts;
    for (const Condition &condition : where) {
        const QString column = session.quote(condition.column);
        if (condition.op == Condition::Op::equals || condition.op == Condition::Op::above ||
            condition.op == Condition::Op::atMost) {
            const QString comparison = condition.op == Condition::Op::equals  ? QStringLiteral(" = ?")
                                       : condition.op == Condition::Op::above ? QStringLiteral(" > ?")
                                                                              : QStringLiteral(" <= ?");
            parts.append(column + comparison);
            // value(0) yields a default QVariant when the condition carries no value, so the mark
            // still has a bind and later values don't move up by one.
            binds.append(condition.values.value(0));
        } else if (condition.values.isEmpty()) {
            parts.append(QStringLiteral("1 = 0")); // "in" an empty list matches nothing
        } else {
            // Any operator other than the three comparisons is taken as a list, with one mark for
            // each value.
            QStringList marks;
            for (const QVariant &value : condition.values) {
                marks.append(QStringLiteral("?"));
                binds.append(value);
            }
            parts.append(column + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + QStringLiteral(")"));
        }
    }
    return QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

// Lists the terms in the caller's order and adds id as the last key unless a term already sorts by
// it. One descending term on name gives name DESC, id ASC; no terms at all give id ASC. Without
// the id, rows with equal keys could change places between two runs, and a limit could then cut
// off different ones.
QString orderClause(SqlSession &session, const OrderTerms &order)
{
    QStringList parts;
    bool byId = false;
    for (const OrderTerm &term : order) {
        parts.append(session.quote(term.column) + (term.order == SortOrder::asc ? QStringLiteral(" ASC") : QStringLiteral(" DESC")));
        byId = byId || term.column == QStringLiteral("id");
    }
    if (!byId)
        parts.append(session.quote(QStringLiteral("id")) + QStringLiteral(" ASC")); // a stable order for equal keys
    return QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", "));
}

// columns.value(index) gives an empty name for an index out of range, so building the message
// can't fail itself.
[[noreturn]] void nullColumn(const TableInfo &table, int index)
{
    throw RecordTypeError(QStringLiteral("column %1.%2 holds NULL").arg(table.name, table.columns.value(index)));
}

} // namespace

qint64 rowInt(const SqlRow &row, int index, const TableInfo &table)
{
    bool ok = false;
    const std::optional<qint64> n = row.optInteger(index, &ok);
    // NULL is dealt with before ok is looked at: an absent value gets the NULL message, and ok
    // decides only about a value that is there.
    if (!n)
        nullColumn(table, index);
    if (!ok)
        throw RecordTypeError(QStringLiteral("column %1.%2 does not hold a number").arg(table.name, table.columns.value(index)));
    return *n;
}

QString rowText(const SqlRow &row, int index, const TableInfo &table)
{
    std::optional<QString> text = row.optText(index);
    if (!text)
        nullColumn(table, index);
    // The optional is a local, so its string can be moved out instead of copied.
    return std::move(*text);
}

// Passes no ok flag, so unlike rowInt() it makes no check of its own that the column holds a
// number.
std::optional<qint64> rowOptInt(const SqlRow &row, int index) { return row.optInteger(index); }

std::optional<QString> rowOptText(const SqlRow &row, int index) { return row.optText(index); }

QString selectStatement(SqlSession &session, const TableInfo &table, const Conditions &where, const OrderTerms &order,
                        std::optional<qint64> take, QVariantList &binds, bool forUpdate)
{
    // SQLite reads a negative LIMIT as no limit at all, so such a take is refused before any SQL
    // is built. A take of 0 is valid and yields no rows.
    if (take && *take < 0)
        throw StoreError(QStringLiteral("take must not be negative"));
    QString sql = QStringLiteral("SELECT ") + columnList(session, table.columns) + QStringLiteral(" FROM ") +
                  session.quote(table.name) + whereClause(session, where, binds) + orderClause(session, order);
    if (take) {
        sql += QStringLiteral(" LIMIT ?");
        // The limit's mark comes after those of the conditions, so its value may be appended only
        // once whereClause() has added theirs.
        binds.append(QVariant::fromValue<qlonglong>(*take));
    }
    // SQLite has no FOR UPDATE clause and would reject the statement; in MySQL it has to follow
    // LIMIT.
    if (forUpdate && session.provider() == PrismaProvider::mysql)
        sql += QStringLiteral(" FOR UPDATE");
    return sql;
}

void select(SqlSession &session, const TableInfo &table, const Conditions &where, const OrderTerms &order,
            std::optional<qint64> take, const std::function<void(const SqlRow &)> &row, bool forUpdate)
{
    QVariantList binds;
    const QString sql = selectStatement(session, table, where, order, take, binds, forUpdate);
    session.forEachRow(sql, binds, row);
}

qint64 insert(SqlSession &session, const TableInfo &table, const ColumnValues &values)
{
    QString sql = QStringLiteral("INSERT INTO ") + session.quote(table.name);
    QVariantList binds;
    if (values.empty()) {
        // A row made of defaults alone is spelled differently: SQLite takes DEFAULT VALUES, MySQL
        // an empty column list with an empty value list.
        sql += session.provider() == PrismaProvider::sqlite ? QStringLiteral(" DEFAULT VALUES") : QStringLiteral(" () VALUES ()");
    } else {
        QStringList columns, marks;
        // One pass fills names, marks and binds together, so the nth mark belongs to the nth
        // column.
        for (const ColumnValue &value : values) {
            columns.append(value.column);
            marks.append(QStringLiteral("?"));
            binds.append(value.value);
        }
        sql += QStringLiteral(" (") + columnList(session, columns) + QStringLiteral(") VALUES (") +
               marks.join(QStringLiteral(", ")) + QStringLiteral(")");
    }
    session.exec(sql, binds);
    // The id belongs to the session's latest insert, so no other statement may come between exec()
    // and this call.
    return session.lastInsertId();
}

void update(SqlSession &session, const TableInfo &table, qint64 id, const Assignments &changes)
{
    const QVariant idValue = QVariant::fromValue<qlonglong>(id);
    // Without assignments the SET list would be empty and the statement invalid, so nothing is
    // run.
    if (!changes.empty()) {
        QStringList sets;
        QVariantList binds;
        for (const Assignment &change : changes) {
            const QString column = session.quote(change.column);
            // The arithmetic is done by the database on the stored value, so the caller needs no
            // earlier read whose result could be out of date by now.
            switch (change.op) {
            case Assignment::Op::set: sets.append(column + QStringLiteral(" = ?")); break;
            case Assignment::Op::increment: sets.append(column + QStringLiteral(" = ") + column + QStringLiteral(" + ?")); break;
            case Assignment::Op::decrement: sets.append(column + QStringLiteral(" = ") + column + QStringLiteral(" - ?")); break;
            case Assignment::Op::multiply: sets.append(column + QStringLiteral(" = ") + column + QStringLiteral(" * ?")); break;
            case Assignment::Op::divide:
                // SQLite's / already drops the fraction between integers, while MySQL's gives a
                // decimal and needs DIV: 7 divided by 2 is stored as 3 on both.
                sets.append(column + QStringLiteral(" = ") + column +
                            (session.provider() == PrismaProvider::sqlite ? QStringLiteral(" / ?") : QStringLiteral(" DIV ?")));
                break;
            }
            binds.append(change.value);
        }
        binds.append(idValue);
        session.exec(QStringLiteral("UPDATE ") + session.quote(table.name) + QStringLiteral(" SET ") +
                         sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + session.quote(QStringLiteral("id")) +
                         QStringLiteral(" = ?"),
                     binds);
    }
}

qint64 remove(SqlSession &session, const TableInfo &table, const Conditions &where)
{
    // Only a list without conditions is refused. One holding an "in" with no values passes,
    // becomes 1 = 0 and deletes nothing.
    if (where.empty())
        throw StoreError(QStringLiteral("Refused to delete every row of %1: the filter is empty").arg(table.name));
    QVariantList binds;
    const QString sql = QStringLiteral("DELETE FROM ") + session.quote(table.name) + whereClause(session, where, binds);
    return session.exec(sql, binds);
}

qint64 count(SqlSession &session, const TableInfo &table, const Conditions &where)
{
    QVariantList binds;
    const QString sql =
        QStringLiteral("SELECT COUNT(*) FROM ") + session.quote(table.name) + whereClause(session, where, binds);
    qint64 n = 0;
    // COUNT(*) without grouping returns a single row, 0 for an empty table, so the callback has
    // just one number to store.
    session.forEachRow(sql, binds, [&n](const SqlRow &row) { n = row.integer(0); });
    return n;
}

} // namespace orm::table_sql
