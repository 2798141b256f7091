// What the print-service client itself costs per request, on loopback against the simulated
// service run in-process.
//
//   BM_ServiceBaseline         one blocking keep-alive HTTP client posting the same envelope:
//                              the service's own time plus the least a client can cost
//   BM_TryRequestSequential    promise::tryRequest, one request at a time
//   BM_TryRequestParallel5     five requests in flight at once (time per request)
//   BM_WrapperSequential       a whole operation (promise::setDelayTime) with its log lines
//   BM_EnvelopeCpu             building, writing and reading the JSON alone
//
// The client's own cost per request is BM_TryRequestSequential minus BM_ServiceBaseline.
//
// The same pairs also run against a null service (a bare HTTP server that answers a fixed reply
// with TCP_NODELAY set), where the service's own time is near zero and the client's cost is
// what remains: BM_NullServiceBaseline and BM_NullServiceTryRequest.
#include "core/request/http_client.h"
#include "core/request/promise.h"
#include "core/tool/log_utils.h"
#include "support/bench_support.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <vector>

namespace {

benchsupport::ServiceBench *g_bench = nullptr;
int g_nullPort = 0;

int simPort() { return g_bench->sim().port(); }
void usePort(int port) { g_bench->usePort(port); }

promise::Json envelope()
{
    return promise::Json::parse(
        R"({"taskid":"123","printerid":"p-1","funcname":"SetDelayTime","params":{"time":20},"custom":{}})");
}

using benchsupport::awaitTask;

QCoro::Task<int> parallel(int count)
{
    std::vector<QCoro::Task<HttpResponse>> tasks;
    for (int i = 0; i < count; ++i)
        tasks.push_back(promise::tryRequest(envelope()));
    int ok = 0;
    for (auto &task : tasks)
        ok += (co_await std::move(task)).result ? 1 : 0;
    co_return ok;
}

void baseline(benchmark::State &state, int port)
{
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true); // like Qt's HTTP client: the request leaves at once
    const std::string body = envelope().dump();
    for (auto _ : state) {
        auto result = client.Post("/", body, "application/json");
        if (!result || result->status != 200)
            state.SkipWithError("service did not answer");
        benchmark::DoNotOptimize(result->body);
    }
}

void sequential(benchmark::State &state, int port)
{
    usePort(port);
    for (auto _ : state) {
        const HttpResponse response = awaitTask(promise::tryRequest(envelope()));
        if (!response.result)
            state.SkipWithError("service did not answer");
    }
}

void BM_ServiceBaseline(benchmark::State &state) { baseline(state, simPort()); }
BENCHMARK(BM_ServiceBaseline)->Unit(benchmark::kMicrosecond);
void BM_TryRequestSequential(benchmark::State &state) { sequential(state, simPort()); }
BENCHMARK(BM_TryRequestSequential)->Unit(benchmark::kMicrosecond);
void BM_NullServiceBaseline(benchmark::State &state) { baseline(state, g_nullPort); }
BENCHMARK(BM_NullServiceBaseline)->Unit(benchmark::kMicrosecond);
void BM_NullServiceTryRequest(benchmark::State &state) { sequential(state, g_nullPort); }
BENCHMARK(BM_NullServiceTryRequest)->Unit(benchmark::kMicrosecond);

void BM_TryRequestParallel5(benchmark::State &state)
{
    usePort(simPort());
    for (auto _ : state) {
        if (awaitTask(parallel(5)) != 5)
            state.SkipWithError("service did not answer");
    }
    state.SetItemsProcessed(state.iterations() * 5);
    state.counters["time_per_request"] =
        benchmark::Counter(double(state.iterations() * 5), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TryRequestParallel5)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_WrapperSequential(benchmark::State &state)
{
    usePort(simPort());
    for (auto _ : state) {
        const promise::Reply reply = awaitTask(promise::setDelayTime("p-1"));
        if (!reply)
            state.SkipWithError("service did not answer");
    }
}
BENCHMARK(BM_WrapperSequential)->Unit(benchmark::kMicrosecond);

void BM_EnvelopeCpu(benchmark::State &state)
{
    const std::string reply = R"({"code":-308,"msg":"ERROR_INVALID_HANDLE","printerid":"p-1","data":"","custom":{}})";
    for (auto _ : state) {
        const std::string body = envelope().dump();
        benchmark::DoNotOptimize(body);
        benchmark::DoNotOptimize(promise::Json::parse(reply));
    }
}
BENCHMARK(BM_EnvelopeCpu)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchsupport::ServiceBench bench;
    g_bench = &bench;
    LogUtils::init(); // the log file is part of what a request costs
    // A bare service answering every POST with one fixed reply.
    benchsupport::FixedReplyService nullService(R"({"code":0,"msg":"ok","printerid":"p-1","data":"","custom":{}})");
    g_nullPort = nullService.port();

    benchsupport::runBenchmarks(argc, argv);
    return 0;
}
