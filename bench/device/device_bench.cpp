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
#include "core/request/http_client.h"
#include "core/request/promise.h"
#include "core/status_worker/check_status.h"
#include "core/tool/app_paths.h"
#include "core/tool/device/async_task.h"
#include "core/tool/log_utils.h"
#include "zuno_sim/simulator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <optional>
#include <thread>

namespace {

constexpr int kDevices = 100;
constexpr std::chrono::milliseconds kLatency{50};
constexpr double kIdealMs = double(kDevices / asyncTask::maxInFlight) * double(kLatency.count());

zuno_sim::Simulator *g_sim = nullptr;
QString g_portFile;
int g_simPort = 0;

// A bare service: every POST is answered after the device latency with one fixed reply.
class LatencyService {
public:
    LatencyService()
    {
        _server.set_tcp_nodelay(true);
        _server.Post("/", [](const httplib::Request &, httplib::Response &res) {
            std::this_thread::sleep_for(kLatency);
            res.set_content(R"({"code":0,"msg":"success","printerid":"p","data":"ff ff ff ff ff","custom":{}})",
                            "application/json");
        });
        port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
    }
    ~LatencyService()
    {
        _server.stop();
        _thread.join();
    }
    int port = 0;

private:
    httplib::Server _server;
    std::thread _thread;
};
LatencyService *g_bare = nullptr;

// Points the print-service client at the simulator (0) or the bare service (1).
void useService(int which, int latencyRule)
{
    QFile portFile(g_portFile);
    if (!portFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the port file");
    portFile.write(QByteArray::number(which == 0 ? g_simPort : g_bare->port));
    portFile.close();
    HttpClient::resetForTesting();
    g_sim->clearRules();
    g_sim->clearRecords();
    if (which == 0 && latencyRule) {
        zuno_sim::ScriptRule slow;
        slow.funcname = latencyRule == 1 ? "WriteData" : "WriteAndReadData_Value_Key";
        slow.delay = kLatency;
        g_sim->addRule(slow);
    }
}

template <typename T>
QCoro::Task<> runInto(QCoro::Task<T> task, std::optional<T> *out, QEventLoop *loop)
{
    out->emplace(co_await std::move(task));
    loop->quit();
}

template <typename T>
T run(QCoro::Task<T> task)
{
    std::optional<T> out;
    QEventLoop loop;
    auto running = runInto(std::move(task), &out, &loop);
    if (!out)
        loop.exec();
    return std::move(*out);
}

void run(QCoro::Task<void> task)
{
    QEventLoop loop;
    bool done = false;
    auto body = [&]() -> QCoro::Task<void> {
        co_await std::move(task);
        done = true;
        loop.quit();
    };
    auto running = body();
    if (!done)
        loop.exec();
}

// 100 USB devices, opened and selected as the device list does it.
void connectDevices()
{
    for (int i = 1; i <= kDevices; ++i) {
        zuno_sim::DeviceSpec spec;
        spec.id = "d" + std::to_string(i);
        spec.sn = "SN" + std::to_string(i);
        spec.model = "QL-203";
        g_sim->addDevice(spec);
        auto item = std::make_shared<Item>();
        item->deviceRecord.id = i;
        item->deviceRecord.name = QString::fromStdString(spec.id);
        item->deviceRecord.model = QStringLiteral("QL-203");
        item->deviceRecord.interface = 0;
        item->deviceRecord.sn = QString::fromStdString(spec.sn);
        HttpApi::printerAllList.append(item);
        const promise::Reply reply = run(promise::printerOpen(item->deviceRecord.toJson()));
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
        const auto results = run(asyncTask::asyncTaskCompleter(inputs, &writeOne));
        if (results.size() != kDevices)
            state.SkipWithError("a device gave no result");
    }
    state.counters["vs_ideal"] = double(clock.elapsed()) / double(state.iterations()) / kIdealMs;
    if (state.range(0) == 0)
        state.counters["peak_in_flight"] = g_sim->peakInFlight();
}

void BM_StatusCheck100(benchmark::State &state)
{
    useService(int(state.range(0)), 2);
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        run(check_status::openIsolate([](const QString &data) { return data; }));
        if (HttpApi::batchIdsList.size() != kDevices)
            state.SkipWithError("a device was dropped");
    }
    state.counters["vs_ideal"] = double(clock.elapsed()) / double(state.iterations()) / kIdealMs;
    if (state.range(0) == 0)
        state.counters["peak_in_flight"] = g_sim->peakInFlight();
}

// One request at a time, no added latency: what a request costs on its own.
void BM_OneWrite(benchmark::State &state)
{
    useService(int(state.range(0)), 0);
    const QString printerId = HttpApi::printerIdMap.value(1);
    for (auto _ : state)
        run(promise::getWriteData(printerId, QStringLiteral("1b 40 ")));
}

BENCHMARK(BM_OneWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20)->ArgName("service")->Arg(0)->Arg(1);
BENCHMARK(BM_BatchWrite100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->ArgName("service")->Arg(0)->Arg(1);
BENCHMARK(BM_StatusCheck100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->ArgName("service")->Arg(0)->Arg(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    AppPaths::setProgramDir(dir.path());
    zuno_sim::Simulator sim;
    g_sim = &sim;
    LatencyService bare;
    g_bare = &bare;
    g_simPort = sim.start();
    QDir().mkpath(dir.filePath("config"));
    g_portFile = dir.filePath("config/port.config");
    useService(0, 0);
    connectDevices();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    HttpClient::resetForTesting();
    AppPaths::setProgramDir({});
    return 0;
}
