#pragma once

#include "tolvex_barcode/barcode_1d.h"

#include <string>

namespace tolvex {

// Base of the GTIN family (and of ITF, which shares its digit-only data).
class BarcodeEan : public Barcode1D {
public:
    // The data with its check digit: data of `length` - 1 characters gets the check digit
    // appended; data of `length` characters must end with the check digit of the others
    // and is returned unchanged. Raises BarcodeException for a wrong check digit or any
    // other length.
    std::u16string checkLength(std::u16string_view data, int length) const;

    // Modulo-10 check digit: weight 3 for the rightmost character and every second one to
    // its left, weight 1 for the others. Each character counts as its code unit minus '0'
    // (no digit test: the converters reject non-digits afterwards).
    static char16_t checkSumModulo10(std::u16string_view digits);
};

// EAN-13: 12 digits (check digit appended) or 13 digits (check digit verified); 95 modules.
class BarcodeEan13 : public BarcodeEan {
public:
    std::string name() const override;
    Modules convert(std::u16string_view data) const override;
};

// EAN-8: 7 or 8 digits; 67 modules.
class BarcodeEan8 : public BarcodeEan {
public:
    std::string name() const override;
    Modules convert(std::u16string_view data) const override;
};

// UPC-A: 11 or 12 digits; 95 modules.
class BarcodeUpcA : public BarcodeEan {
public:
    std::string name() const override;
    Modules convert(std::u16string_view data) const override;
};

} // namespace tolvex
