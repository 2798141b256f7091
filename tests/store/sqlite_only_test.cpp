// What only the SQLite file does: a seeding that fails halfway is rolled back with its table and
// done again at the next migration; a file deleted under an open connection and put back.
#include "store_fixture.h"

#include <QFile>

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

TEST_P(SqliteOnlyTest, DeletedFileFailsWithItsReasonAndIsOpenedAgainOnceItIsBack)
{
    auto db = migratedClient();
    TbDeviceCreateInput row;
    row.name = "before";
    row.model = "M";
    row.groupId = 1;
    await(db->tbDevice().create(row));
    const QString file = settings().sqliteFile;
    const QString saved = file + ".saved";
    ASSERT_TRUE(QFile::copy(file, saved));
    ASSERT_TRUE(QFile::remove(file));

    row.name = "during";
    try {
        await(db->tbDevice().create(row));
        FAIL() << "a write to a deleted database file must raise";
    } catch (const ConnectionError &e) {
        EXPECT_THAT(std::string(e.what()), HasSubstr("no longer exists"));
        EXPECT_THAT(std::string(e.what()), HasSubstr(file.toStdString()));
    }
    EXPECT_THROW(await(db->tbDevice().findMany()), ConnectionError) << "nothing is read from the deleted file";
    EXPECT_FALSE(QFile::exists(file)) << "no empty database is made in its place";

    ASSERT_TRUE(QFile::copy(saved, file));
    row.name = "after";
    await(db->tbDevice().create(row));
    QStringList names;
    for (const QVariantMap &r : direct()->rows("SELECT name FROM tb_device ORDER BY id"))
        names.append(r.value("name").toString());
    EXPECT_EQ(names, (QStringList{"before", "after"})) << "the write went to the file that is back";
}

STORE_INSTANTIATE(SqliteOnlyTest);

} // namespace
