/*
 * Encodes text as Codabar modules. The pattern tables are built at compile time from narrow/wide
 * strings; convert looks up each character there and appends its bits between the chosen start and
 * stop patterns. The first character without a pattern ends the conversion with an exception, and
 * the partial result is dropped.
 */
#include "tolvex_barcode/barcode_codabar.h"

#include "message_text.h"
#include "patterns.h"

#include <array>

namespace tolvex {

namespace {

using patterns::fromNarrowWide;
using patterns::Pattern;

// Bar, space, bar, space, bar, space, bar; wide elements are two modules.
constexpr int wide = 2;
constexpr std::array<Pattern, 10> digitPatterns{
    fromNarrowWide("nnnnnww", wide), fromNarrowWide("nnnnwwn", wide), fromNarrowWide("nnnwnnw", wide),
    fromNarrowWide("wwnnnnn", wide), fromNarrowWide("nnwnnwn", wide), fromNarrowWide("wnnnnwn", wide),
    fromNarrowWide("nwnnnnw", wide), fromNarrowWide("nwnnwnn", wide), fromNarrowWide("nwwnnnn", wide),
    fromNarrowWide("wnnwnnn", wide),
};
// Indexed by the enum's value, so the order must match its members.
constexpr std::array<Pattern, 4> startStopPatterns{
    fromNarrowWide("nnwwnwn", wide), // A
    fromNarrowWide("nwnwnnw", wide), // B
    fromNarrowWide("nnnwnww", wide), // C
    fromNarrowWide("nnnwwwn", wide), // D
};

// The pattern of a data character, or nothing.
const Pattern* dataPattern(char16_t c) {
    // Static storage keeps the returned pointers valid after the function ends.
    static constexpr Pattern minus = fromNarrowWide("nnnwwnn", wide);
    static constexpr Pattern dollar = fromNarrowWide("nnwwnnn", wide);
    static constexpr Pattern colon = fromNarrowWide("wnnnwnw", wide);
    static constexpr Pattern slash = fromNarrowWide("wnwnnnw", wide);
    static constexpr Pattern point = fromNarrowWide("wnwnwnn", wide);
    static constexpr Pattern plus = fromNarrowWide("nnwnwnw", wide);
    if (patterns::isDigit(c)) return &digitPatterns[c - u'0'];
    switch (c) {
    case u'-': return &minus;
    case u'$': return &dollar;
    case u':': return &colon;
    case u'/': return &slash;
    case u'.': return &point;
    case u'+': return &plus;
    default: return nullptr;
    }
}

} // namespace

std::string toString(BarcodeCodabarStartStop value) {
    static constexpr std::array<const char*, 4> names{"A", "B", "C", "D"};
    return std::string("BarcodeCodabarStartStop.") + names[static_cast<int>(value)];
}

BarcodeCodabar::BarcodeCodabar(BarcodeCodabarStartStop start, BarcodeCodabarStartStop stop)
    : _start(start), _stop(stop) {}

std::string BarcodeCodabar::name() const { return "CODABAR"; }

Modules BarcodeCodabar::convert(std::u16string_view data) const {
    Modules modules;
    // Start and stop take 10 modules each plus one space, hence 21. A data character has two or
    // three wide elements, so 9 or 10 modules and its space: 11 is the upper bound.
    modules.reserve(21 + 11 * data.size());
    const Pattern& start = startStopPatterns[static_cast<int>(_start)];
    add(modules, start.bits, start.count);
    // Patterns begin and end with a bar; without this space two neighbouring bars would merge.
    add(modules, 0, 1);
    for (std::size_t i = 0; i < data.size(); ++i) {
        const Pattern* p = dataPattern(data[i]);
        if (!p) throw message_text::unableToEncodeCharacter(data, i, name());
        add(modules, p->bits, p->count);
        add(modules, 0, 1);
    }
    const Pattern& stop = startStopPatterns[static_cast<int>(_stop)];
    // No space follows, so the symbol ends on a bar.
    add(modules, stop.bits, stop.count);
    return modules;
}

} // namespace tolvex
