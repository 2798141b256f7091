// What only the SQLite file does: a seeding that fails halfway is rolled back with its table and
// done again at the next migration.
#include "store_fixture.h"

#include "orm/orm_migrate_sqlite.h"

#include <gmock/gmock.h>

using namespace orm;
using storetest::StoreTest;
using ::testing::HasSubstr;

namespace {

class SqliteOnlyTest : public StoreTest {};

TEST_P(SqliteOnlyTest, SeedingThatFailedIsDoneAgain)
{
    // Another table holds an index of the name the account table's unique index needs: creating
    // that index (after the table) fails.
    auto d = direct();
    d->exec("CREATE TABLE other (x TEXT)");
    d->exec("CREATE INDEX \"User_userName_key\" ON other(x)");

    auto db = client();
    await(db->connect());
    testing::internal::CaptureStdout();
    await(orm_migrate_sqlite::ormDatabaseMigrateSqlite(db));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("ensure User fail: "));
    EXPECT_FALSE(direct()->tableExists("User")) << "no account table without its accounts";
    EXPECT_EQ(await(db->tbGroup().count()), 4);

    direct()->exec("DROP INDEX \"User_userName_key\"");
    await(orm_migrate_sqlite::ormDatabaseMigrateSqlite(db));
    const auto users = await(db->user().findMany());
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(users[0].userName, QString("testAdmin"));
    EXPECT_EQ(users[1].userName, QString("admin"));
}

STORE_INSTANTIATE(SqliteOnlyTest);

} // namespace
