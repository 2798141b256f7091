/*
 * Decides whether data can be encoded in a barcode type and whether the symbol fits the paper. The
 * width checks share one path: a counting method encodes the data, or works out the symbol's width
 * in modules, and isWidthLargerPaperWidth compares that width plus the margin with the paper in
 * dots. A count of 0 means that the data or a setting was refused, and such a code never fits. The
 * margin depends on the resolution held in HttpApi::connectedPrinterDpi at the time of the call.
 */
#include "device_tools/print_barcode/barcode_checks.h"

#include "device_tools/print_barcode/symbol_bytes.h"

#include "core/request/http_api.h"

#include <tolvex_barcode/barcodes.h>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <cmath>

#include <string>
#include <string_view>

namespace {

// A view of the string's own buffer without a copy: valid only while the QString lives unchanged.
std::u16string_view units(const QString &text)
{
    return {reinterpret_cast<const char16_t *>(text.utf16()), std::size_t(text.size())};
}

} // namespace

// The two limits count UTF-16 units, not encoded bytes: "é" is one here but two bytes in the QR
// module count. Passing this test therefore does not mean that a symbol can hold the data; the
// width checks find that out.
bool BarcodeValidator::isValid(const QString &data, BarcodeTypeClass type)
{
    switch (type.value()) {
    case BarcodeTypeClass::qrCode:
        return !data.isEmpty() && data.size() <= 4296;
    case BarcodeTypeClass::pdf417:
        return !data.isEmpty() && data.size() <= 1800;
    default:
        break;
    }
    // Two-dimensional types without a limit above pass whatever the data, even when it is empty.
    if (!type.isOneDimensional())
        return true;
    // For linear types the encoder itself is the test: data it refuses gives no modules.
    return !data.isEmpty() && BarcodeModuleCounter::linearModules(data, type).has_value();
}

bool BarcodeModuleCounter::getCommonWidthIsValid(const QString &data, int paperDots, int moduleWidth, int marginMm,
                                                 BarcodeTypeClass type, PDF417GradeModeType pdf417Level,
                                                 QrCodeEccLevelClass qrLevel, int pdf417Columns, int pdf417Rows)
{
    switch (type.value()) {
    case BarcodeTypeClass::pdf417:
        return getPDF417WidthIsValid(data, paperDots, moduleWidth, marginMm, pdf417Level, pdf417Columns, pdf417Rows);
    case BarcodeTypeClass::qrCode:
        return getQrcodeWidthIsValid(data, paperDots, moduleWidth, marginMm, qrLevel);
    // All other types take the linear path; one that linearModules does not know counts 0 modules
    // and is reported as not fitting.
    default:
        return getBarcodeWidthIsValid(data, paperDots, moduleWidth, marginMm, type);
    }
}

bool BarcodeModuleCounter::getBarcodeWidthIsValid(const QString &data, int paperDots, int moduleWidth, int marginMm,
                                                  BarcodeTypeClass type)
{
    return isWidthLargerPaperWidth(countModules(data, type), moduleWidth, marginMm, paperDots);
}

bool BarcodeModuleCounter::getQrcodeWidthIsValid(const QString &data, int paperDots, int moduleSize, int marginMm,
                                                 QrCodeEccLevelClass level)
{
    return isWidthLargerPaperWidth(_countQrCodeModules(data, level), moduleSize, marginMm, paperDots);
}

bool BarcodeModuleCounter::getPDF417WidthIsValid(const QString &data, int paperDots, int moduleWidth, int marginMm,
                                                 PDF417GradeModeType level, int columns, int rows)
{
    return isWidthLargerPaperWidth(_countPdf417Modules(data, level, columns, rows), moduleWidth, marginMm, paperDots);
}

// Returns true when the paper is wide enough. 95 modules of 3 dots with a margin of 16 dots need
// 301 dots: paper of 384 fits, paper of 300 does not, and an exact match fits.
bool BarcodeModuleCounter::isWidthLargerPaperWidth(qint64 modules, int moduleWidth, int marginMm, int paperDots)
{
    if (modules <= 0)
        return false;
    const qint64 width = modules * moduleWidth + marginDots(marginMm);
    return qint64(paperDots) >= width;
}

// Converts through 25.4 mm per inch and rounds: 5 mm is 40 dots at 203 dpi and 59 at 300. Without
// a readable positive resolution it takes 8 dots per mm.
int BarcodeModuleCounter::marginDots(int marginMm)
{
    bool ok = false;
    const double dpi = HttpApi::connectedPrinterDpi.trimmed().toDouble(&ok);
    if (!ok || dpi <= 0)
        return marginMm * 8;
    return int(std::lround(marginMm * dpi / 25.4));
}

qint64 BarcodeModuleCounter::countModules(const QString &data, BarcodeTypeClass type)
{
    const std::optional<std::vector<bool>> modules = linearModules(data, type);
    return modules ? qint64(modules->size()) : 0;
}

// One entry per module, so the size of the result is the symbol's width. No value means either
// that the encoder refused the data or that the type is not one of the linear ones listed.
std::optional<std::vector<bool>> BarcodeModuleCounter::linearModules(const QString &data, BarcodeTypeClass type)
{
    using tolvex::Barcode;
    const auto convert = [&data](const tolvex::Barcode1D &encoder) -> std::optional<std::vector<bool>> {
        try {
            return encoder.convert(units(data));
        } catch (const std::exception &) { // a BarcodeException above all: the data is refused
            return std::nullopt;
        }
    };
    switch (type.value()) {
    case BarcodeTypeClass::ean13: return convert(Barcode::ean13());
    case BarcodeTypeClass::ean8: return convert(Barcode::ean8());
    case BarcodeTypeClass::upcA: return convert(tolvex::BarcodeUpcA());
    case BarcodeTypeClass::upcE: return convert(Barcode::upcE());
    case BarcodeTypeClass::code39: return convert(Barcode::code39());
    case BarcodeTypeClass::code93: return convert(tolvex::BarcodeCode93());
    case BarcodeTypeClass::code128: return convert(Barcode::code128());
    case BarcodeTypeClass::itf: return convert(Barcode::itf());
    case BarcodeTypeClass::codabar: return convert(Barcode::codabar());
    default: return std::nullopt;
    }
}

int BarcodeModuleCounter::_countQrCodeModules(const QString &data, QrCodeEccLevelClass level)
{
    // The symbol the printer stores: the data's UTF-8 bytes, the mode the bytes allow and the
    // smallest version that holds them at the level.
    static constexpr int writerLevel[] = {1, 4, 6, 8}; // the writer's 0-8 scale: L, M, Q, H
    // The level is an index into the four-entry table above, so it must be checked before use.
    if (level.value() < 0 || level.value() > 3 || data.isEmpty())
        return 0;
    const std::wstring bytes = symbol_bytes::asByteCharacters(data.toUtf8());
    try {
        ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
        writer.setEccLevel(writerLevel[level.value()]);
        // With no quiet zone and a requested size of 0, the writer gives one pixel per module, so
        // the width is the module count, 21 for the smallest symbol. The margin is added later in
        // dots.
        writer.setMargin(0);
        return writer.encode(bytes, 0, 0).width();
    } catch (const std::exception &) { // no version holds the data
        return 0;
    }
}

// Without set columns the encoder chooses the shape and its width is used; the rows are then
// ignored. With columns set, the width follows from them alone, and encoding is replaced by a
// check that the codewords fit.
int BarcodeModuleCounter::_countPdf417Modules(const QString &data, PDF417GradeModeType level, int columns, int rows)
{
    if (level.value() < 0 || level.value() > 8)
        return 0;
    try {
        const QByteArray bytes = data.toUtf8();
        // Points into the byte array above, which must stay alive for all the encoder calls below.
        const std::string_view view(bytes.constData(), std::size_t(bytes.size()));
        const tolvex::BarcodePDF417 encoder = tolvex::Barcode::pdf417(tolvex::Pdf417SecurityLevel(level.value()));
        if (columns <= 0)
            return encoder.convert(view).width;
        // The operator's columns: the printer draws that many, with as many rows as the
        // codewords need (3 to 90), or the rows set, which must hold them.
        static constexpr int maximumRows = 90;
        static constexpr int maximumCodewords = 928;
        const int codewords = encoder.codewordCount(view);
        // Five columns hold 450 codewords with free rows but only 50 with 10 rows set, so data
        // needing 60 is refused in the second case. From 11 columns on, free rows would allow 990,
        // and the limit of 928 decides.
        const int capacity = columns * (rows > 0 ? rows : maximumRows);
        if (codewords > capacity || codewords > maximumCodewords)
            return 0;
        // Each data column is 17 modules wide. The fixed 69 are the start pattern and two row
        // indicators of 17 each and the stop pattern of 18, so 5 columns give 154.
        return 17 * columns + 69;
    } catch (const tolvex::BarcodeException &) {
        return 0;
    }
}
