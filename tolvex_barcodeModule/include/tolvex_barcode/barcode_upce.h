#pragma once

#include "tolvex_barcode/barcode_ean.h"

#include <string>

namespace tolvex {

// UPC-E: a UPC-E code of 6 to 8 digits, or a UPC-A code of 11 or 12 digits that can be
// compressed; 51 modules.
class BarcodeUpcE : public BarcodeEan {
public:
    std::string name() const override;
    Modules convert(std::u16string_view data) const override;

    // Expands a UPC-E code (6 digits with number system 0, 7 digits with the number system
    // first, or 8 digits with the check digit last) to the 12-digit UPC-A code.
    static std::u16string upceToUpca(std::u16string_view data);

    // Compresses a 12-digit UPC-A code of number system 0 or 1 to the six UPC-E digits.
    static std::u16string upcaToUpce(std::u16string_view data);
};

} // namespace tolvex
