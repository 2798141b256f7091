#pragma once

#include <string>

namespace tolvex {

class BarcodeCodabar;
class BarcodeItf;
class BarcodeCode128;
class BarcodeCode39;
class BarcodeUpcE;
class BarcodeEan8;
class BarcodeEan13;
class BarcodePDF417;
enum class Pdf417SecurityLevel;

// Common base of every symbology. The module keeps no state between calls: an encoder is a
// small value that can be created for each use. Include "tolvex_barcode/barcodes.h" for
// the concrete classes the factories return.
class Barcode {
public:
    virtual ~Barcode() = default;

    // The symbology's name as it appears in messages ("CODE 128", "EAN 13", ...).
    virtual std::string name() const = 0;

    // "Barcode " followed by the name.
    std::string toString() const;

    static BarcodeCodabar codabar(); // start A, stop B
    static BarcodeItf itf();
    static BarcodeCode128 code128();
    static BarcodeCode39 code39();
    static BarcodeUpcE upcE();
    static BarcodeEan8 ean8();
    static BarcodeEan13 ean13();
    static BarcodePDF417 pdf417(Pdf417SecurityLevel securityLevel);
};

} // namespace tolvex
