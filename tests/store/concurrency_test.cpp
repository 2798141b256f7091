// Two copies of the program on one database: two store clients, each with its own connection,
// working at the same moment.
#include "store_fixture.h"

#include "core/tool/timing.h"
#include "orm/account_groups.h"
#include "orm/account_password.h"
#include "orm/orm_migrate_mysql.h"
#include "orm/orm_migrate_sqlite.h"

#include <gmock/gmock.h>

#include <exception>
#include <optional>

using namespace orm;
using storetest::StoreTest;

namespace {

// Both tasks run at once; each outcome is its value or its error.
template <class T> struct Outcome {
    // Stays empty when the task raised, so the tests look at error before they dereference it.
    std::optional<T> value;
    std::exception_ptr error;
    // Set last, after value or error has been written, so a waiter that sees true can read the
    // other two fields.
    bool done = false;
};

// Turns one task's end into data: a returned value goes to value, an exception of whatever type
// goes to error, so one copy's failure cannot keep the other from being waited for. The task is
// taken by value and lives in this coroutine's frame; out is a plain pointer and must outlive the
// coroutine.
template <class T> QCoro::Task<> runInto(QCoro::Task<T> task, Outcome<T> *out)
{
    try {
        out->value.emplace(co_await std::move(task));
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

// Lets two tasks overlap and returns how both ended. A QCoro coroutine runs from its call to its
// first suspension, so the work has already begun when the arguments are evaluated; runInto only
// collects the results while waitUntil lets both go on.
template <class A, class B> std::pair<Outcome<A>, Outcome<B>> together(QCoro::Task<A> a, QCoro::Task<B> b)
{
    // Both coroutines write into this pair through pointers, so it has to exist before them and
    // stay in place until both done flags are set.
    std::pair<Outcome<A>, Outcome<B>> out;
    auto first = runInto(std::move(a), &out.first);
    auto second = runInto(std::move(b), &out.second);
    // The limit turns two clients blocking each other for good into a failed expectation instead
    // of a test run that hangs.
    const bool done = testsupport::waitUntil([&] { return out.first.done && out.second.done; }, std::chrono::seconds(120));
    EXPECT_TRUE(done) << "both tasks should end";
    return out;
}

// Text for failure messages. The null test comes first because std::rethrow_exception must not be
// given a null pointer; no error gives an empty string.
std::string errorText(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

class ConcurrencyTest : public StoreTest {
protected:
    // Returns a bool that carries no information: together stores results in std::optional<T>,
    // which cannot be formed for void. The client is passed by value so that the coroutine frame
    // keeps it alive across its suspensions.
    QCoro::Task<bool> connectAndMigrate(std::shared_ptr<AppPrismaClient> c)
    {
        auto connecting = c->connect();
        co_await std::move(connecting);
        auto migrating = isSqlite() ? orm_migrate_sqlite::ormDatabaseMigrateSqlite(c)
                                    : orm_migrate_mysql::ormDatabaseMigrateMysql(c);
        co_await std::move(migrating);
        co_return true;
    }

    // Counts through the fixture's direct connection, not through either client under test.
    // COUNT(*) yields one row even for an empty table, so an empty result means the query itself
    // failed, and -1 then matches no expected count.
    qint64 rowCount(const char *table)
    {
        const auto rows = direct()->rows(QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(QLatin1String(table)));
        return rows.isEmpty() ? -1 : rows.first().value("n").toLongLong();
    }

    // Puts the database back to having no tables, so that a later round is a first start again.
    void dropEverything()
    {
        auto d = direct();
        // SQLite keeps internal tables such as sqlite_sequence that it refuses to drop, hence the
        // name filter. The backticks in the DROP below are accepted by both databases.
        const auto tables = isSqlite() ? d->rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'")
                                       : d->rows("SELECT TABLE_NAME AS name FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()");
        for (const QVariantMap &row : tables)
            d->exec(QStringLiteral("DROP TABLE `%1`").arg(row.value("name").toString()));
    }

    // Goes through the program's own lookup and password check on the given client, so it also
    // shows that this client's connection works. An unknown name is false, the same as a refused
    // password.
    bool logsIn(const std::shared_ptr<AppPrismaClient> &c, const char *name, const char *password)
    {
        UserWhereInput byName;
        byName.userName = textEquals(name);
        const std::optional<User> account = await(c->user().findFirst(byName));
        if (!account)
            return false;
        return await(account_password::checkLogin(c, *account, password)).has_value();
    }
};

TEST_P(ConcurrencyTest, FirstStartByTwoCopiesAtOnceBuildsTheDatabaseOnce)
{
    timing::setScale(1.0); // real lock waits: the other copy hashes the default passwords meanwhile
    // How the two starts interleave differs from run to run, so the race is repeated. Round 0 uses
    // the database as the fixture hands it over; the later rounds empty it first.
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        if (round > 0)
            dropEverything();
        // New clients in each round, so none carries a connection or state over from the tables
        // just dropped.
        auto one = client();
        auto two = client();
        const auto [a, b] = together(connectAndMigrate(one), connectAndMigrate(two));
        EXPECT_FALSE(a.error) << errorText(a.error);
        EXPECT_FALSE(b.error) << errorText(b.error);
        // If both copies had seen an empty database and filled it, the counts here and below would
        // be doubled or one copy would have failed. One version row, two accounts and four groups
        // mean that the later copy found the work of the earlier one.
        EXPECT_EQ(rowCount("Migrate"), 1) << "one version row";
        EXPECT_EQ(direct()->rows("SELECT version FROM Migrate").value(0).value("version").toLongLong(), 4);
        EXPECT_EQ(rowCount("User"), 2);
        EXPECT_EQ(rowCount("tb_group"), 4);
        EXPECT_TRUE(direct()->tableExists("tb_device"));
        EXPECT_TRUE(logsIn(one, "admin", "804972"));
        EXPECT_TRUE(logsIn(two, "admin", "804972"));
        // Stops at the first failing round, so that the errors of later rounds do not bury it.
        if (HasFailure())
            break;
    }
}

// Two programs each with a client of their own on one migrated database.
class TwoCopiesTest : public ConcurrencyTest {
protected:
    void SetUp() override
    {
        ConcurrencyTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function only, so it has to
        // be tested here before the database is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        timing::setScale(1.0); // real lock waits between the two
        // One after the other on purpose: the first call builds the schema, the second finds it
        // current. The race in these tests is between later calls, not between the migrations.
        one = migratedClient();
        two = migratedClient();
    }

    TbGroupCreateInput groupRow(const QString &name)
    {
        TbGroupCreateInput row;
        row.name = name;
        row.type = connection_kind::usb;
        row.ipStart = QString("");
        row.ipEnd = QString("");
        return row;
    }

    // Reads the account afresh through the first client, also after the second one wrote. A
    // missing account gives a default-built User instead of an empty optional to dereference.
    User stored(qint64 accountId)
    {
        UserWhereInput byId;
        byId.id = intEquals(accountId);
        return await(one->user().findFirst(byId)).value_or(User{});
    }

    std::shared_ptr<AppPrismaClient> one, two;
};

TEST_P(TwoCopiesTest, GroupsAddedByBothAtOnceAreAllGrantedToTheAccount)
{
    QList<qint64> created;
    for (int round = 0; round < 5; ++round) {
        // The names differ (A0 and B0, then A1 and B1), so the unique key on names plays no part.
        // What the two contend for is the id list of account 1: each reads it, appends an id and
        // writes it back, and without serialising one append would overwrite the other.
        auto [a, b] = together(account_groups::createGroup(one, groupRow(QStringLiteral("A%1").arg(round)), 1),
                               account_groups::createGroup(two, groupRow(QStringLiteral("B%1").arg(round)), 1));
        ASSERT_FALSE(a.error) << errorText(a.error);
        ASSERT_FALSE(b.error) << errorText(b.error);
        created << a.value->group.id << b.value->group.id;
    }
    const QList<qint64> granted = stored(1).groupIdList();
    for (qint64 id : created)
        EXPECT_TRUE(granted.contains(id)) << "the grant of group " << id << " was lost; the list is "
                                          << stored(1).groupIds.toStdString();
    // These five ids are what the migration gives the default accounts. Five rounds add two groups
    // each, so the list should end with 5 + 10 = 15 ids.
    EXPECT_EQ(granted.mid(0, 5), (QList<qint64>{1, 2, 3, 4, 6})) << "the earlier grants stay first";
    EXPECT_EQ(granted.size(), 5 + created.size());

    // A grant on a list the program held in memory from before keeps what was added meanwhile.
    const auto spare = await(account_groups::createGroup(one, groupRow("spare"), std::nullopt));
    // Created with no account named, so nothing is granted and no account comes back.
    EXPECT_FALSE(spare.account.has_value());
    // The second client makes the grant and the first repeats it below. The list grows from 15 to
    // 16 once, and the repeat returns an equal record.
    const User after = await(account_groups::grantGroup(two, 1, spare.group.id));
    EXPECT_EQ(after.groupIdList().size(), granted.size() + 1);
    EXPECT_EQ(await(account_groups::grantGroup(one, 1, spare.group.id)), after) << "an id is granted once";
}

TEST_P(TwoCopiesTest, TheSameGroupNameFromBothAtOnceMakesOneGroup)
{
    for (int round = 0; round < 4; ++round) {
        const QString name = QStringLiteral("Hall %1").arg(round);
        auto [a, b] = together(account_groups::createGroup(one, groupRow(name), 1),
                               account_groups::createGroup(two, groupRow(name), 1));
        // Which copy wins is left open; both failing or both succeeding is wrong. Passing this
        // also guarantees that refused below is not null, which rethrow_exception needs.
        ASSERT_NE(bool(a.error), bool(b.error)) << "exactly one of the two is created";
        const std::exception_ptr refused = a.error ? a.error : b.error;
        EXPECT_THROW(std::rethrow_exception(refused), DuplicateError) << errorText(refused);
        EXPECT_EQ(direct()->rows("SELECT id FROM tb_group WHERE name = ?", {name}).size(), 1);
    }
    // A refused create grants nothing: the account holds the ids of the groups that exist.
    for (qint64 id : stored(1).groupIdList())
        EXPECT_TRUE(id == 2 || !direct()->rows("SELECT id FROM tb_group WHERE id = ?", {id}).isEmpty()) << id;

    // Renaming a group to a taken name is refused the same way.
    TbGroupUpdateInput rename;
    // COM is the name of default group 3, so the clash is with a row that neither client created
    // in this test.
    rename.name = setText("COM");
    const auto hall = await(account_groups::createGroup(one, groupRow("Yard"), std::nullopt));
    EXPECT_THROW(await(two->tbGroup().update(rename, TbGroupWhereUniqueInput{hall.group.id})), DuplicateError);
    // And so is an account name.
    UserCreateInput account;
    account.userName = "admin";
    account.password = "x";
    EXPECT_THROW(await(two->user().create(account)), DuplicateError);
}

TEST_P(TwoCopiesTest, DeletedGroupsLeaveEveryAccountsListWithTheDelete)
{
    UserCreateInput clerkRow;
    clerkRow.userName = "clerk";
    clerkRow.password = "x";
    clerkRow.type = user_type::user;
    const User clerk = await(one->user().create(clerkRow));
    const auto a = await(account_groups::createGroup(one, groupRow("A"), 1));
    const auto b = await(account_groups::createGroup(one, groupRow("B"), clerk.id));
    // B was granted to the clerk by its creation; A and 3 follow. Grants are appended, so the
    // expected order is that of granting, not of the ids.
    await(account_groups::grantGroup(one, clerk.id, a.group.id));
    await(account_groups::grantGroup(one, clerk.id, 3));
    ASSERT_EQ(stored(clerk.id).groupIdList(), (QList<qint64>{b.group.id, a.group.id, 3}));

    // One copy deletes A and COM while the other grants A again: whichever comes second sees the
    // first one's outcome.
    auto [deleted, granted] = together(account_groups::deleteGroups(one, {a.group.id, 3}),
                                       account_groups::grantGroup(two, 1, a.group.id));
    // The delete has to succeed in either order; only the grant may lose.
    ASSERT_FALSE(deleted.error) << errorText(deleted.error);
    EXPECT_EQ(deleted.value->count, 2);
    // If the grant runs first it changes nothing, as account 1 already holds A, and the delete
    // then takes A out. If the delete runs first, the grant finds no such group and raises. Both
    // orders must end in the same lists.
    if (granted.error) {
        EXPECT_THROW(std::rethrow_exception(granted.error), MissingRowError) << errorText(granted.error);
    }
    // Account 1 held 1,2,3,4,6 and A, and loses A and 3. Account 0, which neither call names,
    // loses 3 as well.
    EXPECT_EQ(stored(1).groupIdList(), (QList<qint64>{1, 2, 4, 6}));
    EXPECT_EQ(stored(clerk.id).groupIdList(), (QList<qint64>{b.group.id}));
    EXPECT_EQ(stored(0).groupIdList(), (QList<qint64>{1, 2, 4, 6}));
    EXPECT_THROW(await(account_groups::grantGroup(two, clerk.id, a.group.id)), MissingRowError);
    // There is no account 4711, so the grant half of the call fails, and the group row must not
    // remain without it.
    EXPECT_THROW(await(account_groups::createGroup(two, groupRow("C"), 4711)), MissingRowError);
    EXPECT_TRUE(direct()->rows("SELECT id FROM tb_group WHERE name = 'C'").isEmpty()) << "nothing was created";
}

STORE_INSTANTIATE(ConcurrencyTest);
// Googletest ties TEST_P cases to the fixture class named in them, so the derived fixture needs an
// instantiation of its own and does not rerun the base's cases.
STORE_INSTANTIATE(TwoCopiesTest);

} // namespace
