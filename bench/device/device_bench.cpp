// A batch over 100 simulated devices, each answering after 50 ms. With five tasks in flight
// the ideal is 20 rounds of 50 ms, 1000 ms; the target is to stay within 5 % of it.
//
//   BM_BatchWrite100      the batch runner sending one "WriteData" to every device
//   BM_StatusCheck100     the device-list status check (worker thread, own client) over the
//                         same devices, results applied on the GUI thread
//
// The counter "vs_ideal" is the measured time divided by the ideal time.
//
// Each runs twice: against the simulated print service (service:0), and against a bare
// loopback service (service:1) that answers every request after the same 50 ms with
// TCP_NODELAY set, so that the time the service itself adds per request is out of the count
// and what remains is the cost of the app's side. BM_OneWrite shows one request's time
// against each, without the added latency.
#include "core/request/http_api.h"
#include "core/request/promise.h"
#include "core/status_worker/check_status.h"
#include "core/tool/device/async_task.h"
#include "support/bench_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int kDevices = 100;
constexpr std::chrono::milliseconds kLatency{50};
constexpr double kIdealMs = double(kDevices / asyncTask::maxInFlight) * double(kLatency.count());

benchsupport::ServiceBench *g_bench = nullptr;
// A bare service: every POST is answered after the device latency with one fixed reply.
benchsupport::FixedReplyService *g_bare = nullptr;

zuno_sim::Simulator &sim() { return g_bench->sim(); }

// Points the print-service client at the simulator (0) or the bare service (1).
void useService(int which, int latencyRule)
{
    if (!g_bench->usePort(which == 0 ? sim().port() : g_bare->port()))
        qFatal("cannot write the port file");
    sim().clearRules();
    sim().clearRecords();
    if (which == 0 && latencyRule) {
        zuno_sim::ScriptRule slow;
        slow.funcname = latencyRule == 1 ? "WriteData" : "WriteAndReadData_Value_Key";
        slow.delay = kLatency;
        sim().addRule(slow);
    }
}

using benchsupport::awaitTask;

// 100 USB devices, opened and selected as the device list does it.
void connectDevices()
{
    for (int i = 1; i <= kDevices; ++i) {
        zuno_sim::DeviceSpec spec;
        spec.id = "d" + std::to_string(i);
        spec.sn = "SN" + std::to_string(i);
        spec.model = "QL-203";
        sim().addDevice(spec);
        auto item = std::make_shared<Item>();
        item->deviceRecord.id = i;
        item->deviceRecord.name = QString::fromStdString(spec.id);
        item->deviceRecord.model = QStringLiteral("QL-203");
        item->deviceRecord.interface = 0;
        item->deviceRecord.sn = QString::fromStdString(spec.sn);
        HttpApi::printerAllList.append(item);
        const promise::Reply reply = awaitTask(promise::printerOpen(item->deviceRecord.toJson()));
        if (!reply || (*reply)["code"] != 0)
            qFatal("cannot open device %d", i);
        HttpApi::printerIdMap.insert(i, QString::fromStdString((*reply)["printerid"].get<std::string>()));
        HttpApi::connectIdsList.append(i);
        HttpApi::batchIdsList.append(i);
    }
}

QCoro::Task<SinglePrinterTaskResult> writeOne(SinglePrinterTaskParams params)
{
    const promise::Reply reply =
        co_await promise::getWriteData(HttpApi::printerIdMap.value(params.id), params.data.value("command").toString());
    SinglePrinterTaskResult result{params.id, {}};
    if (reply && (*reply)["code"] == 0)
        result.codes << 0;
    co_return result;
}

void BM_BatchWrite100(benchmark::State &state)
{
    useService(int(state.range(0)), 1);
    QList<SinglePrinterTaskParams> inputs;
    for (qint64 id : HttpApi::batchIdsList)
        inputs << SinglePrinterTaskParams{id, {{"command", "1b 40 "}}};
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        const auto results = awaitTask(asyncTask::asyncTaskCompleter(inputs, &writeOne));
        if (results.size() != kDevices)
            state.SkipWithError("a device gave no result");
    }
    state.counters["vs_ideal"] = double(clock.elapsed()) / double(state.iterations()) / kIdealMs;
    if (state.range(0) == 0)
        state.counters["peak_in_flight"] = sim().peakInFlight();
}

void BM_StatusCheck100(benchmark::State &state)
{
    useService(int(state.range(0)), 2);
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        awaitTask(check_status::openIsolate([](const QString &data) { return data; }));
        if (HttpApi::batchIdsList.size() != kDevices)
            state.SkipWithError("a device was dropped");
    }
    state.counters["vs_ideal"] = double(clock.elapsed()) / double(state.iterations()) / kIdealMs;
    if (state.range(0) == 0)
        state.counters["peak_in_flight"] = sim().peakInFlight();
}

// One request at a time, no added latency: what a request costs on its own.
void BM_OneWrite(benchmark::State &state)
{
    useService(int(state.range(0)), 0);
    const QString printerId = HttpApi::printerIdMap.value(1);
    for (auto _ : state)
        awaitTask(promise::getWriteData(printerId, QStringLiteral("1b 40 ")));
}

BENCHMARK(BM_OneWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20)->ArgName("service")->Arg(0)->Arg(1);
BENCHMARK(BM_BatchWrite100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->ArgName("service")->Arg(0)->Arg(1);
BENCHMARK(BM_StatusCheck100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->ArgName("service")->Arg(0)->Arg(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchsupport::ServiceBench bench;
    g_bench = &bench;
    benchsupport::FixedReplyService bare(R"({"code":0,"msg":"success","printerid":"p","data":"ff ff ff ff ff","custom":{}})",
                                         kLatency);
    g_bare = &bare;
    useService(0, 0);
    connectDevices();

    benchsupport::runBenchmarks(argc, argv);
    return 0;
}
