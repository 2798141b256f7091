// Gives tests a second opinion on barcodes by running ZXing's writer and reader on their data. Two
// functions encode a text and return its modules or its PDF417 size; the third paints modules into
// a grey image and decodes that. They share no state, so call order is free. The macro has to
// precede the ZXing headers, because it makes the result's text() a UTF-8 std::string, which
// Decoded stores.
#define ZX_USE_UTF8 1
#include "zxing_reference.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace barcode_test {

tolvex::Modules zxingModules(ZXing::BarcodeFormat format, const std::wstring& text) {
    const ZXing::BitMatrix matrix = ZXing::MultiFormatWriter(format).setMargin(0).encode(text, 0, 0);
    tolvex::Modules modules;
    // Row 0 is enough for a linear symbol, whose rows are all alike.
    for (int x = 0; x < matrix.width(); ++x) modules.push_back(matrix.get(x, 0));
    return modules;
}

ZxingPdf417Size zxingPdf417Size(const std::wstring& text, int level) {
    // ZXing draws each codeword row four pixels high and turns the picture when it would be
    // taller than wide; the row side is the one of 17 x columns + 69 modules.
    const ZXing::BitMatrix matrix =
        ZXing::MultiFormatWriter(ZXing::BarcodeFormat::PDF417).setMargin(0).setEccLevel(level).encode(text, 0, 0);
    // A 103 by 40 picture fits: (103 - 69) / 17 gives 2 columns and 40 / 4 gives 10 rows.
    auto fits = [](int across, int down) { return (across - 69) % 17 == 0 && across > 69 && down % 4 == 0; };
    const bool upright = fits(matrix.width(), matrix.height());
    const bool turned = fits(matrix.height(), matrix.width());
    // Both readings can fit, as with 120 by 120, so equality covers ambiguity as well as no match.
    if (upright == turned) throw std::runtime_error("cannot tell the orientation of ZXing's PDF417 symbol");
    const int across = upright ? matrix.width() : matrix.height();
    const int down = upright ? matrix.height() : matrix.width();
    return {(across - 69) / 17, down / 4};
}

std::optional<Decoded> zxingRead(ZXing::BarcodeFormat format, const tolvex::Modules& modules,
                                 bool returnCodabarStartEnd) {
    constexpr int quietModules = 12;
    constexpr int pixelsPerModule = 3;
    constexpr int height = 40;
    // For 95 modules this is (95 + 24) * 3 = 357 pixels.
    const int width = static_cast<int>(modules.size() + 2 * quietModules) * pixelsPerModule;
    std::vector<std::uint8_t> image(static_cast<std::size_t>(width) * height, 255);
    for (int y = 0; y < height; ++y)
        for (std::size_t m = 0; m < modules.size(); ++m)
            if (modules[m])
                for (int p = 0; p < pixelsPerModule; ++p)
                    image[y * width + (quietModules + m) * pixelsPerModule + p] = 0;

    const auto hints = ZXing::DecodeHints().setFormats(format).setReturnCodabarStartEnd(returnCodabarStartEnd);
    const ZXing::Result result = ZXing::ReadBarcode(ZXing::ImageView(image.data(), width, height, ZXing::ImageFormat::Lum), hints);
    if (!result.isValid()) return std::nullopt;
    return Decoded{result.text(), result.symbologyIdentifier()};
}

} // namespace barcode_test
