#include "device_tools/print_barcode/barcode_checks.h"

#include <tolvex_barcode/barcodes.h>

#include <string>
#include <string_view>

namespace {

std::u16string_view units(const QString &text)
{
    return {reinterpret_cast<const char16_t *>(text.utf16()), std::size_t(text.size())};
}

} // namespace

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
    if (!type.isOneDimensional())
        return true;
    return !data.isEmpty() && BarcodeModuleCounter::linearModules(data, type).has_value();
}

bool BarcodeModuleCounter::getCommonWidthIsValid(const QString &data, int paperDots, int moduleWidth, int marginMm,
                                                 BarcodeTypeClass type, PDF417GradeModeType pdf417Level,
                                                 QrCodeEccLevelClass qrLevel)
{
    switch (type.value()) {
    case BarcodeTypeClass::pdf417:
        return getPDF417WidthIsValid(data, paperDots, moduleWidth, marginMm, pdf417Level);
    case BarcodeTypeClass::qrCode:
        return getQrcodeWidthIsValid(data, paperDots, moduleWidth, marginMm, qrLevel);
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
                                                 PDF417GradeModeType level)
{
    return isWidthLargerPaperWidth(_countPdf417Modules(data, level), moduleWidth, marginMm, paperDots);
}

bool BarcodeModuleCounter::isWidthLargerPaperWidth(qint64 modules, int moduleWidth, int marginMm, int paperDots)
{
    if (modules <= 0)
        return false;
    const qint64 width = modules * moduleWidth + qint64(marginMm) * 8;
    return qint64(paperDots) >= width;
}

qint64 BarcodeModuleCounter::countModules(const QString &data, BarcodeTypeClass type)
{
    const std::optional<std::vector<bool>> modules = linearModules(data, type);
    return modules ? qint64(modules->size()) : 0;
}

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
    Q_UNUSED(level) // the version table is the same for every level
    static constexpr int bounds[] = {25, 47, 77, 114, 160, 200, 248, 318, 400, 484, 576, 676, 784, 900, 1024};
    const qsizetype length = data.toUtf8().size();
    int version = 40;
    for (int i = 0; i < int(std::size(bounds)); ++i) {
        if (length <= bounds[i]) {
            version = i + 1;
            break;
        }
    }
    return 4 * version + 17;
}

int BarcodeModuleCounter::_countPdf417Modules(const QString &data, PDF417GradeModeType level)
{
    if (level.value() < 0 || level.value() > 8)
        return 0;
    try {
        const QByteArray bytes = data.toUtf8();
        const tolvex::Barcode2DMatrix matrix =
            tolvex::Barcode::pdf417(tolvex::Pdf417SecurityLevel(level.value()))
                .convert(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        return matrix.width;
    } catch (const tolvex::BarcodeException &) {
        return 0;
    }
}
