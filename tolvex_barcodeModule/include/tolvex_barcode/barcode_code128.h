#pragma once

#include "tolvex_barcode/barcode_1d.h"

#include <vector>

namespace tolvex {

// Code 128 with code sets A, B and C. The data is code units 0 to 127 and the function
// characters below; the code sets are chosen so that digit runs of four or more inside the
// data, and of two or more at its start, use set C.
class BarcodeCode128 : public Barcode1D {
public:
    static constexpr char16_t fnc1 = 250;
    static constexpr char16_t fnc2 = 251;
    static constexpr char16_t fnc3 = 252;
    static constexpr char16_t fnc4 = 253;

    std::string name() const override;
    Modules convert(std::u16string_view data) const override;

private:
    friend struct BarcodeTestAccess;

    // Start code, data codes and set switches (without check and stop).
    static std::vector<int> _shortestCode(std::u16string_view data);
};

} // namespace tolvex
