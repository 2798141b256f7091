#pragma once
// The SQL of the table operations, for any table: rows found by conditions with an ordering and
// a limit, a row inserted, a row changed by id, rows deleted or counted. Runs on the worker
// thread inside a job; every value is bound, identifiers come from the table descriptions only.
// Raises StoreError.
#include "orm/inputs.h"
#include "orm/sql_session.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace orm {

// A table: its name and its columns in column order (the order rows are read in).
struct TableInfo {
    QString name;
    QStringList columns;
};

namespace table_sql {

// Reading one column of a row (index in TableInfo::columns order).
qint64 rowInt(const SqlRow &row, int index, const TableInfo &table);
QString rowText(const SqlRow &row, int index, const TableInfo &table);
std::optional<qint64> rowOptInt(const SqlRow &row, int index);
std::optional<QString> rowOptText(const SqlRow &row, int index);

// Rows matching every condition, ordered by the terms (then by id), at most `take` of them.
// forUpdate (inside a transaction): the rows read stay locked against other writers until the
// transaction ends (MySQL; a SQLite transaction holds the whole database's write lock anyway).
void select(SqlSession &session, const TableInfo &table, const Conditions &where, const OrderTerms &order,
            std::optional<qint64> take, const std::function<void(const SqlRow &)> &row, bool forUpdate = false);

// The statement select() runs, its values appended to binds.
QString selectStatement(SqlSession &session, const TableInfo &table, const Conditions &where, const OrderTerms &order,
                        std::optional<qint64> take, QVariantList &binds, bool forUpdate = false);

// Inserts one row and answers its id.
qint64 insert(SqlSession &session, const TableInfo &table, const ColumnValues &values);

// Applies the assignments to the row with the id (a missing row changes nothing; the caller
// reads the row back to find out).
void update(SqlSession &session, const TableInfo &table, qint64 id, const Assignments &changes);

// Deletes the matching rows and answers how many. An empty condition list is refused: a
// delete never runs on every row by accident.
qint64 remove(SqlSession &session, const TableInfo &table, const Conditions &where);

qint64 count(SqlSession &session, const TableInfo &table, const Conditions &where);

} // namespace table_sql
} // namespace orm
