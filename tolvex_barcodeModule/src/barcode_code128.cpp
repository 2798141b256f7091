#include "tolvex_barcode/barcode_code128.h"

#include "message_text.h"
#include "patterns.h"

#include <algorithm>
#include <array>

namespace tolvex {

namespace {

using patterns::fromWidths;
using patterns::isDigit;
using patterns::Pattern;

// Values 0 to 106, six elements from a bar, 11 modules each.
constexpr std::array<std::string_view, 107> valueWidths{
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213", // 0
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132", // 10
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211", // 20
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313", // 30
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331", // 40
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111", // 50
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214", // 60
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", // 70
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141", // 80
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141", // 90
    "114131", "311141", "411131", "211412", "211214", "211232", "233111",                               // 100
};

constexpr bool valueWidthsAreSound() {
    for (auto widths : valueWidths) {
        int modules = 0;
        int bars = 0;
        for (std::size_t i = 0; i < widths.size(); ++i) {
            modules += widths[i] - '0';
            if (i % 2 == 0) bars += widths[i] - '0';
        }
        // Every character is 11 modules, with an even number of bar modules.
        if (widths.size() != 6 || modules != 11 || bars % 2 != 0) return false;
    }
    return true;
}
static_assert(valueWidthsAreSound());

constexpr std::array<Pattern, 107> valuePatterns = [] {
    std::array<Pattern, 107> table{};
    for (std::size_t i = 0; i < valueWidths.size(); ++i) table[i] = fromWidths(valueWidths[i]);
    return table;
}();

constexpr int stopValue = 106;
constexpr int codeC = 99;
constexpr int codeB = 100;
constexpr int codeA = 101;
constexpr int fnc1Value = 102;

enum Set : int { setA = 1, setB = 2, setC = 4 };

int startCode(int set) { return set == setA ? 103 : set == setB ? 104 : 105; }

// The switch code into `set` (the same value in every set that has it).
int switchCode(int set) { return set == setA ? codeA : set == setB ? codeB : codeC; }

// The sets a code unit can be encoded in.
int setsOf(char16_t c) {
    if (isDigit(c) || c == BarcodeCode128::fnc1) return setA | setB | setC;
    if (c < 32) return setA;
    if (c < 96) return setA | setB;
    if (c < 128) return setB;
    if (c == BarcodeCode128::fnc2 || c == BarcodeCode128::fnc3 || c == BarcodeCode128::fnc4)
        return setA | setB;
    return 0;
}

// The value of a code unit in set A or B.
int valueIn(int set, char16_t c) {
    switch (c) {
    case BarcodeCode128::fnc1: return fnc1Value;
    case BarcodeCode128::fnc2: return 97;
    case BarcodeCode128::fnc3: return 96;
    case BarcodeCode128::fnc4: return set == setA ? 101 : 100;
    default: return c < 32 ? c + 64 : c - 32;
    }
}

// Builds the code list from the last character to the first (see _shortestCode).
class ShortestCodeWalk {
public:
    explicit ShortestCodeWalk(std::u16string_view data) : _data(data) {}

    std::vector<int> run() {
        for (std::size_t i = _data.size(); i-- > 0;) step(i);
        finishAtStart();
        if (_lastSet != 0) _codes.push_back(startCode(_lastSet));
        std::reverse(_codes.begin(), _codes.end());
        return std::move(_codes);
    }

private:
    void step(std::size_t i) {
        const char16_t c = _data[i];
        const int sets = setsOf(c);
        if (sets == 0) throw message_text::unableToEncodeCharacter(_data, i, "CODE 128");
        if (isDigit(c)) ++_digitCount;
        if (c == BarcodeCode128::fnc1) {
            ++_runLength;
            addFrom(i, _runLength, _runSets);
            _runLength = 0;
            _digitCount = 0;
            return;
        }
        if (!isDigit(c)) {
            if (_digitCount >= 4) {
                // The digits after c go to set C in an even number; an odd one stays with
                // what follows them.
                if (_digitCount % 2 != 0) --_digitCount;
                if (_runLength > _digitCount)
                    addFrom(i + 1 + _digitCount, _runLength - _digitCount, _runSets & ~setC);
                addFrom(i + 1, _digitCount, setC);
                _runSets = 0;
                _runLength = 0;
            }
            _digitCount = 0;
        }
        if (_runSets != 0) {
            if ((_runSets & sets) != 0) {
                _runSets &= sets;
            } else {
                addFrom(i + 1, _runLength, _runSets);
                _runLength = 0;
                _runSets = sets;
            }
        } else {
            _runSets = sets;
        }
        ++_runLength;
    }

    void finishAtStart() {
        if (_digitCount >= 2) {
            if (_digitCount % 2 != 0) {
                _runLength = _runLength - _digitCount + 1;
                addFrom(_digitCount - 1, _runLength, _runSets);
                --_digitCount;
            } else if (_runLength > _digitCount) {
                addFrom(_digitCount, _runLength - _digitCount, _runSets);
            }
            _runSets = setC;
            _runLength = _digitCount;
        }
        if (_runLength > 0) addFrom(0, _runLength, _runSets);
    }

    // Emits the run of `length` characters from `start` in the best of `sets`.
    void addFrom(std::size_t start, std::size_t length, int sets) {
        int set = 0;
        if ((sets & setC) != 0 && _digitCount % 2 == 0) set = setC;
        else if ((sets & setA) != 0) set = setA;
        else if ((sets & setB) != 0) set = setB;
        else throw message_text::unableToEncode(_data, "CODE 128");

        if (_lastSet != 0 && _lastSet != set) _codes.push_back(switchCode(_lastSet));
        _lastSet = set;

        std::size_t j = start + length;
        while (j > start) {
            const char16_t c = _data[j - 1];
            if (set != setC) {
                _codes.push_back(valueIn(set, c));
                --j;
            } else if (c == BarcodeCode128::fnc1) {
                _codes.push_back(fnc1Value);
                --j;
            } else {
                // Pairs are taken from the end of the run; a run chosen for set C holds an
                // even number of digits between its function characters.
                if (j - 1 == start || !isDigit(c) || !isDigit(_data[j - 2]))
                    throw message_text::unableToEncode(_data, "CODE 128");
                _codes.push_back((_data[j - 2] - u'0') * 10 + (c - u'0'));
                j -= 2;
            }
        }
    }

    std::u16string_view _data;
    std::vector<int> _codes; // backwards until the end
    int _runSets = 0;
    std::size_t _runLength = 0;
    std::size_t _digitCount = 0;
    int _lastSet = 0;
};

} // namespace

std::string BarcodeCode128::name() const { return "CODE 128"; }

std::vector<int> BarcodeCode128::_shortestCode(std::u16string_view data) {
    return ShortestCodeWalk(data).run();
}

Modules BarcodeCode128::convert(std::u16string_view data) const {
    // Without data there is no start code, and check and stop alone are no symbol.
    if (data.empty()) throw message_text::unableToEncode(data, name());
    const std::vector<int> codes = _shortestCode(data);

    Modules modules;
    modules.reserve(11 * (codes.size() + 1) + 13);
    // The start code weighs 1, the code at position i weighs i.
    std::size_t check = static_cast<std::size_t>(codes.front()) % 103;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        add(modules, valuePatterns[codes[i]].bits, valuePatterns[codes[i]].count);
        if (i > 0) check = (check + (i % 103) * static_cast<std::size_t>(codes[i])) % 103;
    }
    add(modules, valuePatterns[check].bits, valuePatterns[check].count);
    add(modules, valuePatterns[stopValue].bits, valuePatterns[stopValue].count);
    add(modules, 0b11, 2);
    return modules;
}

} // namespace tolvex
