// Encoding 100,000 mixed Code 128 and PDF417 inputs, as a width check of the print barcode
// dialog would: Code 128 module counts and PDF417 sizes at the operator's level. The
// "per_symbol" counter is the time for one symbol.

#include "tolvex_barcode/barcodes.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace tolvex;

// Three benchmarks share one input set, half of it for each symbology. Two of them encode one half
// alone, and the third walks both halves with a single index. Each iteration encodes its whole
// share and sums the widths, and the sum goes to DoNotOptimize so that the encoding cannot be
// dropped as unused work. A common helper then turns the symbol count into the reported rates.
constexpr std::size_t inputCount = 100000;

struct Inputs {
    std::vector<std::u16string> code128;
    std::vector<std::pair<std::string, Pdf417SecurityLevel>> pdf417;
};

// Label-like data: text, digit runs, lower case, punctuation, now and then a control
// character or a byte above 127 (PDF417 only). Fixed seed: every run encodes the same set.
const Inputs& inputs() {
    // Built on the first call only. The benchmarks call this before their timed loops, so
    // generation is not measured.
    static const Inputs made = [] {
        Inputs in;
        std::mt19937 random(20240607);
        // Both ends are inclusive. Each call advances the shared generator, so an added or
        // reordered draw changes all the data after it.
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
        auto addFragment = [&](std::string& s, bool bytes) {
            switch (pick(0, 5)) {
            case 0: for (int i = pick(1, 8); i > 0; --i) s += static_cast<char>('A' + pick(0, 25)); break;
            case 1: for (int i = pick(1, 16); i > 0; --i) s += static_cast<char>('0' + pick(0, 9)); break;
            case 2: for (int i = pick(1, 8); i > 0; --i) s += static_cast<char>('a' + pick(0, 25)); break;
            case 3: s += "-./ :"[pick(0, 4)]; break;
            case 4: s += static_cast<char>(pick(1, 31)); break;
            // Only PDF417 gets high bytes. Where char is signed, 200 is stored as -56, and the
            // widening to char16_t for Code 128 would make it 65480.
            default: if (bytes) s += static_cast<char>(pick(128, 255)); else s += ' '; break;
            }
        };
        for (std::size_t i = 0; i < inputCount / 2; ++i) {
            std::string s;
            // At least one fragment of at least one character, so no input is empty; the longest
            // is 6 x 16 = 96 digits.
            for (int p = pick(1, 6); p > 0; --p) addFragment(s, false);
            in.code128.emplace_back(s.begin(), s.end());
        }
        for (std::size_t i = 0; i < inputCount / 2; ++i) {
            std::string s;
            for (int p = pick(1, 30); p > 0; --p) addFragment(s, true);
            in.pdf417.emplace_back(s, static_cast<Pdf417SecurityLevel>(pick(0, 6)));
        }
        return in;
    }();
    return made;
}

void reportPerSymbol(benchmark::State& state, std::size_t symbols) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * symbols));
    // The rate is symbols times iterations over elapsed time, and kInvert gives its reciprocal:
    // 50,000 symbols in 100 ms show as 2 us.
    state.counters["per_symbol"] = benchmark::Counter(static_cast<double>(symbols),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

void BM_Code128(benchmark::State& state) {
    const auto& data = inputs().code128;
    const BarcodeCode128 code128 = Barcode::code128();
    for (auto _ : state) {
        std::size_t modules = 0;
        for (const auto& d : data) modules += countModules(code128, d);
        benchmark::DoNotOptimize(modules);
    }
    reportPerSymbol(state, data.size());
}

void BM_Pdf417(benchmark::State& state) {
    const auto& data = inputs().pdf417;
    for (auto _ : state) {
        int width = 0;
        for (const auto& [bytes, level] : data) {
            // An input that cannot be encoded adds no width, but its time and its place in the
            // symbol count remain.
            try {
                width += Barcode::pdf417(level).convert(bytes).width;
            } catch (const BarcodeException&) {
            }
        }
        benchmark::DoNotOptimize(width);
    }
    reportPerSymbol(state, data.size());
}

// The two kinds interleaved, 100,000 symbols in all.
void BM_Mixed100k(benchmark::State& state) {
    const auto& in = inputs();
    const BarcodeCode128 code128 = Barcode::code128();
    for (auto _ : state) {
        std::size_t total = 0;
        // Both lists hold inputCount / 2 entries, so one bound serves both.
        for (std::size_t i = 0; i < in.code128.size(); ++i) {
            total += countModules(code128, in.code128[i]);
            try {
                total += Barcode::pdf417(in.pdf417[i].second).convert(in.pdf417[i].first).width;
            } catch (const BarcodeException&) {
            }
        }
        benchmark::DoNotOptimize(total);
    }
    reportPerSymbol(state, in.code128.size() + in.pdf417.size());
}

BENCHMARK(BM_Code128)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pdf417)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mixed100k)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
