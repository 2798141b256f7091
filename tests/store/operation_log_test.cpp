// The operation-log database: where it lies, its tables, seeding from the shipped seed files
// (and from damaged ones), one open for every caller, and the log lines of the operator.
#include "core/tool/error_hooks.h"
#include "core/tool/localization.h"
#include "core/tool/timing.h"
#include "databases/app_database.h"
#include "databases/logs_code.h"
#include "orm/current_user.h"
#include "orm/store_error.h"

#include "support/await_task.h"
#include "support/temp_program_dir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using ::testing::HasSubstr;

namespace {

// Each name is both a table and the name of its seed file, <name>.json in the assets folder. The
// first-open test compares row counts for these six; the other five tables it looks for have no
// seed file listed here.
const char *kSeedTables[] = {"tb_fun", "tb_printer", "tb_model", "tb_menu_fun", "tb_menu", "tb_printer_menu"};

// GlobalDB is shared by the whole process, while the program folder and the list of reported
// errors are the fixture's. The fixture therefore closes the database after each test, so that the
// next open() starts from the folder of its own test.
class OperationLogTest : public testsupport::ProgramDirTest {
protected:
    void SetUp() override
    {
        // The observer holds a pointer to this fixture and must be taken off before the fixture is
        // destroyed, which TearDown() does.
        error_hooks::setObserver([this](const QString &line) { reported.append(line); });
        orm::clearCurrentUser();
    }
    void TearDown() override
    {
        // Closing comes first, while the observer is still in place, so an error reported by the
        // close still has a live list to go to.
        testsupport::await(GlobalDB::instance().close());
        error_hooks::setObserver({});
        orm::clearCurrentUser();
    }

    // Asks GlobalDB on every call instead of keeping the pointer, so a call after close() opens
    // the file again.
    AppDatabase *open() { return testsupport::await(GlobalDB::instance().database()); }

    // A look at the file with a connection of the test's own.
    qint64 scalar(const QString &sql)
    {
        // The value -1 is returned together with a recorded failure when the query fails or gives
        // no row, so it is not mistaken for a count.
        qint64 value = -1;
        {
            // Call this only after open(): SQLite creates a missing file when it connects, and the
            // check would then look at an empty database.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "oplog-check");
            db.setDatabaseName(programDir.file("databases/app.db"));
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                value = q.value(0).toLongLong();
            else
                ADD_FAILURE() << sql.toStdString();
            db.close();
        }
        // Must stay outside the block above. Qt expects every QSqlDatabase and QSqlQuery of a
        // connection to be gone before its name is removed, and the next call uses the same name
        // again.
        QSqlDatabase::removeDatabase("oplog-check");
        return value;
    }

    // The table name goes into the text itself because SQL cannot bind a name as a parameter.
    qint64 rowsOf(const char *table) { return scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)); }

    // Counts the entries of RECORDS, the number of rows a complete seeding should give. A file
    // that cannot be read fails the test, and parsing the empty text then throws.
    static size_t seedRows(const QString &assetsDir, const char *table)
    {
        QFile f(QDir(assetsDir).filePath(QString(table) + ".json"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << table;
        return nlohmann::json::parse(f.readAll().toStdString()).at("RECORDS").size();
    }

    // The text is written unparsed, so a test may supply rows of the wrong shape. It must be
    // called before the first open(), since later opens do not seed.
    void writeSeed(const char *table, const char *json) { programDir.write(QString("data/app_assets/assets/") + table + ".json", json); }

    // Opens the database if it is closed. Callers that depend on the order of the lines sort them
    // themselves.
    QList<LogsEntity> lines() { return testsupport::await(open()->logsDao().findAll()); }

    QStringList reported;
};

TEST_F(OperationLogTest, FirstOpenCreatesTheFileBesideTheProgramWithItsTables)
{
    programDir.copyAssets();
    const QString elsewhere = QDir::currentPath() + "/databases/app.db";
    // The working folder may already hold such a file from elsewhere, so the test compares before
    // and after instead of demanding that there is none.
    const bool existedElsewhere = QFile::exists(elsewhere);
    AppDatabase *db = open();
    EXPECT_EQ(db->file(), programDir.file("databases/app.db"));
    EXPECT_TRUE(QFile::exists(programDir.file("databases/app.db")));
    EXPECT_EQ(QFile::exists(elsewhere), existedElsewhere) << "nothing is written below the working folder";

    EXPECT_EQ(scalar("PRAGMA user_version"), 1);
    // Only the listed names are counted, so 11 means that each of them exists, and further tables
    // would not disturb the check.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN ('tb_fun', 'tb_menu', "
                     "'tb_menu_fun', 'tb_model', 'tb_printer', 'tb_printer_menu', 'tb_test', 'tb_group', 'tb_device', "
                     "'tb_user', 'tb_logs')"),
              11);
    const QString assets = programDir.file("data/app_assets/assets");
    for (const char *table : kSeedTables)
        EXPECT_EQ(rowsOf(table), qint64(seedRows(assets, table))) << table;
    EXPECT_TRUE(reported.isEmpty()) << reported.join("\n").toStdString();
    // A seed row that names its group "groupId" and its port as text.
    EXPECT_EQ(scalar("SELECT group_id FROM tb_printer WHERE id = 2"), 4);
    EXPECT_EQ(scalar("SELECT port FROM tb_printer WHERE id = 2"), 9100);
    EXPECT_TRUE(lines().isEmpty());
}

TEST_F(OperationLogTest, LaterOpensDoNotSeedAgain)
{
    programDir.copyAssets();
    open();
    const qint64 before = rowsOf("tb_fun");
    testsupport::await(GlobalDB::instance().close());
    open();
    // A second seeding would show either as more rows or, where the ids collide, as reported
    // errors; hence both checks.
    EXPECT_EQ(rowsOf("tb_fun"), before);
    EXPECT_TRUE(reported.isEmpty()) << reported.join("\n").toStdString();
}

TEST_F(OperationLogTest, SeedRowsFollowTheirFilesRules)
{
    // The second row gives its id as the text "1", which counts as the same id as the number 1
    // before it. The third has no fun_name. Only the first is stored.
    writeSeed("tb_fun", R"({"RECORDS": [
        {"id": 1, "instructions_type": "ESC", "fun_name": "a", "fun_code": "00 ", "type": "1", "fun_sign": null},
        {"id": "1", "instructions_type": "ESC", "fun_name": "same id", "fun_code": "00 ", "type": "1"},
        {"id": 2, "instructions_type": "ESC", "fun_code": "00 ", "type": "1"}]})");
    writeSeed("tb_printer", R"({"RECORDS": [
        {"id": "7", "groupId": 3, "port": "9100", "create_time": 1, "update_time": "2"}]})");
    // The first row has a text id and is kept; the second has the number 3 and is refused. The
    // tb_menu_fun rows below follow the opposite rule: the number 1 is kept and the text "2"
    // refused.
    writeSeed("tb_model", R"({"RECORDS": [
        {"model": "A", "id": "1", "instructions_type": "ESC", "create_time": "1", "update_time": "1"},
        {"model": "B", "id": 3, "instructions_type": "ESC", "create_time": "1", "update_time": "1"}]})");
    writeSeed("tb_menu_fun", R"({"RECORDS": [
        {"id": 1, "fun_id": 1, "menu_id": "1", "model": "A", "create_time": 1, "update_time": 1},
        {"id": "2", "fun_id": 1, "menu_id": "1", "model": "A", "create_time": 1, "update_time": 1}]})");
    // tb_menu.json is missing: the seeding stops there.
    writeSeed("tb_printer_menu", R"({"RECORDS": [
        {"id": 1, "model": "A", "menu_id": "1", "menu_name": "m", "create_time": 1, "update_time": 1}]})");
    open();

    EXPECT_EQ(rowsOf("tb_fun"), 1) << "a duplicate id and a row without fun_name are lost alone";
    EXPECT_EQ(rowsOf("tb_printer"), 1);
    EXPECT_EQ(scalar("SELECT length(name) + length(remark) FROM tb_printer WHERE id = 7"), 0) << "missing texts are empty";
    EXPECT_EQ(scalar("SELECT port FROM tb_printer WHERE id = 7"), 9100);
    EXPECT_EQ(rowsOf("tb_model"), 1) << "tb_model ids must be texts";
    EXPECT_EQ(rowsOf("tb_menu_fun"), 1) << "tb_menu_fun ids must be numbers";
    EXPECT_EQ(rowsOf("tb_menu"), 0);
    // The one tb_printer_menu row is well formed, so a count of 0 comes from the seeding having
    // stopped and not from the row.
    EXPECT_EQ(rowsOf("tb_printer_menu"), 0) << "tables after a missing seed file stay empty";
    // The five reports are two rows of tb_fun, one of tb_model, one of tb_menu_fun and the missing
    // tb_menu.json. The tables after the missing file add none.
    EXPECT_EQ(reported.size(), 5) << reported.join("\n").toStdString();
    EXPECT_THAT(reported.join("\n").toStdString(), HasSubstr("tb_menu.json"));
}

TEST_F(OperationLogTest, CallersDuringTheFirstOpenShareIt)
{
    programDir.copyAssets();
    auto first = GlobalDB::instance().database();
    // Asked for before the first request is awaited, so neither caller has a finished database to
    // start from.
    auto second = GlobalDB::instance().database();
    AppDatabase *a = testsupport::await(std::move(first));
    AppDatabase *b = testsupport::await(std::move(second));
    EXPECT_EQ(a, b);
    // Equal pointers alone would not rule out a double seeding; the row count does.
    EXPECT_EQ(rowsOf("tb_fun"), qint64(seedRows(programDir.file("data/app_assets/assets"), "tb_fun")));
}

TEST_F(OperationLogTest, CallerWaitingBehindACloseGetsTheReopenedDatabase)
{
    programDir.copyAssets();
    orm::User operatorAccount;
    operatorAccount.userName = "admin";
    orm::setCurrentUser(operatorAccount);
    // The first caller, the close and a second caller all wait for the one open; the close
    // takes the database away before the second caller resumes.
    auto first = GlobalDB::instance().database();
    auto closing = GlobalDB::instance().close();
    auto second = GlobalDB::instance().database();
    // The pointer from the first caller is dropped on purpose, since the close that follows makes
    // it useless.
    testsupport::await(std::move(first));
    testsupport::await(std::move(closing));
    AppDatabase *db = testsupport::await(std::move(second));
    ASSERT_NE(db, nullptr);
    LogsEntity line;
    line.user = "admin";
    line.content = "after close";
    testsupport::await(db->logsDao().insertItem(line));
    // lines() goes through GlobalDB again, so the line is read from the database that is current
    // after the close.
    EXPECT_EQ(lines().value(0).content, QString("after close"));
}

TEST_F(OperationLogTest, LinesNameTheOperatorAndTheTime)
{
    programDir.copyAssets();
    orm::User op;
    op.userName = "operator1";
    orm::setCurrentUser(op);
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    LogsCode::dataBaseLog(LogsCode::user, "operator1");
    LogsCode::successLog("version updated");
    // The log calls hand back nothing to wait on, so the test polls until both lines are in the
    // table.
    ASSERT_TRUE(testsupport::waitUntil([&] { return lines().size() == 2; }));
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    QList<LogsEntity> all = lines();
    // Sorting by id puts the lines in the order they were stored, without relying on the order
    // findAll() returns. The ids can be dereferenced because these records come from the table.
    std::sort(all.begin(), all.end(), [](const LogsEntity &x, const LogsEntity &y) { return *x.id < *y.id; });
    // The expected text is built with translate(), so the check holds in whichever language is
    // active.
    EXPECT_EQ(all[0].content, " " + translate("create/edit") + " operator1 " + translate("editUserSuccess"));
    EXPECT_EQ(all[1].content, QString("version updated"));
    for (const LogsEntity &line : all) {
        EXPECT_EQ(line.user, QString("operator1"));
        ASSERT_TRUE(line.createdAt.has_value());
        // The time is in milliseconds since the epoch and must lie between the two clock readings
        // taken around the calls.
        EXPECT_GE(*line.createdAt, before);
        EXPECT_LE(*line.createdAt, after);
    }
    EXPECT_EQ(LogsCode::dataBaseLogText(LogsCode::group, "g"), " " + translate("create/edit") + " g " + translate("editGroupSuccess"));
    EXPECT_EQ(LogsCode::dataBaseLogText(LogsCode::printer, "p"), " " + translate("create/edit") + " p " + translate("editPrinterSuccess"));
}

TEST_F(OperationLogTest, WithoutAnOperatorTheLineIsLostAndReported)
{
    programDir.copyAssets();
    LogsCode::successLog("nobody");
    // successLog() does not raise in the caller; the loss shows only through the error observer,
    // so the test waits for that.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !reported.isEmpty(); }));
    EXPECT_THAT(reported.join("\n").toStdString(), HasSubstr("No operator is logged in"));
    EXPECT_TRUE(lines().isEmpty());
}

TEST_F(OperationLogTest, DatabaseThatCannotBeOpenedFailsAndIsTriedAgain)
{
    programDir.copyAssets();
    // A plain file takes the name of the folder, so databases/app.db cannot be created below it.
    programDir.write("databases", "a file where the folder should be");
    EXPECT_THROW(open(), orm::StoreError);
    QFile::remove(programDir.file("databases"));
    // The failed open is not remembered: once the obstacle is gone, the same GlobalDB opens
    // normally.
    EXPECT_NE(open(), nullptr);
    EXPECT_TRUE(lines().isEmpty());
}

} // namespace
