/*
 * Turns text into a row of Code 39 modules by looking up each character's value in the shared
 * charset and appending the twelve-module pattern at that index. The same start/stop pattern
 * frames the data on both sides, and a one-module space follows each pattern, the last included.
 * No check character is added, and a character outside the charset ends the encoding with an
 * exception.
 */
#include "tolvex_barcode/barcode_code39.h"

#include "code39_charset.h"
#include "message_text.h"
#include "patterns.h"

#include <array>

namespace tolvex {

namespace {

using patterns::fromNarrowWide;
using patterns::Pattern;

// Nine elements from a bar; wide elements are two modules, so every character is 12.
constexpr int wide = 2;
// The index is the value from code39_charset::valueOf, so the order here must match that string.
// 'A' has value 10 and wnnnnwnnw, which expands to 110101001011.
constexpr std::array<Pattern, 43> characterPatterns{
    fromNarrowWide("nnnwwnwnn", wide), fromNarrowWide("wnnwnnnnw", wide), // 0 1
    fromNarrowWide("nnwwnnnnw", wide), fromNarrowWide("wnwwnnnnn", wide), // 2 3
    fromNarrowWide("nnnwwnnnw", wide), fromNarrowWide("wnnwwnnnn", wide), // 4 5
    fromNarrowWide("nnwwwnnnn", wide), fromNarrowWide("nnnwnnwnw", wide), // 6 7
    fromNarrowWide("wnnwnnwnn", wide), fromNarrowWide("nnwwnnwnn", wide), // 8 9
    fromNarrowWide("wnnnnwnnw", wide), fromNarrowWide("nnwnnwnnw", wide), // A B
    fromNarrowWide("wnwnnwnnn", wide), fromNarrowWide("nnnnwwnnw", wide), // C D
    fromNarrowWide("wnnnwwnnn", wide), fromNarrowWide("nnwnwwnnn", wide), // E F
    fromNarrowWide("nnnnnwwnw", wide), fromNarrowWide("wnnnnwwnn", wide), // G H
    fromNarrowWide("nnwnnwwnn", wide), fromNarrowWide("nnnnwwwnn", wide), // I J
    fromNarrowWide("wnnnnnnww", wide), fromNarrowWide("nnwnnnnww", wide), // K L
    fromNarrowWide("wnwnnnnwn", wide), fromNarrowWide("nnnnwnnww", wide), // M N
    fromNarrowWide("wnnnwnnwn", wide), fromNarrowWide("nnwnwnnwn", wide), // O P
    fromNarrowWide("nnnnnnwww", wide), fromNarrowWide("wnnnnnwwn", wide), // Q R
    fromNarrowWide("nnwnnnwwn", wide), fromNarrowWide("nnnnwnwwn", wide), // S T
    fromNarrowWide("wwnnnnnnw", wide), fromNarrowWide("nwwnnnnnw", wide), // U V
    fromNarrowWide("wwwnnnnnn", wide), fromNarrowWide("nwnnwnnnw", wide), // W X
    fromNarrowWide("wwnnwnnnn", wide), fromNarrowWide("nwwnwnnnn", wide), // Y Z
    fromNarrowWide("nwnnnnwnw", wide), fromNarrowWide("wwnnnnwnn", wide), // - .
    fromNarrowWide("nwwnnnwnn", wide), fromNarrowWide("nwnwnwnnn", wide), // space $
    fromNarrowWide("nwnwnnnwn", wide), fromNarrowWide("nwnnnwnwn", wide), // / +
    fromNarrowWide("nnnwnwnwn", wide),                                    // %
};
// Kept apart from the table: '*' has no charset value, so data containing it is rejected.
constexpr Pattern startStop = fromNarrowWide("nwnnwnwnn", wide); // *

} // namespace

std::string BarcodeCode39::name() const { return "CODE 39"; }

Modules BarcodeCode39::convert(std::u16string_view data) const {
    Modules modules;
    // Each character takes twelve modules and a space: "AB" needs 13 * 4 = 52, empty data 26.
    modules.reserve(13 * (data.size() + 2));
    add(modules, startStop.bits, startStop.count);
    // A pattern begins and ends with a bar; without this space, neighbouring bars would merge.
    add(modules, 0, 1);
    for (std::size_t i = 0; i < data.size(); ++i) {
        const int value = code39_charset::valueOf(data[i]);
        if (value < 0) throw message_text::unableToEncodeCharacter(data, i, name());
        add(modules, characterPatterns[value].bits, characterPatterns[value].count);
        add(modules, 0, 1);
    }
    add(modules, startStop.bits, startStop.count);
    add(modules, 0, 1);
    return modules;
}

} // namespace tolvex
