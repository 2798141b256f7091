#include "authentication/authentication.h"
#include "core/tool/timing.h"

#include "support/await_task.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <vector>

using testsupport::pumpEvents;
using testsupport::waitUntil;

namespace {

class AuthenticationTest : public ::testing::Test {
protected:
    void SetUp() override { timing::setScale(0.02); }
    void TearDown() override { timing::setScale(1.0); }

    // Records every state the bloc publishes.
    void record(AuthenticationBloc &bloc)
    {
        QObject::connect(&bloc, &AuthenticationBloc::stateChanged, [this](const AuthenticationState &s) { seen.push_back(s); });
    }

    std::vector<AuthenticationState> seen;
    const AuthenticationState out{AuthenticationStatus::unauthenticated, ""};
    const AuthenticationState in{AuthenticationStatus::authenticated, "name"};
};

} // namespace

TEST_F(AuthenticationTest, StartPublishesTheUnauthenticatedStateExactlyOnce)
{
    AuthenticationRepository repository;
    AuthenticationBloc bloc(&repository);
    record(bloc);
    EXPECT_TRUE(seen.empty()); // delivered from the event loop, not in the constructor
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    repository.logOut(); // equal to the current state: not published again
    pumpEvents(std::chrono::milliseconds(60));
    EXPECT_EQ(seen, (std::vector<AuthenticationState>{out}));
    EXPECT_EQ(bloc.state(), out);
}

TEST_F(AuthenticationTest, AuthenticatedFollowsItsWaitWhileUnauthenticatedIsImmediate)
{
    AuthenticationRepository repository;
    AuthenticationBloc bloc(&repository);
    record(bloc);
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));

    // The authenticated state comes no sooner than its (scaled) second after it was added.
    QElapsedTimer sinceAdded;
    sinceAdded.start();
    repository.addStatus(AuthenticationStatus::authenticated);
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    EXPECT_GE(sinceAdded.elapsed(), timing::scaled(std::chrono::seconds(1)).count());
    EXPECT_EQ(seen[1], in);

    // Unauthenticated during a wait arrives at once; the authenticated state still follows.
    repository.addStatus(AuthenticationStatus::authenticated);
    bloc.logout();
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen[2], out);
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 4; }));
    EXPECT_EQ(seen[3], in);
}

TEST_F(AuthenticationTest, EveryListenerHearsItsOwnSequence)
{
    AuthenticationRepository repository;
    QObject first, second;
    std::vector<AuthenticationStatus> a, b;
    repository.listen(&first, [&](AuthenticationStatus s) { a.push_back(s); });
    repository.addStatus(AuthenticationStatus::authenticated);
    repository.listen(&second, [&](AuthenticationStatus s) { b.push_back(s); });
    repository.addStatus(AuthenticationStatus::authenticated);
    ASSERT_TRUE(waitUntil([&] { return a.size() == 3 && b.size() == 2; }));
    using S = AuthenticationStatus;
    EXPECT_EQ(a, (std::vector<S>{S::unauthenticated, S::authenticated, S::authenticated}));
    EXPECT_EQ(b, (std::vector<S>{S::unauthenticated, S::authenticated}));
}

TEST_F(AuthenticationTest, CloseDisposesTheRepositoryAndEndsPublishing)
{
    AuthenticationRepository repository;
    AuthenticationBloc bloc(&repository);
    record(bloc);
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    // A longer wait than the other cases, so that a loaded machine still closes within it.
    timing::setScale(0.2);
    repository.addStatus(AuthenticationStatus::authenticated);
    pumpEvents(std::chrono::milliseconds(5)); // the authenticated wait has begun
    bloc.close();
    EXPECT_TRUE(repository.disposed());
    EXPECT_TRUE(bloc.closed());
    repository.addStatus(AuthenticationStatus::unauthenticated);
    bloc.add(AuthenticationStatusChangeEvent{AuthenticationStatus::unauthenticated});
    pumpEvents(timing::scaled(std::chrono::seconds(1)) + std::chrono::milliseconds(60));
    EXPECT_EQ(seen.size(), 1u);

    // A listener of a disposed repository hears nothing, not even the leading status.
    QObject late;
    int heard = 0;
    repository.listen(&late, [&](AuthenticationStatus) { ++heard; });
    pumpEvents(std::chrono::milliseconds(10));
    EXPECT_EQ(heard, 0);
}
