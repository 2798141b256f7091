/*
 * Counts modules by running the full encoding, so its exceptions pass through, and prints bars as
 * 1, spaces as 0.
 */
#include "tolvex_barcode/modules.h"

#include "tolvex_barcode/barcode_1d.h"

namespace tolvex {

std::size_t countModules(const Barcode1D& barcode, std::u16string_view data) {
    return barcode.convert(data).size();
}

std::string modulesToString(const Modules& modules) {
    std::string text;
    text.reserve(modules.size());
    for (bool bar : modules) text += bar ? '1' : '0';
    return text;
}

} // namespace tolvex
