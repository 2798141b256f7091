/*
 * Supplies the base classes' shared code: factories that return each encoder by value with its
 * default settings, and the bit-by-bit append for linear symbols.
 */
#include "tolvex_barcode/barcodes.h"

namespace tolvex {

std::string Barcode::toString() const { return "Barcode " + name(); }

BarcodeCodabar Barcode::codabar() {
    return BarcodeCodabar(BarcodeCodabarStartStop::A, BarcodeCodabarStartStop::B);
}
BarcodeItf Barcode::itf() { return {}; }
BarcodeCode128 Barcode::code128() { return {}; }
BarcodeCode39 Barcode::code39() { return {}; }
BarcodeUpcE Barcode::upcE() { return {}; }
BarcodeEan8 Barcode::ean8() { return {}; }
BarcodeEan13 Barcode::ean13() { return {}; }
BarcodePDF417 Barcode::pdf417(Pdf417SecurityLevel securityLevel) {
    return BarcodePDF417(securityLevel, 2.0, 3.0);
}

// Pattern 0b110 with count 3 appends false, true, true. `count` must not exceed 32, the width of
// the shifted value.
void Barcode1D::add(Modules& modules, std::uint32_t pattern, int count) {
    for (int i = 0; i < count; ++i) modules.push_back(((pattern >> i) & 1U) != 0);
}

} // namespace tolvex
