#pragma once
// The login tests: the store fixture's database (a SQLite file in a temporary program folder, or
// a fresh database on the MariaDB server of the mysql label), the preferences in that folder,
// English texts, the in-memory secret store and shortened waits.
#include "core/tool/app_preferences.h"
#include "core/tool/localization.h"
#include "login/login_bloc.h"
#include "login/secret_store.h"
#include "memory_secret_store.h"
#include "orm/current_user.h"
#include "store/store_fixture.h"

#include <memory>

class LoginTest : public storetest::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(programDir.startInEnglish());
        secrets = std::make_shared<MemorySecretStore>();
        secret_store::setInstance(secrets);
    }
    void TearDown() override
    {
        secret_store::setInstance(nullptr);
        orm::clearCurrentUser();
        StoreTest::TearDown();
    }

    // The login-page choice of this case's database.
    DatabaseConfig databaseChoice() const
    {
        DatabaseConfig choice;
        choice.isSqlite = isSqlite();
        if (!isSqlite()) {
            const orm::ConnectionSettings s = settings();
            choice.url = QStringLiteral("%1:%2/%3").arg(s.host).arg(s.port).arg(s.database);
            choice.user = s.user;
            choice.password = s.password;
        }
        return choice;
    }

    // Fills the form of a bloc: name, password, database choice.
    void fill(LoginBloc &bloc, const QString &name, const QString &password) const
    {
        bloc.add(LoginUsernameChangeEvent{name});
        bloc.add(LoginPasswordChangeEvent{password});
        const DatabaseConfig choice = databaseChoice();
        bloc.add(SqliteChangeEvent{choice.user, choice.password, choice.url, choice.isSqlite});
    }

    // Submits and waits for the outcome: true for success, false for failure.
    bool login(LoginBloc &bloc)
    {
        std::optional<bool> outcome;
        bloc.add(LoginSubmitEvent{[&] { outcome = true; }, [&] { outcome = false; }});
        EXPECT_TRUE(testsupport::waitUntil([&] { return outcome.has_value() && bloc.loginsRunning() == 0; },
                                           std::chrono::seconds(60)));
        return outcome.value_or(false);
    }

    std::shared_ptr<MemorySecretStore> secrets;
};
