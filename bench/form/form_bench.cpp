// What the settings form costs, offscreen and against the simulated print service run
// in-process.
//
//   BM_BuildPage200         parsing a page of 200 fields of every kind and building its screen
//                           (every row and editor); target under 100 ms
//   BM_ShowPage200          the same screen also shown and laid out once, as a window of its
//                           own (as tall as its 200 rows: every row is painted)
//   BM_ShowPage200InPage    the same screen shown as the settings pages show it: in a scroll
//                           area on a white page, in a window of 1366 x 860; target under 100 ms
//   BM_ReadRaw50/<ms>       the requests a form read of 50 fields makes (reopen, drain, the 50
//                           parameter reads), sent directly: the service's own time
//   BM_ReadForm50/<ms>      DynamicFormScreenState::readData of the same 50 fields
//   BM_ReadSideBySide50/<ms> both of them in every iteration, one after the other, so that
//                           they meet the same machine load: counters raw_ms and form_ms
//                           (medians), ratio (median of the per-iteration form/raw ratios) and
//                           ratio_p25, ratio_p75 (its spread); target ratio within 1.05
// <ms> is a delay the simulated device adds to every parameter read (0: loopback only).
#include "core/request/http_api.h"
#include "core/request/http_client.h"
#include "core/request/promise.h"
#include "core/tool/app_paths.h"
#include "core/tool/command/custom_instruction.h"
#include "core/tool/config/system_config.h"
#include "core/tool/device/reconnect.h"
#include "core/tool/log_utils.h"
#include "core/tool/timing.h"
#include "ui_kit/form/dynamic_form.h"
#include "ui_kit/form/dynamic_form_screen.h"
#include "ui_kit/kit_support.h"
#include "zuno_sim/simulator.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

zuno_sim::Simulator *g_sim = nullptr;

template <typename T>
QCoro::Task<> runInto(QCoro::Task<T> task, std::optional<T> *out, QEventLoop *loop)
{
    out->emplace(co_await std::move(task));
    loop->quit();
}
QCoro::Task<> runVoid(QCoro::Task<void> task, bool *done, QEventLoop *loop)
{
    co_await std::move(task);
    *done = true;
    loop->quit();
}
template <typename T>
T awaitTask(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> out;
    auto runner = runInto(std::move(task), &out, &loop);
    if (!out)
        loop.exec();
    return std::move(*out);
}
void awaitVoid(QCoro::Task<void> task)
{
    QEventLoop loop;
    bool done = false;
    auto runner = runVoid(std::move(task), &done, &loop);
    if (!done)
        loop.exec();
}

Json item(int index, int inputType, int keyId)
{
    const std::string key = "f" + std::to_string(index);
    Json out{{"IsEnable", true}, {"InputType", inputType}, {"GUID", key}, {"ParamName", "Parameter " + key},
             {"LanguageList", Json::array({Json{{"LanguageType", 1}, {"LanguageText", "Parameter " + key}}})},
             {"ParamTip", Json{{"TipName", "a note"}, {"LanguageList", Json::array()}}},
             {"ParamBindList", Json::array()}, {"BindParamGUID", ""}, {"IsAllowNull", index % 3 != 0},
             {"IsAllowAll", true}, {"IsReadOnly", false}, {"ShowOrder", index}, {"GetDPIType", 0},
             {"RangeType", 0}, {"FunctionType", 1}, {"KeyID", keyId}, {"KeyType", 102}, {"KeyLength", 1},
             {"KeyScalerType", 0}, {"KeyScalerParam", 0}, {"ValID", ""}, {"KeyEncode", "utf-8"},
             {"FollowUp", "save_param_zone"}};
    if (inputType == 2 || inputType == 7) {
        Json choices = Json::array();
        for (int c = 0; c < 4; ++c)
            choices.push_back(Json{{"HashName", "choice " + std::to_string(c)}, {"HashValue", std::to_string(c)},
                                   {"ShowOrder", c}, {"LanguageList", Json::array()}});
        out["HashList"] = choices;
    }
    return out;
}

QString page(int count, bool everyKind)
{
    Json items = Json::array();
    for (int i = 0; i < count; ++i)
        items.push_back(item(i, everyKind ? 1 + i % 7 : 1, 1000 + i));
    return QString::fromStdString(items.dump());
}

// The screen of a page of fields, with its row buttons.
DynamicFormScreenParams pageParams(const QString &text)
{
    DynamicFormScreenParams params;
    params.fields = dynamic_form::parseForm(text, "en_US");
    params.formData = std::make_shared<FormData>();
    params.showButtons = true;
    return params;
}

// Tearing a screen down (and the events it left queued) is not part of building one.
template <class W> void discard(benchmark::State &state, std::unique_ptr<W> screen)
{
    state.PauseTiming();
    screen.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    state.ResumeTiming();
}

void BM_BuildPage200(benchmark::State &state)
{
    const QString text = page(200, true);
    for (auto _ : state) {
        DynamicFormScreenParams params = pageParams(text);
        auto screen = std::make_unique<DynamicFormScreen>(std::move(params));
        benchmark::DoNotOptimize(screen.get());
        discard(state, std::move(screen));
    }
}
BENCHMARK(BM_BuildPage200)->Unit(benchmark::kMillisecond);

void BM_ShowPage200(benchmark::State &state)
{
    const QString text = page(200, true);
    for (auto _ : state) {
        DynamicFormScreenParams params = pageParams(text);
        auto screen = std::make_unique<DynamicFormScreen>(std::move(params));
        screen->resize(1400, 900);
        screen->show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(screen.get());
        discard(state, std::move(screen));
    }
}
BENCHMARK(BM_ShowPage200)->Unit(benchmark::kMillisecond);

void BM_ShowPage200InPage(benchmark::State &state)
{
    const QString text = page(200, true);
    for (auto _ : state) {
        DynamicFormScreenParams params = pageParams(text);
        auto area = std::make_unique<QScrollArea>();
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        auto *content = new QWidget;
        kit::fillBackground(content, Qt::white);
        auto *column = new QVBoxLayout(content);
        auto *screen = new DynamicFormScreen(std::move(params), content);
        column->addWidget(screen);
        column->addStretch();
        area->setWidget(content);
        area->resize(1366, 860);
        area->show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(screen);
        discard(state, std::move(area));
    }
}
BENCHMARK(BM_ShowPage200InPage)->Unit(benchmark::kMillisecond);

int addDelay(int ms)
{
    if (ms <= 0)
        return -1;
    zuno_sim::ScriptRule rule;
    rule.funcname = "WriteAndReadData_Value_Key";
    rule.delay = std::chrono::milliseconds(ms);
    return g_sim->addRule(rule);
}

QCoro::Task<void> rawRead(QList<QString> commands)
{
    co_await reconnect::reconnect1();
    const QString printerId = HttpApi::printerIdMap.value(1);
    co_await promise::getReadData(printerId, 1);
    int i = 0;
    for (const QString &command : commands)
        co_await promise::getResponseData(printerId, command, 0, i++ == 0 ? 1 : 0);
}

void BM_ReadRaw50(benchmark::State &state)
{
    QList<QString> commands;
    for (int i = 0; i < 50; ++i)
        commands.append(custom_instruction::getKey(1000 + i, 102, 1));
    const int rule = addDelay(int(state.range(0)));
    for (auto _ : state)
        awaitVoid(rawRead(commands));
    if (rule >= 0)
        g_sim->removeRule(rule);
}
BENCHMARK(BM_ReadRaw50)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadForm50(benchmark::State &state)
{
    const FormFieldList fields = dynamic_form::parseForm(page(50, false), "en_US");
    DynamicFormScreenState form(fields, std::make_shared<FormData>());
    const int rule = addDelay(int(state.range(0)));
    for (auto _ : state)
        awaitVoid(form.readData());
    if (rule >= 0)
        g_sim->removeRule(rule);
}
BENCHMARK(BM_ReadForm50)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double at = q * double(values.size() - 1);
    const auto low = std::size_t(at);
    const std::size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (at - double(low));
}

void BM_ReadSideBySide50(benchmark::State &state)
{
    QList<QString> commands;
    for (int i = 0; i < 50; ++i)
        commands.append(custom_instruction::getKey(1000 + i, 102, 1));
    const FormFieldList fields = dynamic_form::parseForm(page(50, false), "en_US");
    DynamicFormScreenState form(fields, std::make_shared<FormData>());
    const int rule = addDelay(int(state.range(0)));
    std::vector<double> raw, read, ratios;
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    for (auto _ : state) {
        // The order alternates, so that neither side always runs first.
        const bool rawFirst = raw.size() % 2 == 0;
        double rawMs = 0, formMs = 0;
        for (int side = 0; side < 2; ++side) {
            const bool doRaw = (side == 0) == rawFirst;
            const auto start = Clock::now();
            if (doRaw)
                awaitVoid(rawRead(commands));
            else
                awaitVoid(form.readData());
            (doRaw ? rawMs : formMs) = ms(Clock::now() - start);
        }
        state.SetIterationTime((rawMs + formMs) / 1000.0);
        raw.push_back(rawMs);
        read.push_back(formMs);
        ratios.push_back(formMs / rawMs);
    }
    if (rule >= 0)
        g_sim->removeRule(rule);
    state.counters["raw_ms"] = quantile(raw, 0.5);
    state.counters["form_ms"] = quantile(read, 0.5);
    state.counters["ratio"] = quantile(ratios, 0.5);
    state.counters["ratio_p25"] = quantile(ratios, 0.25);
    state.counters["ratio_p75"] = quantile(ratios, 0.75);
}
BENCHMARK(BM_ReadSideBySide50)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

bool openDevice()
{
    orm::TbDevice record;
    record.id = 1;
    record.name = QStringLiteral("bench printer");
    record.model = QStringLiteral("QL-203");
    record.interface = 0;
    record.sn = QStringLiteral("BENCH-1");
    auto row = std::make_shared<Item>();
    row->deviceRecord = record;
    HttpApi::printerAllList = {row};
    const promise::Reply reply = awaitTask(promise::printerOpen(record.toJson()));
    if (!reply || (*reply)["code"] != 0)
        return false;
    HttpApi::printerIdMap.insert(1, QString::fromStdString((*reply)["printerid"].get<std::string>()));
    HttpApi::connectIdsList = {1};
    HttpApi::batchIdsList = {1};
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir programDir;
    AppPaths::setProgramDir(programDir.path());
    LogUtils::init(); // the log lines are part of what a read costs
    timing::setScale(0); // the reopen's fixed pause is not what is measured

    zuno_sim::Simulator sim;
    g_sim = &sim;
    const int port = sim.start();
    zuno_sim::DeviceSpec spec;
    spec.id = "bench";
    spec.interface = zuno_sim::Interface::Usb;
    spec.sn = "BENCH-1";
    spec.model = "QL-203";
    spec.openStore = true;
    sim.addDevice(spec);
    QDir().mkpath(programDir.filePath("config"));
    QFile portFile(programDir.filePath("config/port.config"));
    if (portFile.open(QIODevice::WriteOnly))
        portFile.write(QByteArray::number(port));
    portFile.close();
    HttpClient::resetForTesting();
    system_config::setBatchPrinterConfig(Json{{"ModelName", "QL-203"}});
    if (!openDevice()) {
        fprintf(stderr, "the simulated device could not be opened\n");
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    HttpClient::resetForTesting();
    AppPaths::setProgramDir({});
    return 0;
}
