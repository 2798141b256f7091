/*
 * Feeds events to the login form's state holder and reads its state back straight after each one,
 * with no widget in between. The form cases each use blocs of their own and never submit, so they
 * need neither a program folder nor a store. Two of them also check how a typed server address is
 * judged and split into the parts a connection needs. The last case submits a filled form against
 * a closed local port, and so needs the fixture that resets the process-wide store, user and toast
 * record.
 */
#include "core/tool/app_preferences.h"
#include "core/tool/timing.h"
#include "core/tool/toast_service.h"
#include "login/login_bloc.h"
#include "login/remembered_login.h"
#include "orm/app_prisma_client.h"
#include "orm/current_user.h"

#include "support/await_task.h"
#include "support/temp_program_dir.h"

#include <QHostAddress>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <functional>

using testsupport::waitUntil;

// ---- form validation (no database involved) ---------------------------------------------

TEST(LoginForm, StatusFollowsTheInputs)
{
    using Step = std::function<void(LoginBloc &)>;
    // Each step adds one event, so a case below is an ordered list of events and its expected
    // status is the one after the last of them.
    const Step name = [](LoginBloc &b) { b.add(LoginUsernameChangeEvent{"admin"}); };
    const Step password = [](LoginBloc &b) { b.add(LoginPasswordChangeEvent{"secret"}); };
    const Step noName = [](LoginBloc &b) { b.add(LoginUsernameChangeEvent{""}); };
    const Step mysql = [](LoginBloc &b) { b.add(SqliteChangeEvent{.isSqlite = false}); };
    const Step local = [](LoginBloc &b) { b.add(SqliteChangeEvent{.isSqlite = true}); };
    // The empty optional leaves the choice between local and server out of the event; only the
    // three server fields are sent, which is why the cases put the mysql step first.
    const Step server = [](LoginBloc &b) { b.add(SqliteChangeEvent{"root", "pw", "db.local:3307/ostrand", std::nullopt}); };
    const Step serverNoUrl = [](LoginBloc &b) { b.add(SqliteChangeEvent{"root", "pw", "", std::nullopt}); };
    struct Case {
        const char *what;
        std::vector<Step> steps;
        FormzStatus status;
    };
    // Read the MySQL rows as one chain: name and password give valid, choosing MySQL turns that
    // invalid because its fields are still empty, and filling all three makes it valid again. An
    // empty address alone is enough to keep it invalid.
    const Case cases[] = {
        {"nothing typed", {}, FormzStatus::pure},
        {"a name alone", {name}, FormzStatus::invalid},
        {"name and password", {name, password}, FormzStatus::valid},
        {"name emptied again", {name, password, noName}, FormzStatus::invalid},
        {"MySQL chosen with empty fields", {name, password, mysql}, FormzStatus::invalid},
        {"MySQL without a server address", {name, password, mysql, serverNoUrl}, FormzStatus::invalid},
        {"MySQL with all three fields", {name, password, mysql, server}, FormzStatus::valid},
        {"back to the local store", {name, password, mysql, local}, FormzStatus::valid},
        {"the local store without a password", {name, local}, FormzStatus::invalid},
    };
    for (const Case &c : cases) {
        LoginBloc bloc;
        for (const Step &step : c.steps)
            step(bloc);
        EXPECT_EQ(bloc.state().status, c.status) << c.what;
        // With nothing typed the status is pure, which must not count as validated any more than
        // invalid does.
        EXPECT_EQ(isValidated(bloc.state().status), c.status == FormzStatus::valid) << c.what;
    }
}

TEST(LoginForm, ShowingTheRememberedPasswordEmptiesTheField)
{
    struct Case {
        const char *what;
        bool remembered;
        QString afterShow; // the password after the eye asked to show it
    };
    const Case cases[] = {
        {"remembered, filled in by the screen", true, ""},
        {"typed by the operator", false, "secret"},
    };
    for (const Case &c : cases) {
        LoginBloc bloc;
        bloc.add(LoginUsernameChangeEvent{"admin"});
        // The second value marks the password as filled in from memory. Events that omit it, as in
        // the other tests, count as typed.
        bloc.add(LoginPasswordChangeEvent{"secret", c.remembered});
        bloc.add(LoginObscurePasswordChangeEvent{false});
        EXPECT_EQ(bloc.state().password.value, c.afterShow) << c.what;
        EXPECT_FALSE(bloc.state().obscurePassword) << c.what;
        EXPECT_FALSE(bloc.state().passwordRemembered) << c.what;
        // The remembered "secret" becomes "", so the name alone is left and the status drops to
        // invalid; the typed "secret" stays and the form remains valid.
        EXPECT_EQ(bloc.state().status, c.afterShow.isEmpty() ? FormzStatus::invalid : FormzStatus::valid) << c.what;
    }
    // A remembered password the operator then retypes is the operator's.
    LoginBloc bloc;
    bloc.add(LoginPasswordChangeEvent{"secret", true});
    bloc.add(LoginPasswordChangeEvent{"secret2"});
    bloc.add(LoginObscurePasswordChangeEvent{false});
    EXPECT_EQ(bloc.state().password.value, "secret2");
}

TEST(LoginForm, ServerAddressMustNameADatabase)
{
    struct Case {
        const char *url;
        const char *problem;
    };
    // The expected problem is a translation key, empty for a usable address. A trailing slash with
    // nothing after it counts as a missing database name, while credentials in front of the host
    // make the whole address invalid.
    const Case cases[] = {
        {"db.local:3307/ostrand", ""},
        {"db.local/ostrand", ""},
        {"db.local:3307", "dbNameMissing"},
        {"db.local:3307/", "dbNameMissing"},
        {"root:pw@db.local/ostrand", "dbUrlInvalid"},
    };
    for (const Case &c : cases) {
        QString reason;
        EXPECT_EQ(serverAddressProblem(c.url, &reason), c.problem) << c.url;
        // The reason must be filled exactly when a problem is returned.
        EXPECT_EQ(reason.isEmpty(), QString(c.problem).isEmpty()) << c.url;
        const DatabaseConfig config{"root", "pw", c.url, false};
        // The conversion for the store has to agree with the check: an address with a problem
        // yields no configuration at all.
        EXPECT_EQ(config.toStoreConfig().has_value(), QString(c.problem).isEmpty()) << c.url;
    }
}

TEST(LoginForm, DatabaseChoiceKeepsTheOtherFieldsAndTheMysqlValues)
{
    LoginBloc bloc;
    EXPECT_TRUE(bloc.state().sqlite.value.isSqlite);
    EXPECT_TRUE(bloc.state().obscurePassword);
    EXPECT_FALSE(bloc.state().rememberPassword);
    EXPECT_TRUE(bloc.state().isDownloadingConfig);
    bloc.add(SqliteChangeEvent{.isSqlite = false});
    bloc.add(SqliteChangeEvent{"u", "p@:/x", "db.local/ostrand", std::nullopt});
    // Only the choice is sent here, so the user, password and address of the event before must
    // survive the return to the local store.
    bloc.add(SqliteChangeEvent{.isSqlite = true});
    const DatabaseConfig kept = bloc.state().sqlite.value;
    EXPECT_EQ(kept, (DatabaseConfig{"u", "p@:/x", "db.local/ostrand", true}));
    bloc.add(LoginObscurePasswordChangeEvent{false});
    bloc.add(LoginRememberPasswordChangeEvent{true});
    bloc.add(ConfigDownloadStatusEvent{});
    // This event must leave the state alone: databaseUrl stays empty and the kept MySQL values are
    // compared again at the end.
    bloc.add(DataBaseUrlChangeEvent{"ignored"});
    EXPECT_FALSE(bloc.state().obscurePassword);
    EXPECT_TRUE(bloc.state().rememberPassword);
    EXPECT_FALSE(bloc.state().isDownloadingConfig);
    EXPECT_EQ(bloc.state().databaseUrl.value, "");
    EXPECT_EQ(bloc.state().sqlite.value, kept);
}

TEST(LoginForm, ServerAddressGoesToTheStoreInParts)
{
    struct Case {
        QString url;
        bool readable;
        QString host;
        int port;
        QString database;
    };
    // Without a port the address gets 3306, an IPv6 host loses its brackets, and 99999 is refused
    // because a port ends at 65535. Refused rows carry empty parts that are not compared.
    const Case cases[] = {
        {"db.local:3307/ostrand", true, "db.local", 3307, "ostrand"},
        {"db.local/ostrand", true, "db.local", 3306, "ostrand"},
        {"[::1]:3310/ostrand", true, "::1", 3310, "ostrand"},
        {"root:pw@db.local/ostrand", false, {}, 0, {}},
        {"db.local:99999/ostrand", false, {}, 0, {}},
    };
    for (const Case &c : cases) {
        // The password holds the characters that separate the parts of an address. It travels in
        // its own field and must arrive unchanged.
        const DatabaseConfig choice{"user", "p@ss:/word", c.url, false};
        QString error;
        const auto store = choice.toStoreConfig(&error);
        EXPECT_EQ(serverAddressReadable(c.url), c.readable) << c.url.toStdString();
        // Has to be an ASSERT, since the lines below dereference the result for every readable
        // address.
        ASSERT_EQ(store.has_value(), c.readable) << c.url.toStdString();
        if (!c.readable) {
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        EXPECT_FALSE(store->isSqlite);
        EXPECT_EQ(store->host, c.host);
        EXPECT_EQ(store->port, c.port);
        EXPECT_EQ(store->database, c.database);
        EXPECT_EQ(store->user, "user");
        EXPECT_EQ(store->password, "p@ss:/word");
    }
}

// ---- a database that cannot be reached --------------------------------------------------

class UnreachableServerTest : public testsupport::ProgramDirTest {
protected:
    void SetUp() override
    {
        timing::setScale(0.001);
        AppPreferences::init();
        orm::DataBaseInfo::reset();
        orm::clearCurrentUser();
        ToastService::clearRecord();
    }
    void TearDown() override
    {
        // The store and the time scale outlive the test, so both are put back for whatever runs
        // next in this process.
        orm::DataBaseInfo::reset();
        timing::setScale(1.0);
    }
};

TEST_F(UnreachableServerTest, FailsAfterTheClientIsBuiltAndLeavesNoOverlay)
{
    // A port nobody listens on: take one and let it go.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    // Port 0 let the system pick a free port; its number must be read before close(), after which
    // serverPort() returns 0.
    const int port = probe.serverPort();
    probe.close();

    LoginBloc bloc;
    bloc.add(LoginUsernameChangeEvent{"admin"});
    bloc.add(LoginPasswordChangeEvent{"pw"});
    bloc.add(SqliteChangeEvent{"user", "pw", QStringLiteral("127.0.0.1:%1/ostrand").arg(port), false});
    // Empty means that neither callback has run yet, which the wait must tell apart from a
    // reported failure.
    std::optional<bool> outcome;
    bloc.add(LoginSubmitEvent{[&] { outcome = true; }, [&] { outcome = false; }});
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, std::chrono::seconds(60)));
    EXPECT_FALSE(*outcome);
    // The client was built from the typed address before the connection failed, so its provider
    // and port are still those of the form.
    EXPECT_EQ(orm::DataBaseInfo::prisma()->provider(), orm::PrismaProvider::mysql);
    EXPECT_EQ(orm::DataBaseInfo::prisma()->settings().port, port);
    EXPECT_FALSE(ToastService::loadingShown());
    EXPECT_FALSE(orm::currentUser().has_value());
    // A failed login must leave no trace: no loading overlay, no current user and no remembered
    // name.
    EXPECT_FALSE(remembered_login::userName().has_value());
}
