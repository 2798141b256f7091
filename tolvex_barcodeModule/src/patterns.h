#pragma once

// Building character patterns from element widths, at compile time. A pattern holds its
// modules as bits, least significant bit first, 1 = bar.

#include <cstdint>
#include <string_view>

namespace tolvex::patterns {

struct Pattern {
    std::uint32_t bits = 0;
    int count = 0;
};

// Elements given as their widths in modules ("212222"), alternating bar and space, the
// first one a bar unless `firstIsBar` is false.
constexpr Pattern fromWidths(std::string_view widths, bool firstIsBar = true) {
    Pattern p;
    bool bar = firstIsBar;
    for (char w : widths) {
        for (int i = 0; i < w - '0'; ++i, ++p.count) {
            if (bar) p.bits |= std::uint32_t{1} << p.count;
        }
        bar = !bar;
    }
    return p;
}

// Elements given as narrow "n" or wide "w", alternating bar and space from a bar; narrow is
// one module, wide `wideWidth` modules.
constexpr Pattern fromNarrowWide(std::string_view elements, int wideWidth) {
    Pattern p;
    bool bar = true;
    for (char e : elements) {
        const int width = e == 'w' ? wideWidth : 1;
        for (int i = 0; i < width; ++i, ++p.count) {
            if (bar) p.bits |= std::uint32_t{1} << p.count;
        }
        bar = !bar;
    }
    return p;
}

constexpr bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

} // namespace tolvex::patterns
