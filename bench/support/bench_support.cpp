/*
 * Runs coroutine tasks to completion on a local event loop and sets up the services that
 * benchmarks send requests to. ServiceBench starts the simulator on construction; usePort then
 * writes the port file and resets the HTTP client, so it belongs before the requests meant for
 * that port. FixedReplyService answers from its own thread until its destructor stops and joins
 * it.
 */
#include "bench_support.h"

#include "core/request/http_client.h"
#include "core/tool/app_paths.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

namespace benchsupport {

QCoro::Task<> detail::runVoid(QCoro::Task<void> task, bool *done, QEventLoop *loop)
{
    co_await std::move(task);
    *done = true;
    loop->quit();
}

void awaitTask(QCoro::Task<void> task)
{
    QEventLoop loop;
    bool done = false;
    // A task that finishes at once calls quit before exec has started, which has no effect, so
    // done decides whether the loop is entered at all.
    auto runner = detail::runVoid(std::move(task), &done, &loop);
    if (!done)
        loop.exec();
}

FixedReplyService::FixedReplyService(std::string reply, std::chrono::milliseconds latency)
{
    _server.set_tcp_nodelay(true);
    _server.Post("/", [reply = std::move(reply), latency](const httplib::Request &, httplib::Response &res) {
        if (latency.count() > 0)
            std::this_thread::sleep_for(latency);
        res.set_content(reply, "application/json");
    });
    _port = _server.bind_to_any_port("127.0.0.1");
    _thread = std::thread([this] { _server.listen_after_bind(); });
}

FixedReplyService::~FixedReplyService()
{
    _server.stop();
    _thread.join();
}

ServiceBench::ServiceBench()
{
    AppPaths::setProgramDir(_dir.path());
    _sim.start();
    QDir().mkpath(_dir.filePath("config"));
}

ServiceBench::~ServiceBench()
{
    HttpClient::resetForTesting();
    AppPaths::setProgramDir({});
}

bool ServiceBench::usePort(int port)
{
    QFile portFile(_dir.filePath("config/port.config"));
    const bool opened = portFile.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (opened)
        portFile.write(QByteArray::number(port));
    portFile.close();
    HttpClient::resetForTesting();
    return opened;
}

void runBenchmarks(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

} // namespace benchsupport
