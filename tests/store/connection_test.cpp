// The login's client creation, connection and disconnection on a real database: what a first
// login builds, what a failed one leaves, and that a login that replaces another (also one still
// connecting) leaves no connection open that nobody closes.
#include "store_fixture.h"

#include "core/tool/localization.h"
#include "core/tool/spawn.h"
#include "core/tool/toast_service.h"
#include "orm/creat_prisma.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>

#include <gmock/gmock.h>

using namespace orm;
using storetest::StoreTest;
using ::testing::HasSubstr;

namespace {

// Records the loading overlay's texts (the service itself keeps only the current one).
struct OverlayRecorder : ToastPresenter {
    // The texts in the order they were shown, so a test can tell one overlay from several.
    QStringList shown;
    int closed = 0;
    // Toasts are dropped: the tests here judge the loading overlay alone.
    void showToast(const QString &) override {}
    void showLoading(const QString &text) override { shown.append(text); }
    void closeLoading() override { ++closed; }
};

class ConnectionTest : public StoreTest {
protected:
    // A choice whose connection cannot be opened: the SQLite file is a folder; the MySQL port
    // has nobody listening.
    creat_prisma::DatabaseConfig unusableConfig()
    {
        // Starts from the working choice and spoils one thing, so a failure comes from opening the
        // connection and not from some other setting.
        creat_prisma::DatabaseConfig c = config();
        if (isSqlite()) {
            // mkpath creates the parents too, which makes orm.db itself a folder. It stays on
            // disk, so a test that logs in properly afterwards has to remove it first.
            QDir().mkpath(programDir.file("ostrandDatabases/orm.db/not-a-file"));
        } else {
            QTcpServer probe;
            // Port 0 asks the system for a free port. The number is read while the server still
            // listens, because a closed server reports 0; after close() nobody answers there.
            probe.listen(QHostAddress::LocalHost, 0);
            c.host = "127.0.0.1";
            c.port = probe.serverPort();
            probe.close();
        }
        return c;
    }

    // Runs a whole login and returns what it printed. A connection that fails is reported in that
    // text rather than raised, so callers look at the text or the client. Stdout captures cannot
    // be nested, so this must not be called while another capture is running.
    std::string login(const creat_prisma::DatabaseConfig &c)
    {
        testing::internal::CaptureStdout();
        await(creat_prisma::createPrismaClient(c));
        return testing::internal::GetCapturedStdout();
    }
};

TEST_P(ConnectionTest, FirstLoginBuildsTheDatabase)
{
    // Without the folder, the login has to create it before it can open anything.
    QDir(programDir.file("ostrandDatabases")).removeRecursively();
    // The count is shared by the whole process and may include the fixture's own connections, so
    // the tests compare against the value from before the login.
    const int openBefore = StoreConnection::openConnections();
    auto overlay = std::make_shared<OverlayRecorder>();
    ToastService::setPresenter(overlay);
    const std::string out = login(config());
    // Taken off before the first assertion, since a failing ASSERT returns at once and would leave
    // the recorder installed for later tests.
    ToastService::setPresenter(nullptr);

    EXPECT_THAT(out, HasSubstr("本地数据库路径"));
    EXPECT_THAT(out, HasSubstr("Database client: " + toString(backend() == storetest::Backend::sqlite ? PrismaProvider::sqlite
                                                                                                      : PrismaProvider::mysql)
                                                          .toStdString()));
    EXPECT_THAT(out, HasSubstr("Connected to the database"));
    // Checked for both databases: the folder is made on MySQL as well, while the orm.db file
    // belongs to SQLite.
    EXPECT_TRUE(QFileInfo(programDir.file("ostrandDatabases")).isDir());
    if (isSqlite()) {
        EXPECT_TRUE(QFileInfo(programDir.file("ostrandDatabases/orm.db")).isFile());
    }

    EXPECT_FALSE(ToastService::loadingShown());
    // The exact list and the single close show that connecting and migrating share one overlay,
    // which is opened once and closed once.
    EXPECT_EQ(overlay->shown, QStringList({translate("dbConnecting")}));
    EXPECT_EQ(overlay->closed, 1);
    auto current = DataBaseInfo::prisma();
    EXPECT_TRUE(current->isConnected());
    EXPECT_EQ(StoreConnection::openConnections(), openBefore + 1);

    UserWhereInput admin;
    admin.userName = textEquals("admin");
    // The default account can be found only if the login also ran the migration, not merely opened
    // a connection.
    const auto found = await(current->user().findFirst(admin));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->id, 1);
}

TEST_P(ConnectionTest, FailedConnectIsReportedAndLeavesNothingOpen)
{
    const int openBefore = StoreConnection::openConnections();
    const std::string out = login(unusableConfig());
    EXPECT_THAT(out, HasSubstr("Failed to connect to the database: "));
    EXPECT_FALSE(ToastService::loadingShown());
    testsupport::pumpEvents(std::chrono::milliseconds(50)); // the disconnect started after the failure
    // The failed client stays the current one. Its next query tries to open the connection again,
    // which is why the count below raises ConnectionError instead of returning 0.
    EXPECT_FALSE(DataBaseInfo::prisma()->isConnected());
    EXPECT_EQ(StoreConnection::openConnections(), openBefore);
    try {
        await(DataBaseInfo::prisma()->user().count());
        FAIL() << "the login's own query must raise";
    } catch (const ConnectionError &e) {
        EXPECT_THAT(std::string(e.what()), HasSubstr("Cannot open the database"));
    }
}

TEST_P(ConnectionTest, ALoginWithoutItsDatabaseFolderLeavesNoEarlierDatabaseToAnswer)
{
    // A good login first, so that there is an earlier database which could wrongly answer later.
    login(config());
    auto earlier = DataBaseInfo::prisma();
    ASSERT_TRUE(earlier->isConnected());
    // The folder cannot be made: a file holds its name.
    QDir(programDir.file("ostrandDatabases")).removeRecursively();
    QFile blocker(programDir.file("ostrandDatabases"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const std::string out = login(config());
    EXPECT_THAT(out, HasSubstr("ostrandDatabases cannot be created"));
    EXPECT_FALSE(ToastService::loadingShown());
    // The old client is retired although the new login fails before it has a database, so a failed
    // login does not fall back to the previous one.
    EXPECT_TRUE(earlier->retired());
    EXPECT_FALSE(earlier->isConnected());
    UserWhereInput admin;
    admin.userName = textEquals("admin");
    EXPECT_THROW(await(DataBaseInfo::prisma()->user().findFirst(admin)), StoreError)
        << "the login's password check must not run on the earlier database";
    QFile::remove(programDir.file("ostrandDatabases"));
}

TEST_P(ConnectionTest, EachLoginReplacesTheClientAndClosesTheOldOne)
{
    const int openBefore = StoreConnection::openConnections();
    login(unusableConfig());
    auto failed = DataBaseInfo::prisma();
    // The unusable choice left a folder where the SQLite file belongs. MySQL needs no such step,
    // as config() returns the working port again.
    if (isSqlite())
        QDir(programDir.file("ostrandDatabases/orm.db")).removeRecursively();
    login(config());
    auto first = DataBaseInfo::prisma();
    login(config());
    auto second = DataBaseInfo::prisma();

    // The test still holds all three clients, so their addresses cannot have been reused and
    // comparing the pointers is meaningful.
    EXPECT_NE(first, second);
    EXPECT_NE(failed, first);
    EXPECT_TRUE(failed->retired());
    EXPECT_TRUE(first->retired());
    EXPECT_FALSE(first->isConnected());
    EXPECT_TRUE(second->isConnected());
    // Three logins, one of them failed, add up to a single open connection: the latest.
    EXPECT_EQ(StoreConnection::openConnections(), openBefore + 1);
    EXPECT_EQ(await(second->tbGroup().count()), 4);
}

TEST_P(ConnectionTest, LoginWhileAnotherIsStillConnectingLeavesOneConnection)
{
    const int openBefore = StoreConnection::openConnections();
    // The first login is still connecting (on MySQL: retrying an unreachable server) when the
    // operator submits again.
    const creat_prisma::DatabaseConfig slow = isSqlite() ? config() : unusableConfig();
    bool firstDone = false;
    // The values are passed as parameters and not captured: a coroutine copies its parameters into
    // its frame, while captures stay in the lambda object and are gone if that dies first.
    auto first = [](creat_prisma::DatabaseConfig c, bool *done) -> QCoro::Task<void> {
        auto task = creat_prisma::createPrismaClient(c);
        co_await std::move(task);
        *done = true;
    };
    // Captured by hand because the output of both logins is wanted in one text; login() would
    // start a second capture inside this one.
    testing::internal::CaptureStdout();
    spawn(first(slow, &firstDone));
    // Read right after spawn returns, while the first login is unfinished. This relies on the
    // login making its client current before it first waits.
    auto firstClient = DataBaseInfo::prisma();
    if (!isSqlite())
        testsupport::pumpEvents(std::chrono::milliseconds(30)); // well inside the retries
    // The newer login is awaited to its end while the first is still pending, so the first one
    // finds itself replaced when it goes on.
    await(creat_prisma::createPrismaClient(config()));
    // The replaced login has to end too. Counting connections before that could miss one that it
    // opens late.
    ASSERT_TRUE(testsupport::waitUntil([&] { return firstDone; }, std::chrono::seconds(30)));
    const std::string out = testing::internal::GetCapturedStdout();

    auto current = DataBaseInfo::prisma();
    EXPECT_NE(current, firstClient);
    EXPECT_TRUE(firstClient->retired());
    EXPECT_FALSE(firstClient->isConnected());
    EXPECT_TRUE(current->isConnected());
    // Whether the first login got as far as opening or not, one connection more than before may
    // remain.
    EXPECT_EQ(StoreConnection::openConnections(), openBefore + 1);
    EXPECT_THAT(out, HasSubstr("replaced by a newer login"));
    EXPECT_FALSE(ToastService::loadingShown());
    EXPECT_EQ(await(current->user().count()), 2);
}

TEST_P(ConnectionTest, DisconnectClosesAndTheNextCallOpensAgain)
{
    login(config());
    auto current = DataBaseInfo::prisma();
    testing::internal::CaptureStdout();
    await(creat_prisma::disconnectFromDatabase());
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("Disconnected from the database"));
    // Disconnecting does not retire the client: the same object opens its connection again for the
    // count below, unlike a client that a newer login replaced.
    EXPECT_FALSE(current->isConnected());
    EXPECT_EQ(await(current->tbGroup().count()), 4);
    EXPECT_TRUE(current->isConnected());

    testing::internal::CaptureStdout();
    // The count has already reopened the connection, so this also covers connecting a client that
    // is connected.
    await(creat_prisma::connectToDatabase());
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("Connected to the database"));
}

STORE_INSTANTIATE(ConnectionTest);

#ifndef OSTRAND_STORE_TEST_MYSQL // (cases without a database run once, in the SQLite program)
TEST(ServerAddress, TypedAddressesAreSplitIntoParts)
{
    // For refused addresses the last three fields are fillers and are not compared.
    struct Case { const char *typed; bool ok; const char *host; int port; const char *database; };
    const Case cases[] = {
        {"db.example:3307/ostrand", true, "db.example", 3307, "ostrand"},
        {"mysql://10.0.0.2/shop", true, "10.0.0.2", 3306, "shop"},
        {"  localhost  ", true, "localhost", 3306, ""},
        {"[::1]:3308/x", true, "::1", 3308, "x"},
        {"fe80::1", true, "fe80::1", 3306, ""},
        {"user:pw@host/db", false, "", 0, ""},
        {"host:99999/db", false, "", 0, ""},
        {"host:abc", false, "", 0, ""},
        {":3306/db", false, "", 0, ""},
        {"[::1/db", false, "", 0, ""},
        {"host/a/b", false, "", 0, ""},
    };
    for (const Case &c : cases) {
        creat_prisma::DatabaseConfig config;
        // A marker that no case contains: if a refused address had been partly stored, the marker
        // would be gone.
        config.host = "unchanged";
        QString error;
        EXPECT_EQ(config.setServerAddress(c.typed, &error), c.ok) << c.typed;
        if (c.ok) {
            EXPECT_EQ(config.host, QString(c.host)) << c.typed;
            EXPECT_EQ(config.port, c.port) << c.typed;
            EXPECT_EQ(config.database, QString(c.database)) << c.typed;
        } else {
            EXPECT_EQ(config.host, QString("unchanged")) << c.typed;
            EXPECT_FALSE(error.isEmpty()) << c.typed;
        }
    }
}

TEST(ServerAddress, DescriptionMasksThePassword)
{
    ConnectionSettings s;
    s.provider = PrismaProvider::mysql;
    s.host = "h";
    s.port = 1;
    s.database = "d";
    s.user = "u";
    // Holds characters that have a meaning inside a URL. The expected text shows four stars for
    // these nine characters, so neither the password nor its length can be read from the
    // description.
    s.password = "p@ss:/#%'";
    EXPECT_EQ(s.describe(), QString("PrismaProvider.mysql mysql://u:****@h:1/d"));
}
#endif

} // namespace
