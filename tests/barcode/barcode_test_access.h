#pragma once

// Reaches the internal steps of the encoders whose intermediate results the tests check.

#include "tolvex_barcode/barcodes.h"

#include <utility>
#include <vector>

namespace tolvex {

struct BarcodeTestAccess {
    static std::vector<int> code128Codes(std::u16string_view data) {
        return BarcodeCode128::_shortestCode(data);
    }
    static std::vector<int> pdf417Codewords(std::string_view bytes) {
        return BarcodePDF417::_highlevelEncode(bytes);
    }
    // Columns and rows for data and error-correction codeword counts.
    static std::pair<int, int> pdf417Dimensions(const BarcodePDF417& barcode, int dataWords,
                                                int errorCorrectionWords) {
        const auto size = barcode._calcDimensions(dataWords, errorCorrectionWords);
        return {size.columns, size.rows};
    }
    static int pdf417ErrorCorrectionWords(Pdf417SecurityLevel level) {
        return BarcodePDF417::_errorCorrectionWordCount(level);
    }
};

} // namespace tolvex
