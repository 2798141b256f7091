#pragma once
// The operations on one table of a store client, awaited from the GUI thread:
//   findFirst(where, orderBy)        the first matching row, or none
//   findMany(where, orderBy, take)   the matching rows (all rows without a where record)
//   create(data)                     the new row, with the id the database assigned
//   update(data, where-unique)       the changed row; raises MissingRowError when there is no row
//                                    with that id
//   deleteMany(where)                how many rows were deleted; an empty where is refused
//   count(where)                     how many rows match
// Rows come in the order asked for, then by id. Every operation raises StoreError on failure
// (ConnectionError when the database cannot be reached, DuplicateError when a unique key refuses
// a created or changed row, RecordTypeError for a bad record).
//
// A handle is bound to the connection of the client it was taken from; take a fresh handle from
// DataBaseInfo::prisma() for every operation, so that a newer login's client is used.
#include "orm/store_connection.h"
#include "orm/tables.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <memory>
#include <optional>

namespace orm {

template <class Table> class TableHandle {
public:
    using Record = typename Table::Record;
    using Where = typename Table::Where;
    using WhereUnique = typename Table::WhereUnique;
    using Create = typename Table::Create;
    using Update = typename Table::Update;
    using OrderBy = typename Table::OrderBy;

    explicit TableHandle(std::shared_ptr<StoreConnection> connection) : _connection(std::move(connection)) {}

    // (The coroutines keep temporaries out of their co_await expressions, see store_connection.h.)

    QCoro::Task<std::optional<Record>> findFirst(std::optional<Where> where = {}, QList<OrderBy> orderBy = {})
    {
        const Conditions conditions = where ? where->conditions() : Conditions{};
        const OrderTerms order = terms(orderBy);
        auto job = [conditions, order](SqlSession &session) {
            std::optional<Record> first;
            table_sql::select(session, Table::info(), conditions, order, 1,
                              [&first](const SqlRow &row) { first = Table::fromRow(row); });
            return first;
        };
        auto task = _connection->run(std::move(job));
        co_return co_await std::move(task);
    }

    QCoro::Task<QList<Record>> findMany(std::optional<Where> where = {}, QList<OrderBy> orderBy = {},
                                        std::optional<qint64> take = {})
    {
        const Conditions conditions = where ? where->conditions() : Conditions{};
        const OrderTerms order = terms(orderBy);
        auto job = [conditions, order, take](SqlSession &session) {
            QList<Record> rows;
            table_sql::select(session, Table::info(), conditions, order, take,
                              [&rows](const SqlRow &row) { rows.append(Table::fromRow(row)); });
            return rows;
        };
        auto task = _connection->run(std::move(job));
        co_return co_await std::move(task);
    }

    QCoro::Task<Record> create(Create data = {})
    {
        const ColumnValues values = data.values();
        auto job = [values](SqlSession &session) {
            return session.transaction([&] {
                const qint64 id = table_sql::insert(session, Table::info(), values);
                auto row = readById(session, id);
                if (!row)
                    throw StoreError(QStringLiteral("The new %1 row %2 cannot be read back").arg(Table::info().name).arg(id));
                return *row;
            });
        };
        auto task = _connection->run(std::move(job));
        co_return co_await std::move(task);
    }

    QCoro::Task<Record> update(Update data, WhereUnique where)
    {
        const Assignments changes = data.assignments();
        const qint64 id = where.id;
        auto job = [changes, id](SqlSession &session) {
            return session.transaction([&] {
                table_sql::update(session, Table::info(), id, changes);
                auto row = readById(session, id);
                if (!row)
                    throw MissingRowError(QStringLiteral("No %1 row with id %2 to update").arg(Table::info().name).arg(id));
                return *row;
            });
        };
        auto task = _connection->run(std::move(job));
        co_return co_await std::move(task);
    }

    QCoro::Task<AffectedRowsOutput> deleteMany(Where where)
    {
        const Conditions conditions = where.conditions();
        auto job = [conditions](SqlSession &session) {
            return AffectedRowsOutput{table_sql::remove(session, Table::info(), conditions)};
        };
        auto task = _connection->run(std::move(job));
        co_return co_await std::move(task);
    }

    QCoro::Task<qint64> count(std::optional<Where> where = {})
    {
        const Conditions conditions = where ? where->conditions() : Conditions{};
        auto job = [conditions](SqlSession &session) { return table_sql::count(session, Table::info(), conditions); };
        auto task = _connection->run(std::move(job));
        co_return co_await std::move(task);
    }

private:
    static OrderTerms terms(const QList<OrderBy> &orderBy)
    {
        OrderTerms out;
        for (const OrderBy &one : orderBy)
            for (OrderTerm &term : one.terms())
                out.push_back(std::move(term));
        return out;
    }

    static std::optional<Record> readById(SqlSession &session, qint64 id)
    {
        const Conditions byId{{QStringLiteral("id"), Condition::Op::equals, {QVariant::fromValue<qlonglong>(id)}}};
        std::optional<Record> found;
        table_sql::select(session, Table::info(), byId, {}, 1, [&found](const SqlRow &row) { found = Table::fromRow(row); });
        return found;
    }

    std::shared_ptr<StoreConnection> _connection;
};

using UserHandle = TableHandle<UserTable>;
using MigrateHandle = TableHandle<MigrateTable>;
using TbDeviceHandle = TableHandle<TbDeviceTable>;
using TbGroupHandle = TableHandle<TbGroupTable>;

} // namespace orm
