#include "tolvex_barcode/barcode_itf.h"

#include "message_text.h"
#include "patterns.h"

#include <array>

namespace tolvex {

namespace {

using patterns::isDigit;

// The five elements of each digit, "w" wide (three modules) or "n" narrow (one).
constexpr std::array<std::string_view, 10> digitElements{
    "nnwwn", "wnnnw", "nwnnw", "wwnnn", "nnwnw", "wnwnn", "nwwnn", "nnnww", "wnnwn", "nwnwn"};
constexpr int wide = 3;

void addElement(Modules& modules, bool bar, char element) {
    modules.insert(modules.end(), element == 'w' ? wide : 1, bar);
}

} // namespace

std::string BarcodeItf::name() const { return "ITF"; }

Modules BarcodeItf::convert(std::u16string_view data) const {
    if (data.size() % 2 != 0) throw BarcodeException("ITF barcode can only encode an even number of digits.");

    Modules modules;
    modules.reserve(9 * data.size() + 9);
    add(modules, 0b0101, 4); // start: bar, space, bar, space
    for (std::size_t i = 0; i < data.size(); i += 2) {
        if (!isDigit(data[i]) || !isDigit(data[i + 1]))
            throw message_text::unableToEncode(data.substr(i, 2), name());
        // The first digit's elements are the bars, the second's the spaces.
        const std::string_view bars = digitElements[data[i] - u'0'];
        const std::string_view spaces = digitElements[data[i + 1] - u'0'];
        for (std::size_t e = 0; e < 5; ++e) {
            addElement(modules, true, bars[e]);
            addElement(modules, false, spaces[e]);
        }
    }
    add(modules, 0b10111, 5); // stop: wide bar, narrow space, narrow bar
    return modules;
}

} // namespace tolvex
