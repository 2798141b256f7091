#include "tolvex_barcode/barcode_pdf417.h"

#include "tolvex_barcode/barcode_exception.h"

#include <algorithm>
#include <cmath>

namespace tolvex {

namespace {

constexpr int minimumSide = 2;  // columns and rows
constexpr int maximumSide = 60;
// The length descriptor counts itself, the data and the pad codewords in one codeword.
constexpr int maximumDescribedCodewords = 928;

int ceilDiv(int a, int b) { return (a + b - 1) / b; }

int symbolWidth(int columns) {
    // Start 17, left row indicator 17, the data columns, right row indicator 17, stop 18.
    return 17 * columns + 69;
}

} // namespace

std::string toString(Pdf417SecurityLevel value) {
    return "Pdf417SecurityLevel.level" + std::to_string(static_cast<int>(value));
}

BarcodePDF417::BarcodePDF417(Pdf417SecurityLevel securityLevel, double rowHeight, double targetRatio)
    : _securityLevel(securityLevel), _rowHeight(rowHeight), _targetRatio(targetRatio) {}

std::string BarcodePDF417::name() const { return "PDF417"; }

int BarcodePDF417::_errorCorrectionWordCount(Pdf417SecurityLevel securityLevel) {
    return 1 << (static_cast<int>(securityLevel) + 1);
}

BarcodePDF417::Pdf417Size BarcodePDF417::_calcDimensions(int dataWords, int errorCorrectionWords) const {
    const int total = dataWords + errorCorrectionWords + 1;
    bool chosen = false;
    Pdf417Size best;
    double bestRatio = 0.0;
    for (int columns = minimumSide; columns <= maximumSide; ++columns) {
        const int rows = ceilDiv(total, columns);
        if (rows < minimumSide) break;
        if (rows > maximumSide) continue;
        const double ratio = symbolWidth(columns) / (rows * _rowHeight);
        // Stop at the first column count that does not come nearer the target ratio.
        if (std::abs(ratio - _targetRatio) >= std::abs(bestRatio - _targetRatio)) break;
        best = {columns, rows};
        bestRatio = ratio;
        chosen = true;
    }
    if (!chosen) return {minimumSide, std::max(minimumSide, ceilDiv(total, minimumSide))};
    return best;
}

int BarcodePDF417::codewordCount(std::string_view bytes) const {
    return static_cast<int>(_highlevelEncode(bytes).size()) + _errorCorrectionWordCount(_securityLevel) + 1;
}

Barcode2DMatrix BarcodePDF417::convert(std::string_view bytes) const {
    const int dataWords = static_cast<int>(_highlevelEncode(bytes).size());
    const int errorCorrectionWords = _errorCorrectionWordCount(_securityLevel);
    const Pdf417Size size = _calcDimensions(dataWords, errorCorrectionWords);
    if (size.columns < minimumSide || size.columns > maximumSide || size.rows < minimumSide ||
        size.rows > maximumSide)
        throw BarcodeException("Unable to fit data in barcode");
    // Data and pad codewords beyond what the length descriptor can count make no symbol.
    if (size.columns * size.rows - errorCorrectionWords > maximumDescribedCodewords)
        throw BarcodeException("Unable to fit data in barcode");
    return {symbolWidth(size.columns), size.rows};
}

} // namespace tolvex
