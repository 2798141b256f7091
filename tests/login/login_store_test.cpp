/*
 * Drives LoginBloc through logins on a real database and checks what each leaves in the bloc's
 * state, the current user, the preferences file and the secret store. The cases are parameterised
 * by store, and isSqlite() splits the expectations that differ between SQLite and MySQL. A bloc
 * gets a name and a password, then events such as the remember flag, then the submit. With a valid
 * form the result arrives later through one of the two callbacks, so results are read after a
 * wait. A bloc that has logged in ignores further submits, hence the fresh bloc for each login.
 */
#include "login_fixture.h"

#include "login/remembered_login.h"
#include "orm/password_verifier.h"
#include "orm/store_settings.h"

#include <QFile>

using testsupport::waitUntil;

namespace {

QString adminPassword() { return store_settings::initialAdminPassword(); }

// The raw text of the preferences file.
QByteArray preferencesFile()
{
    // Goes to the disk instead of through AppPreferences, so a password would show up under
    // whatever key it was saved. A file that cannot be opened reads as empty.
    QFile file(AppPreferences::storeFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// ---- the login on a real database -------------------------------------------------------

using LoginBlocTest = LoginTest;

TEST_P(LoginBlocTest, InvalidFormFailsWithoutTouchingTheStore)
{
    LoginBloc bloc;
    // Without a password event the form stays invalid. The failure callback then runs inside
    // add(), which is why the flag is checked with no wait.
    bloc.add(LoginUsernameChangeEvent{"admin"});
    bool failed = false;
    bloc.add(LoginSubmitEvent{[] { ADD_FAILURE() << "no success expected"; }, [&] { failed = true; }});
    EXPECT_TRUE(failed);
    EXPECT_EQ(bloc.state().status, FormzStatus::submissionFailure);
    EXPECT_EQ(bloc.loginsRunning(), 0);
    // No database has been chosen yet, which shows that the form is rejected before the store is
    // opened.
    EXPECT_FALSE(orm::DataBaseInfo::prisma()->settings().chosen());
    EXPECT_FALSE(orm::currentUser().has_value());
    EXPECT_FALSE(remembered_login::userName().has_value());
}

TEST_P(LoginBlocTest, RememberedLoginKeepsThePasswordOnlyInTheSecretStore)
{
    LoginBloc bloc;
    fill(bloc, "admin", adminPassword());
    bloc.add(LoginRememberPasswordChangeEvent{true});
    // Records the callback and the status change in one list, because their order is part of the
    // contract: the current user is set first, then the success callback runs, then the status
    // turns to success.
    std::vector<std::string> order;
    std::optional<bool> outcome;
    QObject::connect(&bloc, &LoginBloc::stateChanged, [&](const LoginState &s) {
        if (s.status == FormzStatus::submissionSuccess)
            order.push_back("status success");
    });
    // An empty outcome means "still running". Both callbacks fill it, so a refused login ends the
    // wait at once and fails on the value instead of using up the 60 seconds.
    bloc.add(LoginSubmitEvent{[&] {
                                  order.push_back(orm::currentUser() ? "success with user" : "success without user");
                                  outcome = true;
                              },
                              [&] { outcome = false; }});
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, std::chrono::seconds(60)));
    ASSERT_TRUE(*outcome);
    EXPECT_EQ(order, (std::vector<std::string>{"success with user", "status success"}));
    ASSERT_TRUE(orm::currentUser().has_value());
    EXPECT_EQ(orm::currentUser()->userName, "admin");
    EXPECT_EQ(orm::DataBaseInfo::prisma()->provider(),
              isSqlite() ? orm::PrismaProvider::sqlite : orm::PrismaProvider::mysql);

    EXPECT_EQ(remembered_login::userName(), "admin");
    EXPECT_EQ(remembered_login::rememberFlag(), true);
    EXPECT_EQ(secrets->secrets.value(remembered_login::kSecretKey), adminPassword());
    EXPECT_TRUE(remembered_login::hasPassword());
    EXPECT_FALSE(preferencesFile().contains(adminPassword().toUtf8()));
    EXPECT_EQ(testsupport::await(remembered_login::password()), adminPassword());
}

TEST_P(LoginBlocTest, LoginWithoutRememberForgetsThePassword)
{
    {
        LoginBloc first;
        fill(first, "admin", adminPassword());
        first.add(LoginRememberPasswordChangeEvent{true});
        ASSERT_TRUE(login(first));
        ASSERT_TRUE(secrets->secrets.contains(remembered_login::kSecretKey));
    }
    // This bloc gets no remember event, so its flag is false. Its successful login must erase the
    // secret the first one stored, while the user name stays remembered.
    LoginBloc bloc;
    fill(bloc, "admin", adminPassword());
    ASSERT_TRUE(login(bloc));
    EXPECT_EQ(bloc.state().status, FormzStatus::submissionSuccess);
    EXPECT_EQ(remembered_login::userName(), "admin");
    EXPECT_EQ(remembered_login::rememberFlag(), false);
    EXPECT_FALSE(AppPreferences::contains(remembered_login::kPassword));
    EXPECT_FALSE(secrets->secrets.contains(remembered_login::kSecretKey));
}

TEST_P(LoginBlocTest, RefusedLoginsChangeNothing)
{
    LoginBloc good;
    fill(good, "admin", adminPassword());
    good.add(LoginRememberPasswordChangeEvent{true});
    ASSERT_TRUE(login(good));
    // Taken as a copy, so the comparisons below are against the user of the good login and not
    // against whatever is current by then.
    const orm::User loggedIn = *orm::currentUser();

    struct Case {
        const char *what;
        QString name;
        QString password;
    };
    // The last two names differ from the stored one only in case or a trailing blank. Databases
    // can treat such texts as equal, MySQL under many collations for one, so the login has to
    // insist on the exact name.
    const Case cases[] = {
        {"wrong password", "admin", adminPassword() + "0"},
        {"no such account", "nobody", adminPassword()},
        {"another spelling of the name", "ADMIN", adminPassword()},
        {"the name with a trailing blank", "admin ", adminPassword()},
    };
    for (const Case &c : cases) {
        LoginBloc bloc;
        fill(bloc, c.name, c.password);
        EXPECT_FALSE(login(bloc)) << c.what;
        EXPECT_EQ(bloc.state().status, FormzStatus::submissionFailure) << c.what;
        EXPECT_EQ(orm::currentUser(), loggedIn) << c.what;
        EXPECT_EQ(remembered_login::userName(), "admin") << c.what;
        EXPECT_EQ(remembered_login::rememberFlag(), true) << c.what;
        EXPECT_EQ(secrets->secrets.value(remembered_login::kSecretKey), adminPassword()) << c.what;
    }
}

TEST_P(LoginBlocTest, ClearTextPasswordOfAnEarlierVersionIsAcceptedOnceThenReplaced)
{
    auto client = migratedClient();
    orm::UserCreateInput data;
    data.userName = "legacy";
    data.password = "old-clear";
    data.model = " ";
    data.type = orm::user_type::user;
    data.groupIds = "1";
    const orm::User created = await(client->user().create(data));
    // Releases this test's own client before the logins begin.
    client.reset();

    // Round 0 finds the clear text in the row and must leave a verifier there. Round 1 types the
    // same password and has to be accepted against that verifier, which must not be replaced by
    // clear text again.
    for (int round = 0; round < 2; ++round) {
        LoginBloc bloc;
        fill(bloc, "legacy", "old-clear");
        ASSERT_TRUE(login(bloc)) << "round " << round;
        // Read with plain SQL, so the check sees the column as stored.
        const auto row = direct()->rows(QStringLiteral("SELECT password FROM User WHERE id = ?"), {created.id});
        ASSERT_EQ(row.size(), 1);
        const QString stored = row[0].value("password").toString();
        EXPECT_TRUE(password_verifier::isVerifier(stored)) << stored.toStdString();
        EXPECT_EQ(orm::currentUser()->password, stored);
    }
}

TEST_P(LoginBlocTest, SecretStoreThatRefusesLogsInWithoutRememberingThePassword)
{
    {
        LoginBloc first;
        fill(first, "admin", adminPassword());
        first.add(LoginRememberPasswordChangeEvent{true});
        ASSERT_TRUE(login(first));
    }
    // Switched on only now, so the first login could still store its secret. From here on read,
    // write and remove all throw, and a login must succeed all the same.
    secrets->refuse = true;
    for (const bool remember : {true, false}) {
        LoginBloc bloc;
        fill(bloc, "admin", adminPassword());
        bloc.add(LoginRememberPasswordChangeEvent{remember});
        EXPECT_TRUE(login(bloc)) << remember;
        EXPECT_EQ(bloc.state().status, FormzStatus::submissionSuccess) << remember;
        EXPECT_TRUE(orm::currentUser().has_value()) << remember;
        EXPECT_FALSE(AppPreferences::contains(remembered_login::kPassword)) << remember;
        // The flag records what the user chose, even when the password itself could not be kept.
        EXPECT_EQ(remembered_login::rememberFlag(), remember);
        EXPECT_FALSE(preferencesFile().contains(adminPassword().toUtf8())) << remember;
    }
}

TEST_P(LoginBlocTest, EventsDuringTheLoginApplyAtOnce)
{
    LoginBloc bloc;
    fill(bloc, "admin", adminPassword());
    std::optional<bool> outcome;
    bloc.add(LoginSubmitEvent{[&] { outcome = true; }, [&] { outcome = false; }});
    // Sent while the login is still pending. It must take effect inside add() and not queue behind
    // the login, so the state is checked straight away.
    bloc.add(ConfigDownloadStatusEvent{});
    EXPECT_FALSE(bloc.state().isDownloadingConfig);
    // A running login leaves the status at valid; it shows in the submitting flag instead.
    EXPECT_EQ(bloc.state().status, FormzStatus::valid);
    EXPECT_FALSE(outcome.has_value());
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, std::chrono::seconds(60)));
    EXPECT_TRUE(*outcome);
    EXPECT_FALSE(bloc.state().isDownloadingConfig);
    EXPECT_EQ(bloc.state().status, FormzStatus::submissionSuccess);
}

TEST_P(LoginBlocTest, OneLoginAtATimeFromEverySource)
{
    LoginBloc bloc;
    fill(bloc, "admin", adminPassword());
    int successes = 0;
    int failures = 0;
    // The automatic login and two presses of the button, at once.
    for (int i = 0; i < 3; ++i)
        bloc.add(LoginSubmitEvent{[&] { ++successes; }, [&] { ++failures; }});
    // The first submit starts a login and the other two are dropped. A dropped submit calls
    // neither callback, so the totals end at one success and no failure.
    EXPECT_EQ(bloc.loginsRunning(), 1);
    EXPECT_TRUE(bloc.state().submitting);
    // Waiting for the callback alone would be too early, since it runs before the status turns to
    // success. The running count has to fall to zero as well before the final state is read.
    ASSERT_TRUE(waitUntil([&] { return successes + failures > 0 && bloc.loginsRunning() == 0; }, std::chrono::seconds(60)));
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(failures, 0);
    EXPECT_FALSE(bloc.state().submitting);
    EXPECT_TRUE(bloc.state().loggedIn);
    // Once logged in, this screen's state holder logs in no more.
    bloc.add(LoginSubmitEvent{[&] { ++successes; }, [&] { ++failures; }});
    EXPECT_EQ(bloc.loginsRunning(), 0);
    EXPECT_EQ(successes + failures, 1);
}

TEST_P(LoginBlocTest, RememberedLoginRecordsItsDatabaseAndForgetsItWithoutRemember)
{
    // Remembering comes first, so that the second round has a recorded database to forget.
    for (const bool remember : {true, false}) {
        LoginBloc bloc;
        fill(bloc, "admin", adminPassword());
        bloc.add(LoginRememberPasswordChangeEvent{remember});
        ASSERT_TRUE(login(bloc)) << remember;
        const DatabaseConfig kept = testsupport::await(remembered_login::database());
        if (remember) {
            EXPECT_EQ(kept, databaseChoice());
            // A secret is expected for the server database alone; with SQLite the whole choice is
            // kept without one.
            EXPECT_EQ(secrets->secrets.contains(remembered_login::kDatabaseSecretKey), !isSqlite());
        } else {
            EXPECT_EQ(kept, DatabaseConfig{}) << "nothing recorded reads as the local store";
            EXPECT_FALSE(secrets->secrets.contains(remembered_login::kDatabaseSecretKey));
        }
        if (!isSqlite()) {
            EXPECT_FALSE(preferencesFile().contains(settings().password.toUtf8())) << "the server password stays secret";
        }
    }
}

// GoogleTest runs TEST_P cases only for a suite that is instantiated with parameters.
STORE_INSTANTIATE(LoginBlocTest);

