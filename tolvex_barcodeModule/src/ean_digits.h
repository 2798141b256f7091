#pragma once

// Digit sets and guards of the EAN/UPC symbologies.

#include "patterns.h"

#include <array>
#include <string_view>

namespace tolvex::ean_digits {

using patterns::Pattern;

// Widths of the L-set digits (space, bar, space, bar). The R set is the same widths from a
// bar; the G set is the R set mirrored.
inline constexpr std::array<std::string_view, 10> lWidths{
    "3211", "2221", "2122", "1411", "1132", "1231", "1114", "1312", "1213", "3112"};

constexpr std::array<Pattern, 10> makeSet(bool firstIsBar, bool mirrored) {
    std::array<Pattern, 10> set{};
    for (std::size_t d = 0; d < 10; ++d) {
        char widths[4] = {};
        for (std::size_t i = 0; i < 4; ++i) widths[i] = lWidths[d][mirrored ? 3 - i : i];
        set[d] = patterns::fromWidths(std::string_view(widths, 4), firstIsBar);
    }
    return set;
}

inline constexpr std::array<Pattern, 10> lSet = makeSet(false, false); // odd parity
inline constexpr std::array<Pattern, 10> gSet = makeSet(false, true);  // even parity
inline constexpr std::array<Pattern, 10> rSet = makeSet(true, false);

inline constexpr Pattern normalGuard = patterns::fromWidths("111");          // bar, space, bar
inline constexpr Pattern centreGuard = patterns::fromWidths("11111", false); // space first
inline constexpr Pattern upceEndGuard = patterns::fromWidths("111111", false);

// Parity of the six left digits of EAN-13 by its first digit ('L' odd, 'G' even).
inline constexpr std::array<std::string_view, 10> ean13Parity{
    "LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG", "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};

// Parity of the six UPC-E digits by the check digit, for number system 0 ('O' odd, 'E'
// even); number system 1 inverts every position.
inline constexpr std::array<std::string_view, 10> upceParity{
    "EEEOOO", "EEOEOO", "EEOOEO", "EEOOOE", "EOEEOO", "EOOEEO", "EOOOEE", "EOEOEO", "EOEOOE", "EOOEOE"};

} // namespace tolvex::ean_digits
