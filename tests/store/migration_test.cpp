// Migrations on a real database: a new database, an old one, one already current, tables that
// exist without rows, and a step that fails and is tried again.
#include "store_fixture.h"

#include "core/tool/app_preferences.h"
#include "orm/orm_migrate_mysql.h"
#include "orm/orm_migrate_sqlite.h"
#include "orm/password_verifier.h"

#include <gmock/gmock.h>

using namespace orm;
using storetest::StoreTest;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class MigrationTest : public StoreTest {
protected:
    // The program's own statements for the database in use, so tables that a test creates
    // beforehand match those the migration would create.
    const orm_migrate::MigrationSql &sql() const
    {
        return isSqlite() ? orm_migrate_sqlite::sql() : orm_migrate_mysql::sql();
    }

    // Not a coroutine itself: it hands on the task of the migration for this database, and the
    // caller awaits it. The client is moved into that task.
    QCoro::Task<void> migration(std::shared_ptr<AppPrismaClient> c) const
    {
        return isSqlite() ? orm_migrate_sqlite::ormDatabaseMigrateSqlite(std::move(c))
                          : orm_migrate_mysql::ormDatabaseMigrateMysql(std::move(c));
    }

    // Reads the stored version past the client. It uses EXPECT because a fatal assertion cannot
    // stand in a function that returns a value; with no row it fails the test and returns -1,
    // which is no version. Do not call it while the row is deliberately missing.
    qint64 version()
    {
        const auto rows = direct()->rows("SELECT version FROM Migrate");
        EXPECT_EQ(rows.size(), 1) << "one version row";
        return rows.isEmpty() ? -1 : rows.first().value("version").toLongLong();
    }

    // A database as an early version left it: at version 1, tb_device without its last three
    // columns, one device stored, the account table empty.
    void createVersionOneDatabase()
    {
        // Has to run before a client migrates, since it creates the tables without checking
        // whether they exist.
        auto d = direct();
        d->exec(sql().createMigrate);
        d->exec("INSERT INTO Migrate (id, version) VALUES (1, 1)");
        d->exec(sql().createUser("User"));
        // The statement is empty for a database that needs no separate index step, and an empty
        // text is not something to execute.
        if (!sql().createUserIndex.isEmpty())
            d->exec(sql().createUserIndex);
        d->exec(sql().createGroup("tb_group"));
        // Written out here because the program's current statement already includes the three
        // columns this database has to lack.
        d->exec(isSqlite() ? "CREATE TABLE tb_device (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, group_id INTEGER NOT NULL, "
                             "name TEXT NOT NULL, status INTEGER, model TEXT NOT NULL, interface INTEGER NOT NULL, sn TEXT, "
                             "version TEXT, serial_number TEXT, baud_rate INTEGER, parity_check TEXT, stop_bit TEXT, ip TEXT, "
                             "port TEXT, lpt TEXT)"
                           : "CREATE TABLE tb_device (id INTEGER NOT NULL AUTO_INCREMENT PRIMARY KEY, group_id INTEGER NOT NULL, "
                             "name VARCHAR(191) NOT NULL, status INTEGER NULL, model VARCHAR(191) NOT NULL, interface INTEGER NOT NULL, "
                             "sn VARCHAR(191) NULL, version VARCHAR(191) NULL, serial_number VARCHAR(191) NULL, baud_rate INTEGER NULL, "
                             "parity_check VARCHAR(191) NULL, stop_bit VARCHAR(191) NULL, ip VARCHAR(191) NULL, port VARCHAR(191) NULL, "
                             "lpt VARCHAR(191) NULL)");
        d->exec("INSERT INTO tb_device (group_id, name, model, interface, sn) VALUES (1, 'old', 'M', 0, 'SN1')");
    }

    // The columns the early version lacked are there, and its one device is read as stored.
    void expectTheOldDeviceWithEveryColumn(const std::shared_ptr<AppPrismaClient> &db)
    {
        const QStringList columns = direct()->columns("tb_device");
        for (const char *column : {"update_time", "ShowSN", "ShowModel"})
            EXPECT_TRUE(columns.contains(column)) << column;
        // Read through the client, so the mapping to records is covered too. The ASSERT below
        // leaves this helper only; the calling test goes on.
        const auto devices = await(db->tbDevice().findMany());
        ASSERT_EQ(devices.size(), 1);
        EXPECT_EQ(devices[0].name, QString("old"));
        EXPECT_EQ(devices[0].sn, QString("SN1"));
        // A row stored before the column existed holds NULL there, which has to be read as no
        // value and not as an empty text.
        EXPECT_FALSE(devices[0].showSN.has_value());
        EXPECT_FALSE(devices[0].showModel.has_value());
    }

    // Makes a migration step fail at its last act: the trigger rejects an UPDATE of the version
    // row, while reads, inserts and schema changes still work. Passing false drops the trigger, so
    // a call with true must have come before. Both databases raise the same text, which lets the
    // test look for one message.
    void refuseVersionChanges(bool refuse)
    {
        auto d = direct();
        if (!refuse)
            d->exec("DROP TRIGGER refuse_version");
        else if (isSqlite())
            d->exec("CREATE TRIGGER refuse_version BEFORE UPDATE ON Migrate BEGIN SELECT RAISE(ABORT, 'version locked'); END");
        else
            d->exec("CREATE TRIGGER refuse_version BEFORE UPDATE ON Migrate FOR EACH ROW "
                    "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'version locked'");
    }
};

TEST_P(MigrationTest, NewDatabaseGetsCurrentSchemaAndDefaultRows)
{
    auto db = client();
    // Connected before the capture starts, so that the captured text comes from the migration
    // alone.
    await(db->connect());
    testing::internal::CaptureStdout();
    await(migration(db));
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(version(), currentSchemaVersion);
    // A new tb_device is created with these columns in place, so the later steps that add them to
    // old databases run here as well and must step over them.
    for (const char *column : {"update_time", "ShowSN", "ShowModel"})
        EXPECT_THAT(out, HasSubstr(std::string("column ") + column + " already exists, skip"));
    EXPECT_THAT(out, HasSubstr("User table created with default accounts"));
    EXPECT_THAT(out, HasSubstr("tb_group created with default groups"));

    const auto users = await(db->user().findMany());
    ASSERT_EQ(users.size(), 2);
    // Id 0 is stored on purpose. MySQL by default takes 0 in an auto-increment column as a request
    // for the next number, so this shows that the migration got round that.
    EXPECT_EQ(users[0].id, 0);
    EXPECT_EQ(users[0].userName, QString("testAdmin"));
    EXPECT_EQ(users[0].type, user_type::testAdmin);
    EXPECT_EQ(users[1].id, 1);
    EXPECT_EQ(users[1].userName, QString("admin"));
    EXPECT_EQ(users[1].type, user_type::superAdmin);
    // The group list contains 2, though no default group has that id; see the expected groups
    // below.
    for (const User &u : users) {
        EXPECT_EQ(u.model, QString(" "));
        EXPECT_EQ(u.addDelFlag, 1);
        EXPECT_EQ(u.editFlag, 1);
        EXPECT_EQ(u.groupIds, QString("1,2,3,4,6"));
        EXPECT_TRUE(password_verifier::isVerifier(u.password)) << u.password.toStdString();
        // 191 is the width of the MySQL text columns in the device table above. SQLite enforces no
        // such width, so a verifier that is too long would go unnoticed there without this check.
        EXPECT_LE(u.password.size(), 191);
    }
    EXPECT_TRUE(password_verifier::check(users[1].password, "804972").accepted);
    EXPECT_TRUE(password_verifier::check(users[0].password, "618").accepted);
    // The other account's password must be refused, otherwise a check that accepts everything
    // would pass the two lines above.
    EXPECT_FALSE(password_verifier::check(users[1].password, "618").accepted);

    struct G { qint64 id; const char *name; qint64 type; };
    // The ids have gaps (no 2 and no 5), so the groups are compared by their stored ids and not by
    // position.
    const G expected[] = {{1, "defaultGroupName", connection_kind::usb}, {3, "COM", connection_kind::com},
                          {4, "netGroupName", connection_kind::ethernet}, {6, "broadcastGroup", connection_kind::broadcast}};
    const auto groups = await(db->tbGroup().findMany());
    ASSERT_EQ(groups.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(groups[i].id, expected[i].id);
        EXPECT_EQ(groups[i].name, QString(expected[i].name));
        EXPECT_EQ(groups[i].type, expected[i].type);
        EXPECT_EQ(groups[i].ipStart, QString(""));
        EXPECT_EQ(groups[i].ipEnd, QString(""));
    }

    // New rows take fresh ids; the unique index refuses a second "admin".
    User extra = users[1];
    // The copy still carries id 1 from the admin record, yet the new row gets 2: creating from a
    // record leaves the id to the database.
    extra.userName = "second";
    EXPECT_EQ(await(db->user().create(UserCreateInput::fromRecord(extra))).id, 2);
    QString error;
    // Sent past the client, so the refusal can come only from the database's own unique index and
    // not from a check in the program.
    EXPECT_FALSE(direct()->exec("INSERT INTO User (userName, password, model, type, add_del_flag, edit_flag, group_ids) "
                                "VALUES ('admin', 'x', '', 2, 0, 0, '')", {}, &error));
    TbGroup g;
    g.name = "new";
    // The highest default id is 6, so the next is 7; the gaps at 2 and 5 are not filled.
    EXPECT_EQ(await(db->tbGroup().create(TbGroupCreateInput::fromRecord(g))).id, 7);
}

TEST_P(MigrationTest, GroupNamesBecomeUniqueAndSharedNamesAreRenamedOnce)
{
    // A database from before the key on group names, holding groups that share a name.
    auto db = migratedClient();
    // The key has to go first, or the inserts below would be refused. Index names are unique
    // across a SQLite database but belong to a table in MySQL, hence the ON part. The version row
    // is left at the current version.
    direct()->exec(isSqlite() ? "DROP INDEX tb_group_name_key" : "DROP INDEX tb_group_name_key ON tb_group");
    direct()->exec("INSERT INTO tb_group (id, name, type, ip_start, ip_end) VALUES (7, 'Hall', 0, '', ''), "
                   "(8, 'Hall', 1, '1.1.1.1', ''), (9, 'COM', 1, '', ''), (10, 'Hall', 2, '', ''), (11, 'Hall (8)', 0, '', '')");
    // Account 1 refers to two of the groups about to be renamed. Renaming keeps the ids, so this
    // list must come out unchanged.
    direct()->exec("UPDATE User SET group_ids = '1,8,9' WHERE id = 1");
    testing::internal::CaptureStdout();
    // The database already counts as current, so the key has to be restored by a check of its own
    // and not by a numbered step.
    await(migration(db));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("tb_group name key created"));

    QStringList rows;
    for (const QVariantMap &r : direct()->rows("SELECT id, name, type, ip_start FROM tb_group ORDER BY id"))
        rows.append(QStringLiteral("%1 %2 %3 %4").arg(r.value("id").toString(), r.value("name").toString(),
                                                       r.value("type").toString(), r.value("ip_start").toString()));
    // The lowest id keeps a shared name and the others get their id appended: 9 becomes COM (9)
    // and 10 becomes Hall (10). Group 8 would become Hall (8), but group 11 has that name already,
    // so the suffix is added once more. The blank at the end of most rows is an empty ip_start.
    EXPECT_EQ(rows, (QStringList{"1 defaultGroupName 0 ", "3 COM 1 ", "4 netGroupName 2 ", "6 broadcastGroup 3 ",
                                 "7 Hall 0 ", "8 Hall (8) (8) 1 1.1.1.1", "9 COM (9) 1 ", "10 Hall (10) 2 ",
                                 "11 Hall (8) 0 "}));
    EXPECT_EQ(direct()->rows("SELECT group_ids FROM User WHERE id = 1").value(0).value("group_ids").toString(), QString("1,8,9"));

    TbGroupCreateInput again;
    again.name = "Hall";
    EXPECT_THROW(await(db->tbGroup().create(again)), DuplicateError);
    // With the key back in place a second run has nothing to rename; otherwise the suffixes would
    // grow with every start.
    testing::internal::CaptureStdout();
    await(migration(db));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), Not(HasSubstr("renamed")));
    // Four default groups and the five inserted ones: shared names are renamed, not merged or
    // deleted.
    EXPECT_EQ(direct()->rows("SELECT id FROM tb_group").size(), 9);
}

TEST_P(MigrationTest, InitialPasswordsAreSettings)
{
    // Set before the client is made, because the passwords are read while the default accounts are
    // created.
    AppPreferences::setValue("initialAdminPassword", "s3cret-admin");
    AppPreferences::setValue("initialTestAdminPassword", "472");
    auto db = migratedClient();
    // Preferences are not part of the database, so they are removed at once to keep later tests on
    // the built-in defaults.
    AppPreferences::remove("initialAdminPassword");
    AppPreferences::remove("initialTestAdminPassword");
    const auto users = await(db->user().findMany());
    ASSERT_EQ(users.size(), 2);
    EXPECT_TRUE(password_verifier::check(users[0].password, "472").accepted);
    EXPECT_TRUE(password_verifier::check(users[1].password, "s3cret-admin").accepted);
    // The setting replaces the built-in password instead of adding a second one that works.
    EXPECT_FALSE(password_verifier::check(users[1].password, "804972").accepted);
    // What is stored is a verifier, so the configured text must not appear inside it.
    EXPECT_FALSE(users[1].password.contains("s3cret-admin"));
}

TEST_P(MigrationTest, CurrentDatabaseIsLeftAsItIs)
{
    auto db = migratedClient();
    // A deleted default account and a renamed default group are two changes that a migration
    // refilling its defaults would undo.
    UserWhereInput testAdmin;
    testAdmin.userName = textEquals("testAdmin");
    ASSERT_EQ(await(db->user().deleteMany(testAdmin)).count, 1);
    TbGroupUpdateInput rename;
    rename.name = setText("renamed");
    await(db->tbGroup().update(rename, {1}));

    testing::internal::CaptureStdout();
    await(migration(db));
    const std::string out = testing::internal::GetCapturedStdout();
    // Silence about defaults and columns shows that the steps were not run again, not merely that
    // they had no effect.
    EXPECT_THAT(out, ::testing::Not(HasSubstr("created with default")));
    EXPECT_THAT(out, ::testing::Not(HasSubstr("column")));
    EXPECT_EQ(version(), currentSchemaVersion);
    EXPECT_EQ(await(db->user().count()), 1);
    TbGroupWhereInput one;
    one.id = intEquals(1);
    EXPECT_EQ(await(db->tbGroup().findFirst(one))->name, QString("renamed"));
}

TEST_P(MigrationTest, ExistingEmptyAccountTableGetsNoDefaults)
{
    auto d = direct();
    // The account table alone exists, without rows and without a version table, so the migration
    // starts from the beginning and meets it.
    d->exec(sql().createUser("User"));
    auto db = migratedClient();
    // Default rows go with creating a table, not with finding it empty: the accounts stay at none,
    // while tb_group, created in this run, gets its four groups.
    EXPECT_EQ(await(db->user().count()), 0);
    EXPECT_EQ(await(db->tbGroup().count()), 4);
    EXPECT_EQ(version(), currentSchemaVersion);
}

TEST_P(MigrationTest, OldDatabaseGainsTheNewColumns)
{
    createVersionOneDatabase();
    testing::internal::CaptureStdout();
    // migratedClient runs the migration itself, so the capture has to surround it.
    auto db = migratedClient();
    const std::string out = testing::internal::GetCapturedStdout();
    for (const char *column : {"update_time", "ShowSN", "ShowModel"})
        EXPECT_THAT(out, HasSubstr(std::string("add column ") + column + " success"));
    EXPECT_EQ(version(), currentSchemaVersion);
    expectTheOldDeviceWithEveryColumn(db);
    EXPECT_EQ(await(db->user().count()), 0); // the account table existed (empty): left alone
}

TEST_P(MigrationTest, FailedStepKeepsItsVersionAndIsTriedAgain)
{
    createVersionOneDatabase();
    // Comes after the tables are made, because the trigger needs the Migrate table to exist.
    refuseVersionChanges(true);
    auto db = client();
    await(db->connect());
    // Caught by hand because the message matters: it has to be the trigger's text, passed on from
    // the database.
    try {
        await(migration(db));
        FAIL() << "the migration must report the failed step";
    } catch (const StoreError &e) {
        EXPECT_THAT(std::string(e.what()), HasSubstr("version locked"));
    }
    // The failed step leaves the old number, which is what makes the next start try it again.
    EXPECT_EQ(version(), 1);
    // Checked on SQLite alone because MySQL commits a schema change at once and cannot roll it
    // back. There the column may remain, and the second run has to cope with finding it.
    if (isSqlite()) { // the column addition was rolled back with its version change
        EXPECT_FALSE(direct()->columns("tb_device").contains("update_time"));
    }

    // The trigger goes first, or the second attempt would fail at the same place. The same client
    // is used again, so a failed migration must not leave its connection unusable, for example
    // inside an open transaction.
    refuseVersionChanges(false);
    await(migration(db));
    EXPECT_EQ(version(), currentSchemaVersion);
    const QStringList columns = direct()->columns("tb_device");
    for (const char *column : {"update_time", "ShowSN", "ShowModel"})
        EXPECT_TRUE(columns.contains(column)) << column;
}

TEST_P(MigrationTest, MissingVersionRowStartsFromTheBeginningAndKeepsTheDevices)
{
    // tb_device exists already (without its last three columns): the first step takes it as it
    // is, the later steps add the columns, and the stored device stays.
    createVersionOneDatabase();
    // The table stays and its row goes, a state different from a new database, which has no
    // Migrate table at all.
    direct()->exec("DELETE FROM Migrate");
    auto db = client();
    await(db->connect());
    await(migration(db));
    // version() also checks that there is exactly one row, so the migration must have put the
    // missing one back.
    EXPECT_EQ(version(), currentSchemaVersion);
    expectTheOldDeviceWithEveryColumn(db);
}

TEST_P(MigrationTest, MissingColumnIsAnErrorNeverAValue)
{
    // A database whose version row says current while tb_device lacks ShowSN and ShowModel.
    createVersionOneDatabase();
    // Adds the first of the three columns by hand, so that the device query fails on ShowSN and
    // not already on update_time.
    direct()->exec("ALTER TABLE tb_device ADD COLUMN update_time INTEGER NULL");
    // Claims the current version for a table that is not current. The client below connects
    // without migrating, so nothing adds the missing columns.
    direct()->exec("UPDATE Migrate SET version = 4");
    auto db = client();
    await(db->connect());
    try {
        // SQLite can read a double-quoted name that matches no column as a plain string. The query
        // would then succeed and give the device the text ShowSN as its value, which is what the
        // failure message would print.
        const auto devices = await(db->tbDevice().findMany());
        FAIL() << "reading a column that does not exist must raise; read ShowSN as \""
               << devices.value(0).showSN.value_or("(none)").toStdString() << "\"";
    } catch (const StoreError &e) {
        EXPECT_THAT(std::string(e.what()), HasSubstr("ShowSN"));
    }
    TbDeviceCreateInput row;
    row.name = "new";
    row.model = "M";
    row.groupId = 1;
    // Filled in so that the insert has a value for the missing column and cannot succeed by
    // leaving it out.
    row.showSN = "S";
    EXPECT_THROW(await(db->tbDevice().create(row)), StoreError);
    // The one row is the device stored by the early version.
    EXPECT_EQ(direct()->rows("SELECT id FROM tb_device").size(), 1) << "nothing was written";
}

STORE_INSTANTIATE(MigrationTest);

} // namespace
