#pragma once

#include "tolvex_barcode/barcode_1d.h"

namespace tolvex {

// Code 93: the 43 characters of Code 39, followed by the check characters C and K, the stop
// and a final bar. No full-ASCII extension.
class BarcodeCode93 : public Barcode1D {
public:
    std::string name() const override;
    Modules convert(std::u16string_view data) const override;
};

} // namespace tolvex
