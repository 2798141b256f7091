#pragma once

#include "tolvex_barcode/barcode.h"
#include "tolvex_barcode/modules.h"

#include <cstdint>
#include <string_view>

namespace tolvex {

// Base of the linear symbologies. The data is text as UTF-16 code units.
class Barcode1D : public Barcode {
public:
    // The modules of the symbol for `data`. Raises BarcodeException, before anything is
    // returned, when the symbology cannot encode the data.
    virtual Modules convert(std::u16string_view data) const = 0;

    // Appends the lowest `count` bits of `pattern`, least significant bit first (1 = bar).
    static void add(Modules& modules, std::uint32_t pattern, int count);
};

} // namespace tolvex
