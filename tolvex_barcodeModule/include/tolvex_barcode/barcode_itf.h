#pragma once

#include "tolvex_barcode/barcode_ean.h"

namespace tolvex {

// ITF (interleaved 2 of 5): an even number of digits, no check digit added; 9 x n + 9
// modules.
class BarcodeItf : public BarcodeEan {
public:
    std::string name() const override;
    Modules convert(std::u16string_view data) const override;
};

} // namespace tolvex
