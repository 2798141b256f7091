// Two copies of the program on one database: two store clients, each with its own connection,
// working at the same moment.
#include "store_fixture.h"

#include "core/tool/timing.h"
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
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};

template <class T> QCoro::Task<> runInto(QCoro::Task<T> task, Outcome<T> *out)
{
    try {
        out->value.emplace(co_await std::move(task));
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

template <class T> std::pair<Outcome<T>, Outcome<T>> together(QCoro::Task<T> a, QCoro::Task<T> b)
{
    std::pair<Outcome<T>, Outcome<T>> out;
    auto first = runInto(std::move(a), &out.first);
    auto second = runInto(std::move(b), &out.second);
    const bool done = testsupport::waitUntil([&] { return out.first.done && out.second.done; }, std::chrono::seconds(120));
    EXPECT_TRUE(done) << "both tasks should end";
    return out;
}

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
    QCoro::Task<bool> connectAndMigrate(std::shared_ptr<AppPrismaClient> c)
    {
        auto connecting = c->connect();
        co_await std::move(connecting);
        auto migrating = isSqlite() ? orm_migrate_sqlite::ormDatabaseMigrateSqlite(c)
                                    : orm_migrate_mysql::ormDatabaseMigrateMysql(c);
        co_await std::move(migrating);
        co_return true;
    }

    qint64 rowCount(const char *table)
    {
        const auto rows = direct()->rows(QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(QLatin1String(table)));
        return rows.isEmpty() ? -1 : rows.first().value("n").toLongLong();
    }

    void dropEverything()
    {
        auto d = direct();
        const auto tables = isSqlite() ? d->rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'")
                                       : d->rows("SELECT TABLE_NAME AS name FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()");
        for (const QVariantMap &row : tables)
            d->exec(QStringLiteral("DROP TABLE `%1`").arg(row.value("name").toString()));
    }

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
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        if (round > 0)
            dropEverything();
        auto one = client();
        auto two = client();
        const auto [a, b] = together(connectAndMigrate(one), connectAndMigrate(two));
        EXPECT_FALSE(a.error) << errorText(a.error);
        EXPECT_FALSE(b.error) << errorText(b.error);
        EXPECT_EQ(rowCount("Migrate"), 1) << "one version row";
        EXPECT_EQ(direct()->rows("SELECT version FROM Migrate").value(0).value("version").toLongLong(), 4);
        EXPECT_EQ(rowCount("User"), 2);
        EXPECT_EQ(rowCount("tb_group"), 4);
        EXPECT_TRUE(direct()->tableExists("tb_device"));
        EXPECT_TRUE(logsIn(one, "admin", "804972"));
        EXPECT_TRUE(logsIn(two, "admin", "804972"));
        if (HasFailure())
            break;
    }
}

STORE_INSTANTIATE(ConcurrencyTest);

} // namespace
