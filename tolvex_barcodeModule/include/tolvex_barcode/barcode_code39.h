#pragma once

#include "tolvex_barcode/barcode_1d.h"

namespace tolvex {

// Code 39: "0"-"9", "A"-"Z", "-", ".", " ", "$", "/", "+", "%" between the start and stop
// "*"; every character, the stop included, is followed by one narrow space. No check
// character and no full-ASCII extension.
class BarcodeCode39 : public Barcode1D {
public:
    std::string name() const override;
    Modules convert(std::u16string_view data) const override;
};

} // namespace tolvex
