// Loading the per-model configuration at start-up: 200 models in 20 files (the sample models
// repeated under new names), decoded from Base64, parsed and merged.
//
//   BM_ProcessDllFiles   the whole start-up load (DataConverter::processDllFiles); the argument
//                        caps the worker threads (4: a desk PC; 1: none; 0: all the machine has),
//                        each run repeated so that the median and its spread come out of one run
//   BM_Base64Only        the Base64 decoding of the same files alone
//   BM_ParseOnly         the program's JSON reading (json_input) of the decoded files alone
//   BM_ParseOnlyLibrary  the same texts read by the JSON library's own reader, for comparison
//
// Target: the whole load of 200 models under 100 ms on 4 threads and under 200 ms on one.
#include "core/tool/app_paths.h"
#include "core/tool/config/data_converter.h"
#include "core/tool/json_input.h"
#include "core/tool/log_utils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <vector>

namespace {

using Json = nlohmann::ordered_json;

constexpr int kModels = 200;
constexpr int kFiles = 20;

QTemporaryDir *g_dir = nullptr;
std::vector<QByteArray> g_encoded;
qint64 g_base64Bytes = 0;

Json readSource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    const QByteArray bytes = file.readAll();
    return Json::parse(bytes.constData(), bytes.constData() + bytes.size());
}

// The sample model entries, from the JSON sources of configAll.
std::vector<Json> sampleModels()
{
    std::vector<Json> models;
    const QDir sources(QStringLiteral(OSTRAND_SOURCE_DIR "/configAll/src"));
    for (const QString &name : sources.entryList({"*.json"}, QDir::Files, QDir::Name)) {
        Json document = readSource(sources.filePath(name));
        Json &list = document["ModelList"];
        if (list.is_object())
            models.push_back(list);
        else
            for (auto &entry : list)
                models.push_back(entry);
    }
    return models;
}

void writeFolder()
{
    const std::vector<Json> samples = sampleModels();
    for (int f = 0; f < kFiles; ++f) {
        Json document = Json::object();
        if (f == 0)
            document["SystemParam"] = {{"AboutParam", {{"IsEnable", true}}}};
        document["ModelList"] = Json::array();
        for (int m = 0; m < kModels / kFiles; ++m) {
            Json entry = samples[std::size_t(f * kModels / kFiles + m) % samples.size()];
            entry["ModelName"] = "BENCH-" + std::to_string(f * kModels / kFiles + m);
            document["ModelList"].push_back(std::move(entry));
        }
        const QByteArray encoded = QByteArray::fromStdString(document.dump()).toBase64();
        g_base64Bytes += encoded.size();
        g_encoded.push_back(encoded);
        QFile out(QDir(g_dir->path()).filePath(QStringLiteral("models_%1.dll").arg(f, 2, 10, QLatin1Char('0'))));
        if (!out.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(out.fileName()));
        out.write(encoded);
    }
}

void BM_ProcessDllFiles(benchmark::State &state)
{
    // Argument: the worker threads allowed (0: as many as the machine has).
    const int previous = QThreadPool::globalInstance()->maxThreadCount();
    if (state.range(0) > 0)
        QThreadPool::globalInstance()->setMaxThreadCount(int(state.range(0)));
    std::size_t models = 0;
    for (auto _ : state) {
        Json document = DataConverter::processDllFiles(g_dir->path());
        models = document["ModelList"].size();
        benchmark::DoNotOptimize(models);
        // The program keeps the document; its destruction is not part of the load.
        state.PauseTiming();
        document = Json();
        state.ResumeTiming();
    }
    QThreadPool::globalInstance()->setMaxThreadCount(previous);
    state.counters["models"] = double(models);
    state.counters["base64_MB"] = double(g_base64Bytes) / 1e6;
    state.SetBytesProcessed(state.iterations() * g_base64Bytes);
}

void BM_Base64Only(benchmark::State &state)
{
    for (auto _ : state)
        for (const QByteArray &encoded : g_encoded)
            benchmark::DoNotOptimize(QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors));
    state.SetBytesProcessed(state.iterations() * g_base64Bytes);
}

std::vector<QByteArray> decodedFiles()
{
    std::vector<QByteArray> decoded;
    for (const QByteArray &encoded : g_encoded)
        decoded.push_back(QByteArray::fromBase64(encoded));
    return decoded;
}

void BM_ParseOnly(benchmark::State &state)
{
    const std::vector<QByteArray> decoded = decodedFiles();
    for (auto _ : state)
        for (const QByteArray &bytes : decoded)
            benchmark::DoNotOptimize(json_input::parse(bytes.constData(), std::size_t(bytes.size())));
}

void BM_ParseOnlyLibrary(benchmark::State &state)
{
    const std::vector<QByteArray> decoded = decodedFiles();
    for (auto _ : state)
        for (const QByteArray &bytes : decoded)
            benchmark::DoNotOptimize(Json::parse(bytes.constData(), bytes.constData() + bytes.size()));
}

BENCHMARK(BM_ProcessDllFiles)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.5)
    ->Repetitions(9)
    ->ArgName("threads")
    ->Arg(4)
    ->Arg(1)
    ->Arg(0);
BENCHMARK(BM_Base64Only)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseOnlyLibrary)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    AppPaths::setProgramDir(dir.path()); // log lines go below the temporary folder
    writeFolder();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    AppPaths::setProgramDir({});
    return 0;
}
