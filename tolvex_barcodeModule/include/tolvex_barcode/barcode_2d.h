#pragma once

#include "tolvex_barcode/barcode.h"

#include <string_view>

namespace tolvex {

// Size of a two-dimensional symbol, quiet zones excluded.
struct Barcode2DMatrix {
    int width = 0;  // modules across the symbol
    int height = 0; // codeword rows

    bool operator==(const Barcode2DMatrix&) const = default;
};

// Base of the two-dimensional symbologies. The data is bytes (text is given as its UTF-8
// bytes).
class Barcode2D : public Barcode {
public:
    // Raises BarcodeException when the data does not fit in a symbol.
    virtual Barcode2DMatrix convert(std::string_view bytes) const = 0;
};

} // namespace tolvex
