/*
 * Runs each change as a job on the client's connection, inside one transaction that locks and
 * reads the rows before it writes them. An account's groups are one joined list in a single
 * column, so each change rewrites the whole list and must start from the locked, current value.
 * Creating and granting share one helper, and an exception in it ends the whole transaction.
 * Groups are locked before accounts in all three operations.
 */
#include "orm/account_groups.h"

#include "orm/tables.h"

namespace account_groups {
namespace {

using orm::Condition;
using orm::Conditions;
using orm::SqlSession;

Conditions byId(qint64 id) { return {{QStringLiteral("id"), Condition::Op::equals, {QVariant::fromValue<qlonglong>(id)}}}; }

// Answers none when no row has the id. The final true asks for the lock, which keeps the row
// unchanged between this read and a later write in the same transaction.
template <class Table> std::optional<typename Table::Record> readLocked(SqlSession &session, qint64 id)
{
    std::optional<typename Table::Record> found;
    orm::table_sql::select(
        session, Table::info(), byId(id), {}, 1, [&found](const orm::SqlRow &row) { found = Table::fromRow(row); }, true);
    return found;
}

// Replaces the whole list, so the ids must come from a locked read in the same transaction;
// otherwise a grant made in between would be overwritten.
void writeGroupIds(SqlSession &session, qint64 accountId, const QList<qint64> &ids)
{
    orm::table_sql::update(session, orm::UserTable::info(), accountId,
                           {{QStringLiteral("group_ids"), orm::Assignment::Op::set, orm::joinGroupIds(ids)}});
}

// Inside a transaction: the account with the group id at the end of its list.
orm::User grant(SqlSession &session, qint64 accountId, qint64 groupId)
{
    // The group is checked and locked first, so it cannot be deleted while its id is being added
    // to the account.
    if (!readLocked<orm::TbGroupTable>(session, groupId))
        throw orm::MissingRowError(QStringLiteral("No tb_group row with id %1 to grant").arg(groupId));
    std::optional<orm::User> account = readLocked<orm::UserTable>(session, accountId);
    if (!account)
        throw orm::MissingRowError(QStringLiteral("No User row with id %1 to grant group %2 to").arg(accountId).arg(groupId));
    QList<qint64> ids = account->groupIdList();
    // With the list 3, 5, granting 5 returns the account without a write, while granting 7 stores
    // 3, 5, 7.
    if (ids.contains(groupId))
        return *account;
    ids.append(groupId);
    writeGroupIds(session, accountId, ids);
    // The record was read before the write, so it is brought up to date by hand instead of being
    // read again.
    account->groupIds = orm::joinGroupIds(ids);
    return *account;
}

} // namespace

QCoro::Task<CreatedGroup> createGroup(std::shared_ptr<orm::AppPrismaClient> client, orm::TbGroupCreateInput row,
                                      std::optional<qint64> accountId)
{
    // The job holds its own copies of the values and the account id and does not refer back to the
    // parameters.
    const orm::ColumnValues values = row.values();
    auto job = [values, accountId](SqlSession &session) {
        return session.transaction([&] {
            CreatedGroup out;
            const qint64 id = orm::table_sql::insert(session, orm::TbGroupTable::info(), values);
            // The insert answers only the id; reading the row back returns the group as the store
            // holds it.
            std::optional<orm::TbGroup> group = readLocked<orm::TbGroupTable>(session, id);
            if (!group)
                throw orm::StoreError(QStringLiteral("The new tb_group row %1 cannot be read back").arg(id));
            out.group = std::move(*group);
            // If the account is gone, grant raises and the transaction ends with it, so the group
            // just inserted is not kept either.
            if (accountId)
                out.account = grant(session, *accountId, id);
            return out;
        });
    };
    auto task = client->connection()->run(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<orm::User> grantGroup(std::shared_ptr<orm::AppPrismaClient> client, qint64 accountId, qint64 groupId)
{
    auto job = [accountId, groupId](SqlSession &session) {
        return session.transaction([&] { return grant(session, accountId, groupId); });
    };
    auto task = client->connection()->run(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<orm::AffectedRowsOutput> deleteGroups(std::shared_ptr<orm::AppPrismaClient> client, QList<qint64> ids)
{
    auto job = [ids](SqlSession &session) {
        // With nothing to delete, the job ends before it locks the whole account table.
        if (ids.isEmpty())
            return orm::AffectedRowsOutput{0};
        return session.transaction([&] {
            // Locks are taken groups first, then accounts, as a grant takes them: two programs
            // never wait for each other in a circle.
            QVariantList idValues;
            for (qint64 id : ids)
                idValues.append(QVariant::fromValue<qlonglong>(id));
            const Conditions whichGroups{{QStringLiteral("id"), Condition::Op::in, idValues}};
            // The rows themselves are ignored; this select is made only for its locks.
            orm::table_sql::select(session, orm::TbGroupTable::info(), whichGroups, {}, std::nullopt,
                                   [](const orm::SqlRow &) {}, true);
            QList<orm::User> accounts;
            // No condition is given: membership is hidden inside the joined lists, so every
            // account is read and locked.
            orm::table_sql::select(
                session, orm::UserTable::info(), {}, {}, std::nullopt,
                [&accounts](const orm::SqlRow &row) { accounts.append(orm::UserTable::fromRow(row)); }, true);
            // Ids without a group row do not add to this count, but they are still taken out of
            // the account lists below.
            const qint64 deleted = orm::table_sql::remove(session, orm::TbGroupTable::info(), whichGroups);
            for (const orm::User &account : accounts) {
                QList<qint64> kept = account.groupIdList();
                // Only accounts that lose an id are written. Deleting 5 and 9 turns the list 3, 5,
                // 7 into 3, 7 and leaves an account with only 3 untouched.
                if (kept.removeIf([&ids](qint64 id) { return ids.contains(id); }) > 0)
                    writeGroupIds(session, account.id, kept);
            }
            return orm::AffectedRowsOutput{deleted};
        });
    };
    auto task = client->connection()->run(std::move(job));
    co_return co_await std::move(task);
}

} // namespace account_groups
