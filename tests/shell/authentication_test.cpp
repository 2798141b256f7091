/*
 * Drives a login and a logout through the repository and checks what comes out, first as states of
 * the bloc and then as routes in the navigator of a whole App. Statuses arrive asynchronously, so
 * each step waits for a count of states or routes before it looks at the newest one. The time
 * scale is global, which is why both tests set it back to 1.0 at their end.
 */
#include "authentication/authentication.h"
#include "core/router/app_shell.h"
#include "core/router/unit_router.h"
#include "core/tool/timing.h"

#include "support/await_task.h"
#include "support/temp_program_dir.h"

#include <gtest/gtest.h>

using testsupport::pumpEvents;
using testsupport::waitUntil;

TEST(AuthenticationBloc, StartsUnauthenticatedOnceThenFollowsTheRepository)
{
    timing::setScale(0.05);
    AuthenticationRepository repository;
    AuthenticationBloc bloc(&repository);
    std::vector<AuthenticationState> seen;
    QObject::connect(&bloc, &AuthenticationBloc::stateChanged, [&](const AuthenticationState &s) { seen.push_back(s); });
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0], (AuthenticationState{AuthenticationStatus::unauthenticated, ""}));

    repository.addStatus(AuthenticationStatus::authenticated);
    repository.logOut();  // arrives at once; the authenticated state still follows its wait
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    // The early logOut adds no state of its own, because the bloc already stands at
    // unauthenticated: the second entry is the login.
    EXPECT_EQ(seen[1].status, AuthenticationStatus::authenticated);
    EXPECT_EQ(seen[1].userName, "name");
    repository.logOut();
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen[2].status, AuthenticationStatus::unauthenticated);
    timing::setScale(1.0);
}

TEST(AppShell, AuthenticationListenerSkipsTheFirstUnauthenticated)
{
    testsupport::TempProgramDir dir;
    timing::setScale(0.02);
    App app("-100");
    app.resize(800, 600);
    Navigator *nav = app.view()->navigator();
    ASSERT_EQ(Constant::globalNavKey(), nav);
    pumpEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(nav->routeNames(), QStringList{"login"});
    EXPECT_FALSE(app.view()->skipFirstUnauthenticated());

    app.repository()->addStatus(AuthenticationStatus::authenticated);
    ASSERT_TRUE(waitUntil([&] { return nav->routeNames().size() == 2; }));
    EXPECT_EQ(nav->currentRouteName(), "system_setting");
    app.repository()->logOut();
    ASSERT_TRUE(waitUntil([&] { return nav->routeNames().size() == 3; }));
    // The logout puts a second login route on top instead of popping back: login, system_setting,
    // login makes three.
    EXPECT_EQ(nav->currentRouteName(), "login");
    timing::setScale(1.0);
}
