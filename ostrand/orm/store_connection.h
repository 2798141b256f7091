#pragma once
// The store's connection to its database, owned by one dedicated worker thread and awaited from
// the GUI thread.
//
// connect() opens the connection and checks it. A connection that cannot be opened is tried
// again up to 10 times; before attempt n+1 it waits 50 ms * 2^n (n from 1), varied at random by
// up to 20 % either way, at most 30 s, all through the timing seam. A refusal by the server
// (wrong user or password, no such database) is final at once. Every job opens the connection
// first when it is not open (so a closed connection opens again on the next call).
//
// A job that finds its connection lost runs once more on a new one (see runJob).
//
// disconnect() closes it; an open still retrying stops. retire() is for a client that a newer
// login replaced: it closes the connection after the jobs in flight, and every later job fails.
//
// Every operation raises StoreError (ConnectionError when the database cannot be reached).
#include "orm/connection_settings.h"
#include "orm/db_worker.h"
#include "orm/sql_session.h"

#include <QCoro/QCoroTask>

#include <atomic>
#include <chrono>
#include <memory>
#include <type_traits>

namespace orm {

class StoreConnection {
public:
    explicit StoreConnection(ConnectionSettings settings);
    ~StoreConnection();
    StoreConnection(const StoreConnection &) = delete;
    StoreConnection &operator=(const StoreConnection &) = delete;

    const ConnectionSettings &settings() const { return _state->settings; }
    PrismaProvider provider() const { return _state->settings.provider; }

    QCoro::Task<void> connect();
    QCoro::Task<void> disconnect();
    QCoro::Task<void> retire();
    bool retired() const { return _state->retired.load(); }
    // Whether the connection is open (as of the last job that ran).
    bool isOpen() const { return _state->openFlag.load(); }

    // Runs job(session) on the worker, the connection opened first; completes with its result.
    template <class F> auto run(F job) -> QCoro::Task<std::invoke_result_t<F, SqlSession &>>
    {
        // (Coroutine bodies here keep temporaries out of co_await expressions: GCC 12 destroys
        // such temporaries wrongly. Arguments are named first, the task is awaited by name.)
        auto state = _state;
        auto onWorker = [state, job = std::move(job)]() mutable { return state->runJob(job); };
        auto task = _worker->run(std::move(onWorker));
        co_return co_await std::move(task);
    }

    // Store connections open in the process right now.
    static int openConnections();
    // The wait before attempt `attempt + 1`, before scaling and without the random part.
    static std::chrono::milliseconds baseRetryDelay(int attempt);
    static constexpr int kOpenAttempts = 10;

private:
    struct State {
        ConnectionSettings settings;
        std::unique_ptr<SqlSession> session;
        std::atomic<int> stopEpoch{0};
        std::atomic<bool> retired{false};
        std::atomic<bool> openFlag{false};

        void ensureOpen();
        // Whether a job that started and lost its connection may run once more.
        bool mayRunAgain(const ConnectionError &error) const;
        void syncOpenFlag();
        void shutdown();
        void pause(std::chrono::milliseconds span, int epoch);

        // A job whose connection turns out to be lost (a server restarted or a connection
        // dropped while idle, a SQLite file that cannot be written or was put back) runs once
        // more on a connection opened again, when nothing it did can have taken effect.
        template <class F> auto runJob(F &job) -> std::invoke_result_t<F, SqlSession &>
        {
            for (int round = 1;; ++round) {
                bool started = false; // (a connection that cannot be opened has had its retries)
                try {
                    ensureOpen();
                    session->beginJob();
                    started = true;
                    if constexpr (std::is_void_v<std::invoke_result_t<F, SqlSession &>>) {
                        job(*session);
                        syncOpenFlag();
                        return;
                    } else {
                        auto result = job(*session);
                        syncOpenFlag();
                        return result;
                    }
                } catch (const ConnectionError &error) {
                    syncOpenFlag();
                    if (!started || round > 1 || !mayRunAgain(error))
                        throw;
                } catch (...) {
                    syncOpenFlag();
                    throw;
                }
            }
        }
    };

    std::shared_ptr<State> _state;
    std::unique_ptr<DbWorker> _worker;
};

} // namespace orm
