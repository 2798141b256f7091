/*
 * Opens, retries and closes one database session, with the session work done on a worker thread.
 * The state shared with that thread holds atomics, through which a disconnect or retirement cuts
 * short an open that is waiting between attempts. Jobs pass through ensureOpen() first, and
 * syncOpenFlag() then publishes the outcome to other threads.
 */
#include "orm/store_connection.h"

#include "core/tool/timing.h"

#include <QRandomGenerator>
#include <QThread>

#include <algorithm>

namespace orm {
namespace {
std::atomic<int> g_openConnections{0};
std::atomic<int> g_connectionNumber{0};

std::chrono::milliseconds jittered(std::chrono::milliseconds base)
{
    // The factor runs from 0.8 to 1.2, so 100 ms becomes 80 to 120 ms. The cap comes last because
    // 25600 ms could grow to 30720 ms.
    const double factor = 0.8 + 0.4 * QRandomGenerator::global()->generateDouble();
    const auto span = std::chrono::milliseconds(static_cast<long long>(double(base.count()) * factor));
    return std::min<std::chrono::milliseconds>(span, std::chrono::seconds(30));
}
} // namespace

StoreConnection::StoreConnection(ConnectionSettings settings) : _state(std::make_shared<State>())
{
    _state->settings = std::move(settings);
    const QString name = QStringLiteral("ostrand-store-%1").arg(++g_connectionNumber);
    _state->session = std::make_unique<SqlSession>(_state->settings, name);
    // The callback holds its own reference, so the state lives at least as long as the callback.
    auto state = _state;
    _worker = std::make_unique<DbWorker>(name, [state] { state->shutdown(); });
}

StoreConnection::~StoreConnection() = default;

std::chrono::milliseconds StoreConnection::baseRetryDelay(int attempt)
{
    // The clamp keeps the shift in range; attempt 1 gives 100 ms, attempt 9 gives 25600 ms.
    const long long ms = 50LL << std::clamp(attempt, 0, 20);
    return std::min<std::chrono::milliseconds>(std::chrono::milliseconds(ms), std::chrono::seconds(30));
}

int StoreConnection::openConnections() { return g_openConnections.load(); }

QCoro::Task<void> StoreConnection::connect()
{
    auto nothing = [](SqlSession &) {};
    auto task = run(std::move(nothing));
    co_await std::move(task);
}

QCoro::Task<void> StoreConnection::disconnect()
{
    auto state = _state;
    ++state->stopEpoch; // an open that is still retrying gives up
    auto close = [state] {
        state->session->close();
        state->syncOpenFlag();
    };
    // Goes straight to the worker, since run() would first open a closed connection.
    auto task = _worker->run(std::move(close));
    co_await std::move(task);
}

QCoro::Task<void> StoreConnection::retire()
{
    auto state = _state;
    state->retired = true;
    ++state->stopEpoch;
    auto close = [state] {
        state->session->close();
        state->syncOpenFlag();
    };
    auto task = _worker->run(std::move(close));
    co_await std::move(task);
}

void StoreConnection::State::syncOpenFlag()
{
    const bool now = session && session->isOpen();
    // exchange() returns the old flag, so the process count moves only on a real change, however
    // often this is called.
    if (openFlag.exchange(now) != now)
        g_openConnections += now ? 1 : -1;
}

void StoreConnection::State::shutdown()
{
    session.reset();
    syncOpenFlag();
}

void StoreConnection::State::pause(std::chrono::milliseconds span, int epoch)
{
    // Short slices let a stop be noticed within about 10 ms instead of after the whole wait.
    const auto slice = std::chrono::milliseconds(10);
    auto left = timing::scaled(span);
    while (left.count() > 0) {
        const auto step = std::min(left, slice);
        QThread::msleep(static_cast<unsigned long>(step.count()));
        left -= step;
        if (retired.load() || stopEpoch.load() != epoch)
            throw ConnectionError(QStringLiteral("The connection was closed while it was being opened"), true);
    }
}

bool StoreConnection::State::mayRunAgain(const ConnectionError &error) const
{
    return !error.definitive() && session->jobMayRunAgain() && !retired.load();
}

void StoreConnection::State::ensureOpen()
{
    if (retired.load())
        throw StoreError(QStringLiteral("This database client was replaced by a newer login"));
    // Must precede the isOpen() test, or a session on a replaced file would pass as open.
    session->dropIfFileReplaced();
    if (session->isOpen())
        return;
    // Read before the first attempt, so that a stop during an attempt can be seen in the pause
    // after it.
    const int epoch = stopEpoch.load();
    for (int attempt = 1;; ++attempt) {
        try {
            session->open();
            syncOpenFlag();
            return;
        } catch (const ConnectionError &error) {
            if (error.definitive() || attempt >= kOpenAttempts)
                throw;
        }
        pause(jittered(baseRetryDelay(attempt)), epoch);
    }
}

} // namespace orm
