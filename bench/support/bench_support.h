#pragma once
// What the benchmarks against the print service share: a temporary program folder with the
// simulated print service started in-process, a bare loopback service with one fixed reply,
// and awaiting a coroutine task from a benchmark body.
#include "zuno_sim/simulator.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QString>
#include <QTemporaryDir>

#include <httplib.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace benchsupport {

namespace detail {
// Plain coroutine functions: their parameters live in the coroutine frame.
template <typename T>
QCoro::Task<> runInto(QCoro::Task<T> task, std::optional<T> *out, QEventLoop *loop)
{
    out->emplace(co_await std::move(task));
    loop->quit();
}
QCoro::Task<> runVoid(QCoro::Task<void> task, bool *done, QEventLoop *loop);
} // namespace detail

// Runs the event loop until the task has finished and answers its result.
template <typename T>
T awaitTask(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> out;
    auto runner = detail::runInto(std::move(task), &out, &loop);
    if (!out)
        loop.exec();
    return std::move(*out);
}
void awaitTask(QCoro::Task<void> task);

// A bare HTTP service on loopback (TCP_NODELAY set): every POST is answered after `latency`
// with `reply` as its JSON body.
class FixedReplyService {
public:
    explicit FixedReplyService(std::string reply, std::chrono::milliseconds latency = {});
    ~FixedReplyService();
    int port() const { return _port; }

private:
    httplib::Server _server;
    std::thread _thread;
    int _port = 0;
};

// A temporary program folder (with its "config" folder) set as the program folder, and the
// simulated print service started in it. Leaving it resets the print-service client and the
// program folder.
class ServiceBench {
public:
    ServiceBench();
    ~ServiceBench();
    ServiceBench(const ServiceBench &) = delete;
    ServiceBench &operator=(const ServiceBench &) = delete;

    zuno_sim::Simulator &sim() { return _sim; }
    QString filePath(const QString &relative) const { return _dir.filePath(relative); }
    // Points the print-service client at `port` (writes config/port.config); false when the
    // port file cannot be written.
    bool usePort(int port);

private:
    QTemporaryDir _dir;
    zuno_sim::Simulator _sim;
};

// Runs the benchmarks named on the command line.
void runBenchmarks(int &argc, char **argv);

} // namespace benchsupport
