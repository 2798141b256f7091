#pragma once

// The independent barcode library the encoders are checked against: its writer, and its
// reader run on an image drawn from our modules.

#include "tolvex_barcode/modules.h"

#include <ZXing/BarcodeFormat.h>

#include <optional>
#include <string>

namespace barcode_test {

// The modules of ZXing's own symbol for `text` (no quiet zone).
tolvex::Modules zxingModules(ZXing::BarcodeFormat format, const std::wstring& text);

struct ZxingPdf417Size {
    int columns = 0;
    int rows = 0;
};

// Columns and rows of ZXing's PDF417 symbol for `text` at error-correction `level`.
ZxingPdf417Size zxingPdf417Size(const std::wstring& text, int level);

struct Decoded {
    std::string text;
    std::string symbologyIdentifier;
};

// What ZXing's reader reads from a picture of `modules` with quiet zones on both sides, or
// nothing when it reads no valid symbol.
std::optional<Decoded> zxingRead(ZXing::BarcodeFormat format, const tolvex::Modules& modules,
                                 bool returnCodabarStartEnd = false);

} // namespace barcode_test
