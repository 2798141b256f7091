// What only a MySQL server does: refusing an account or a database, stopping in the middle of a
// session, session modes that change how statements are read, and a seeding interrupted halfway.
#include "store_fixture.h"

#include "core/tool/log_utils.h"
#include "orm/creat_prisma.h"
#include "orm/orm_migrate_mysql.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gmock/gmock.h>

using namespace orm;
using storetest::StoreTest;
using ::testing::AnyOf;
using ::testing::HasSubstr;

namespace {

// Ties a login made through createPrismaClient to what can be seen of it afterwards: the text on
// standard output, the files below the program folder, and the client that DataBaseInfo::prisma()
// hands out. The refusal tests change one setting of config() and pass it to expectRefused(). The
// other tests work through the fixture's client() or migratedClient() and use direct() as a
// second, independent session.
class MysqlOnlyTest : public StoreTest {
protected:
    // Only the text printed during this one login is returned. GoogleTest allows a single standard
    // output capture at a time, so no caller may hold one of its own around this call.
    std::string login(const creat_prisma::DatabaseConfig &c)
    {
        testing::internal::CaptureStdout();
        await(creat_prisma::createPrismaClient(c));
        return testing::internal::GetCapturedStdout();
    }

    // Every file below the program folder (logs included) as one text.
    QByteArray everythingWritten() const
    {
        QByteArray all;
        // Subdirectories are walked too, so a log in a nested folder is searched as well. A file
        // that cannot be opened adds nothing to the result.
        QDirIterator it(programDir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                all += f.readAll();
        }
        return all;
    }

    // Checks one refusal from every side: the printed line, the files, the state of the client and
    // the error of a later query. The function has to stay void, because FAIL() leaves it with a
    // plain return.
    void expectRefused(const creat_prisma::DatabaseConfig &c, const char *reason)
    {
        LogUtils::init();
        const std::string out = login(c);
        EXPECT_THAT(out, HasSubstr("Failed to connect to the database: "));
        EXPECT_THAT(out, HasSubstr(reason));
        // The printed address keeps its user and host parts, but four asterisks stand where the
        // password would be.
        EXPECT_THAT(out, HasSubstr(":****@"));
        // Both the password that was tried and the account's real one are searched for; in the
        // wrong-password test they differ by the added ending. Neither may be empty, since an
        // empty text is found in every output and would fail the check.
        for (const QString &secret : {c.password, settings().password}) {
            EXPECT_EQ(out.find(secret.toStdString()), std::string::npos) << "a password reached standard output";
            EXPECT_FALSE(everythingWritten().contains(secret.toUtf8())) << "a password reached a file";
        }
        // A refused login still leaves a client object behind. It reports itself as not connected,
        // and its first query raises the server's reason again instead of returning a count.
        EXPECT_FALSE(DataBaseInfo::prisma()->isConnected());
        try {
            await(DataBaseInfo::prisma()->user().count());
            FAIL() << "the login's own query must raise";
        } catch (const ConnectionError &e) {
            EXPECT_THAT(std::string(e.what()), HasSubstr(reason));
            EXPECT_TRUE(e.definitive());
        }
    }
};

TEST_P(MysqlOnlyTest, PasswordWithUrlAndSqlCharactersWorks)
{
    const QString password = settings().password;
    // Checks the test account first: with a plain password the login below would succeed without
    // showing anything about the characters that have a meaning in URLs or SQL.
    for (QChar special : QStringLiteral("@:/#%'"))
        EXPECT_TRUE(password.contains(special)) << "the test account's password should hold " << QString(special).toStdString();
    const std::string out = login(config());
    EXPECT_THAT(out, HasSubstr("Connected to the database"));
    EXPECT_EQ(out.find(password.toStdString()), std::string::npos);
    EXPECT_EQ(await(DataBaseInfo::prisma()->user().count()), 2);
}

TEST_P(MysqlOnlyTest, WrongPasswordIsAClearFailure)
{
    creat_prisma::DatabaseConfig c = config();
    // Adding to the real password makes the result differ from it for certain, while the special
    // characters stay in the text that must not leak.
    c.password += QStringLiteral("wrong");
    expectRefused(c, "Access denied");
}

TEST_P(MysqlOnlyTest, MissingDatabaseIsAClearFailure)
{
    creat_prisma::DatabaseConfig c = config();
    // User and password remain valid, so the server gets as far as the database name. The account
    // needs rights on that name too, or MySQL answers with an access error instead of "Unknown
    // database".
    c.database += QStringLiteral("_missing");
    expectRefused(c, "Unknown database");
}

TEST_P(MysqlOnlyTest, DefaultRowsKeepTheirIdsInEverySessionMode)
{
    const auto serverMode = direct()->rows("SELECT @@SESSION.sql_mode AS mode").value(0).value("mode").toString();
    // Without NO_AUTO_VALUE_ON_ZERO, MySQL replaces a 0 written to an auto-increment column by the
    // next number. If the server already ran with that mode, the first round would not show that
    // the seeding copes with its absence.
    ASSERT_FALSE(serverMode.contains("NO_AUTO_VALUE_ON_ZERO")) << "the server's own mode turns an id 0 into the next id";
    // The empty text clears all modes, ANSI_QUOTES turns double-quoted text into an identifier,
    // and NO_BACKSLASH_ESCAPES makes the backslash an ordinary character. Seeding SQL that leans
    // on one reading of quotes or escapes fails in one of these rounds.
    const QString modes[] = {serverMode, "", "ANSI_QUOTES", "ANSI", "TRADITIONAL,NO_BACKSLASH_ESCAPES"};
    for (const QString &mode : modes) {
        SCOPED_TRACE("sql_mode=" + mode.toStdString());
        auto d = direct();
        // Each round starts without the tables, so the default rows are written again under the
        // mode of that round.
        for (const char *table : {"Migrate", "User", "tb_group", "tb_device"})
            d->exec(QStringLiteral("DROP TABLE IF EXISTS `%1`").arg(table));
        auto db = client();
        auto readMode = [](SqlSession &session) {
            return session.queryRows("SELECT @@SESSION.sql_mode AS mode").value(0).value("mode").toString();
        };
        auto setMode = [mode](SqlSession &session) { session.exec("SET SESSION sql_mode = ?", {mode}); };
        // The mode belongs to one session. It must be set on the client's own connection and
        // before the migration; setting it through direct() would leave the migrating session
        // unchanged.
        await(db->connection()->run(setMode));
        const QString effective = await(db->connection()->run(readMode)); // the server spells out "ANSI" and the like
        await(orm_migrate_mysql::ormDatabaseMigrateMysql(db));

        const auto users = await(db->user().findMany());
        // Stops here on a wrong count, because the lines below index both rows.
        ASSERT_EQ(users.size(), 2);
        EXPECT_EQ(users[0].id, 0);
        EXPECT_EQ(users[0].userName, QString("testAdmin"));
        EXPECT_EQ(users[1].id, 1);
        QList<qint64> groupIds;
        for (const TbGroup &g : await(db->tbGroup().findMany()))
            groupIds.append(g.id);
        // The gaps are the point: ids handed out by the server would run 1, 2, 3, 4, while the
        // seed rows ask for 1, 3, 4 and 6.
        EXPECT_EQ(groupIds, QList<qint64>({1, 3, 4, 6}));
        EXPECT_EQ(await(db->connection()->run(readMode)), effective) << "the session's mode is given back";
    }
}

TEST_P(MysqlOnlyTest, InterruptedSeedingIsCleanedUpAndDoneAgain)
{
    // What a seeding stopped halfway leaves: the scratch table, and no account table.
    direct()->exec("CREATE TABLE `User__seeding` (junk INTEGER)");
    // The leftover table has neither the columns nor the rows of an account table, so a seeding
    // that took it over instead of starting anew could not end with the two accounts.
    direct()->exec("INSERT INTO `User__seeding` VALUES (1)");
    auto db = migratedClient();
    EXPECT_EQ(await(db->user().count()), 2);
    EXPECT_FALSE(direct()->tableExists("User__seeding"));
}

// A MariaDB server of the test's own, so that it can be stopped in the middle of a session.
class PrivateServer {
public:
    // Only prepares the environment for the script; nothing runs until run("start"). The keep flag
    // stays 1 during the test, which reads its rows again after a stop and a start.
    PrivateServer()
    {
        _env = QProcessEnvironment::systemEnvironment();
        _env.insert("OSTRAND_MARIADB_DIR", _dir.filePath("mariadb"));
        _env.insert("OSTRAND_MARIADB_KEEP", "1");
    }
    // Runs on every way out of the test, including a failed ASSERT. The server is stopped in the
    // destructor's body, before the members are destroyed and QTemporaryDir removes the folder.
    ~PrivateServer()
    {
        _env.insert("OSTRAND_MARIADB_KEEP", "0");
        run("stop");
    }
    // Blocks until the script ends, for at most 120 seconds. A script that cannot start, takes too
    // long, crashes or exits with a code other than 0 is recorded as a failure with its error
    // text, and false lets the caller stop with ASSERT_TRUE.
    bool run(const QString &command)
    {
        QProcess p;
        p.setProcessEnvironment(_env);
        p.start("bash", {testsupport::TempProgramDir::sourceDir() + "/scripts/mariadb_test_server", command});
        const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!ok)
            ADD_FAILURE() << "mariadb_test_server " << command.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return ok;
    }
    ConnectionSettings settings()
    {
        QProcess p;
        p.setProcessEnvironment(_env);
        // Bash reads env.sh itself, so the shell's own quoting rules apply to the values. Each
        // value is printed with a NUL after it, which cannot occur inside a value, so any other
        // character comes through. The "_" fills $0 and makes the path $1.
        p.start("bash", {"-c",
                         ". \"$1\"; printf '%s\\0' \"$OSTRAND_MYSQL_HOST\" \"$OSTRAND_MYSQL_PORT\" \"$OSTRAND_MYSQL_USER\" "
                         "\"$OSTRAND_MYSQL_PASSWORD\" \"$OSTRAND_MYSQL_DATABASE\"",
                         "_", _dir.filePath("mariadb/env.sh")});
        p.waitForFinished(10000);
        const QList<QByteArray> parts = p.readAllStandardOutput().split('\0');
        ConnectionSettings s;
        s.provider = PrismaProvider::mysql;
        // Five terminated values split into six parts, the last one empty. Empty output gives a
        // single part and is caught here before the parts are indexed.
        if (parts.size() < 5) {
            ADD_FAILURE() << "cannot read the private server's settings";
            return s;
        }
        s.host = QString::fromUtf8(parts[0]);
        s.port = parts[1].toInt();
        s.user = QString::fromUtf8(parts[2]);
        s.password = QString::fromUtf8(parts[3]);
        s.database = QString::fromUtf8(parts[4]);
        return s;
    }

private:
    QTemporaryDir _dir;
    QProcessEnvironment _env;
};

TEST_P(MysqlOnlyTest, ServerStoppedMidSessionFailsClearlyAndLosesNothing)
{
    PrivateServer server;
    ASSERT_TRUE(server.run("start"));
    const ConnectionSettings s = server.settings();
    // The client is built straight from the private server's settings, so stopping that server
    // leaves the fixture's own server alone.
    auto db = std::make_shared<AppPrismaClient>(s);
    await(db->connect());
    await(orm_migrate_mysql::ormDatabaseMigrateMysql(db));
    TbDeviceCreateInput before;
    before.name = "before";
    before.model = "M";
    before.groupId = 1;
    await(db->tbDevice().create(before));

    ASSERT_TRUE(server.run("stop"));
    // The same record is used twice: its first write must fail, and the one at the end of the test
    // must succeed. The final count of 2 is then "before" plus one "during".
    TbDeviceCreateInput during = before;
    during.name = "during";
    try {
        await(db->tbDevice().create(during));
        FAIL() << "a write to a stopped server must raise";
    } catch (const ConnectionError &e) {
        // Which text appears depends on where the loss is noticed: on the connection still held,
        // or while a new one is being opened.
        EXPECT_THAT(std::string(e.what()), AnyOf(HasSubstr("connection to the database was lost"), HasSubstr("Cannot open the database")));
    }
    EXPECT_FALSE(db->isConnected());
    EXPECT_THROW(await(db->tbDevice().count()), ConnectionError) << "the server is still down";

    ASSERT_TRUE(server.run("start"));
    // No connect() is called after the restart; the read opens the new connection itself, and
    // isConnected() turns true again.
    const auto devices = await(db->tbDevice().findMany());
    EXPECT_TRUE(db->isConnected());
    ASSERT_EQ(devices.size(), 1) << "the failed write left nothing behind";
    EXPECT_EQ(devices[0].name, QString("before"));
    EXPECT_EQ(await(db->user().count()), 2);

    // The server restarts while the client is idle: its next operation finds the connection
    // gone and succeeds on a new one.
    ASSERT_TRUE(server.run("stop"));
    ASSERT_TRUE(server.run("start"));
    EXPECT_EQ(await(db->user().count()), 2);
    await(db->tbDevice().create(during));
    EXPECT_EQ(await(db->tbDevice().count()), 2);
}

TEST_P(MysqlOnlyTest, ADroppedConnectionIsOpenedAgainAndTheOperationDoneOnce)
{
    auto db = migratedClient();
    // The server gives every connection its own id, so comparing the ids before and after a step
    // shows whether the client changed connections.
    auto connectionId = [](SqlSession &session) {
        return session.queryRows("SELECT CONNECTION_ID() AS id").value(0).value("id").toLongLong();
    };
    TbDeviceCreateInput row;
    row.name = "kept";
    row.model = "M";
    row.groupId = 1;
    // The steps run in this order on one client, and the write must come first because the read
    // after it expects exactly one device.
    struct Step {
        const char *what;
        std::function<void()> run;
    } steps[] = {
        {"a write", [&] { await(db->tbDevice().create(row)); }},
        {"a read", [&] { EXPECT_EQ(await(db->tbDevice().count()), 1); }},
        {"another table", [&] { EXPECT_EQ(await(db->user().count()), 2); }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        const qint64 before = await(db->connection()->run(connectionId));
        // The kill comes from a separate session while the client is idle, so the client learns of
        // it only through its next operation.
        direct()->exec(QStringLiteral("KILL CONNECTION %1").arg(before));
        step.run();
        EXPECT_NE(await(db->connection()->run(connectionId)), before) << "a new connection";
    }
    // Counted from outside the client: three lost connections and a single create must leave one
    // row. A write sent again after it had already taken effect would show up as a second.
    EXPECT_EQ(direct()->rows("SELECT id FROM tb_device").size(), 1) << "the write was done once";
}

STORE_INSTANTIATE(MysqlOnlyTest);

} // namespace
