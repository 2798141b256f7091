#pragma once

#include "tolvex_barcode/barcode_2d.h"

#include <string>
#include <vector>

namespace tolvex {

// PDF417 error-correction level: the member's index is the level.
enum class Pdf417SecurityLevel { level0, level1, level2, level3, level4, level5, level6, level7, level8 };

// "Pdf417SecurityLevel." followed by the member's name.
std::string toString(Pdf417SecurityLevel value);

// PDF417: compacts the bytes into codewords (text, numeric and byte compaction), adds the
// error-correction codewords of the security level and chooses the columns and rows whose
// width-to-height ratio comes nearest the target. Only the size is computed.
class BarcodePDF417 : public Barcode2D {
public:
    explicit BarcodePDF417(Pdf417SecurityLevel securityLevel, double rowHeight = 2.0,
                           double targetRatio = 3.0);

    double rowHeight() const { return _rowHeight; }     // height of a codeword row, in modules
    double targetRatio() const { return _targetRatio; } // preferred width / height
    Pdf417SecurityLevel securityLevel() const { return _securityLevel; }

    std::string name() const override;

    // Width 17 x columns + 69 modules, height = rows. Raises BarcodeException "Unable to fit
    // data in barcode" when the columns or rows fall outside 2 to 60 or the data and pad
    // codewords are more than a length descriptor can count.
    Barcode2DMatrix convert(std::string_view bytes) const override;

    // The codewords the symbol needs for the bytes: the length descriptor, the data and the
    // error-correction codewords of the security level (pad codewords not counted).
    int codewordCount(std::string_view bytes) const;

private:
    friend struct BarcodeTestAccess;

    struct Pdf417Size {
        int columns = 0;
        int rows = 0;
    };
    enum class EncodingMode { encText, encNumeric, encBinary };
    enum class SubMode { subUpper, subLower, subMixed, subPunct };

    static std::vector<int> _highlevelEncode(std::string_view bytes);
    static std::size_t _determineConsecutiveTextCount(std::string_view bytes);
    static std::size_t _determineConsecutiveBinaryCount(std::string_view bytes);
    static SubMode _encodeText(std::string_view bytes, SubMode subMode, std::vector<int>& codewords);
    static void _encodeNumeric(std::string_view digits, std::vector<int>& codewords);
    static void _encodeBinary(std::string_view bytes, EncodingMode mode, std::vector<int>& codewords);
    static int _errorCorrectionWordCount(Pdf417SecurityLevel securityLevel);
    Pdf417Size _calcDimensions(int dataWords, int errorCorrectionWords) const;

    Pdf417SecurityLevel _securityLevel;
    double _rowHeight;
    double _targetRatio;
};

} // namespace tolvex
