#include "tolvex_barcode/barcode_code93.h"

#include "code39_charset.h"
#include "message_text.h"
#include "patterns.h"

#include <array>
#include <vector>

namespace tolvex {

namespace {

using patterns::fromWidths;
using patterns::Pattern;

// Values 0 to 46: the 43 data characters, then the shifts ($) (%) (/) (+); 9 modules each.
constexpr std::array<Pattern, 47> valuePatterns{
    fromWidths("131112"), fromWidths("111213"), fromWidths("111312"), fromWidths("111411"), // 0-3
    fromWidths("121113"), fromWidths("121212"), fromWidths("121311"), fromWidths("111114"), // 4-7
    fromWidths("131211"), fromWidths("141111"), fromWidths("211113"), fromWidths("211212"), // 8 9 A B
    fromWidths("211311"), fromWidths("221112"), fromWidths("221211"), fromWidths("231111"), // C-F
    fromWidths("112113"), fromWidths("112212"), fromWidths("112311"), fromWidths("122112"), // G-J
    fromWidths("132111"), fromWidths("111123"), fromWidths("111222"), fromWidths("111321"), // K-N
    fromWidths("121122"), fromWidths("131121"), fromWidths("212112"), fromWidths("212211"), // O-R
    fromWidths("211122"), fromWidths("211221"), fromWidths("221121"), fromWidths("222111"), // S-V
    fromWidths("112122"), fromWidths("112221"), fromWidths("122121"), fromWidths("123111"), // W-Z
    fromWidths("121131"), fromWidths("311112"), fromWidths("311211"), fromWidths("321111"), // - . space $
    fromWidths("112131"), fromWidths("113121"), fromWidths("211131"),                       // / + %
    fromWidths("121221"), fromWidths("312111"), fromWidths("311121"), fromWidths("122211"), // shifts
};
constexpr Pattern startStop = fromWidths("111141");

// Sum of value x weight, weights 1, 2, ... from the rightmost value, wrapping after
// `maxWeight`, modulo 47.
int checkValue(const std::vector<int>& values, int maxWeight) {
    int sum = 0;
    int weight = 1;
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
        sum += *it * weight;
        weight = weight == maxWeight ? 1 : weight + 1;
    }
    return sum % 47;
}

} // namespace

std::string BarcodeCode93::name() const { return "CODE 93"; }

Modules BarcodeCode93::convert(std::u16string_view data) const {
    std::vector<int> values;
    values.reserve(data.size() + 2);
    for (std::size_t i = 0; i < data.size(); ++i) {
        const int value = code39_charset::valueOf(data[i]);
        if (value < 0) throw message_text::unableToEncodeCharacter(data, i, name());
        values.push_back(value);
    }
    // C weighs the data 1..20 from the right; K weighs the data 2..15 (then 1..15) from
    // the right and C with 1, which is the same as weighing data and C from the right.
    values.push_back(checkValue(values, 20));
    values.push_back(checkValue(values, 15));

    Modules modules;
    modules.reserve(9 * (values.size() + 2) + 1);
    add(modules, startStop.bits, startStop.count);
    for (int value : values) add(modules, valuePatterns[value].bits, valuePatterns[value].count);
    add(modules, startStop.bits, startStop.count);
    add(modules, 1, 1);
    return modules;
}

} // namespace tolvex
