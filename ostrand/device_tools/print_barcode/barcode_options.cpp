/*
 * Turns the integer option codes of the barcode dialog into titles, a ZXing format, sample data
 * and the lists of selectable values. The lists come from one inclusive range helper, so a list's
 * order is the numeric order of its codes. For the symbology, title, format and sample are three
 * separate switches that share a Code 128 fallback: a new code has to be added to each, or it
 * silently behaves as Code 128 there.
 */
#include "device_tools/print_barcode/barcode_options.h"

#include "core/tool/localization.h"

namespace {

// Both ends are included: range(0, 2) yields 0, 1, 2. A first above last yields an empty list.
template <class T>
QList<T> range(int first, int last)
{
    QList<T> out;
    for (int v = first; v <= last; ++v)
        out.append(T(v));
    return out;
}

} // namespace

QString BarcodeTypeClass::optionTitle() const
{
    switch (value()) {
    case qrCode: return QStringLiteral("QR CODE");
    case pdf417: return QStringLiteral("PDF417");
    case upcA: return QStringLiteral("UPC-A");
    case upcE: return QStringLiteral("UPC-E");
    case ean13: return QStringLiteral("EAN-13");
    case ean8: return QStringLiteral("EAN-8");
    case code39: return QStringLiteral("CODE 39");
    case itf: return QStringLiteral("ITF");
    case codabar: return QStringLiteral("CODABAR");
    case code93: return QStringLiteral("CODE 93");
    default: return QStringLiteral("CODE 128");
    }
}

ZXing::BarcodeFormat BarcodeTypeClass::barcodeWidgetValue() const
{
    using ZXing::BarcodeFormat;
    switch (value()) {
    case qrCode: return BarcodeFormat::QRCode;
    case pdf417: return BarcodeFormat::PDF417;
    case upcA: return BarcodeFormat::UPCA;
    case upcE: return BarcodeFormat::UPCE;
    case ean13: return BarcodeFormat::EAN13;
    case ean8: return BarcodeFormat::EAN8;
    case code39: return BarcodeFormat::Code39;
    case itf: return BarcodeFormat::ITF;
    case codabar: return BarcodeFormat::Codabar;
    case code93: return BarcodeFormat::Code93;
    default: return BarcodeFormat::Code128;
    }
}

// Each sample must be encodable in its own symbology, check digit included, as a type change puts
// it into the data field.
QString BarcodeTypeClass::sampleData() const
{
    switch (value()) {
    case code39: return QStringLiteral("123+A$334-5");
    case code93:
    case qrCode:
    case pdf417: return QStringLiteral("123456789");
    case upcE: return QStringLiteral("01234565");
    // The last digit is the check digit: 3*(1+3+5+7) + (2+4+6) = 60, already a multiple of 10,
    // hence 0.
    case ean8: return QStringLiteral("12345670");
    case ean13: return QStringLiteral("1234567840123");
    // ITF encodes digits in pairs, so the count has to stay even.
    case itf: return QStringLiteral("1234567890");
    case codabar: return QStringLiteral("1234567+-32");
    default: return QStringLiteral("123456789012"); // CODE 128, UPC-A
    }
}

QList<BarcodeTypeClass> BarcodeTypeClass::all()
{
    return oneDimensional() + twoDimensional();
}

QList<BarcodeTypeClass> BarcodeTypeClass::oneDimensional()
{
    // Relies on the linear codes being consecutive, 65 to 73; isOneDimensional() tests the same
    // two bounds, so both must move together.
    return range<BarcodeTypeClass>(upcA, code128);
}

QList<BarcodeTypeClass> BarcodeTypeClass::twoDimensional()
{
    return {BarcodeTypeClass(qrCode), BarcodeTypeClass(pdf417)};
}

QString BarcodeAlignType::optionTitle() const
{
    static const char *const keys[] = {"alignmentLeft", "alignmentCenter", "alignmentRight"};
    // The bounds test comes before the array access, so an unknown code such as 5 is shown as "5"
    // instead of reading past the keys. The translation is looked up on each call; only the keys
    // are static.
    return value() >= 0 && value() <= 2 ? translate(QString::fromLatin1(keys[value()])) : QString::number(value());
}

QList<BarcodeAlignType> BarcodeAlignType::all()
{
    return range<BarcodeAlignType>(0, 2);
}

QString BarcodeHRIClass::optionTitle() const
{
    static const char *const keys[] = {"noPrint", "aboveBarcode", "belowBarcode", "bothSidesPrint"};
    return value() >= 0 && value() <= 3 ? translate(QString::fromLatin1(keys[value()])) : QString::number(value());
}

QList<BarcodeHRIClass> BarcodeHRIClass::all()
{
    return range<BarcodeHRIClass>(0, 3);
}

QString BarcodeHRIFontClass::optionTitle() const
{
    // Any code other than 1 reads as font A, unlike the alignment and text position titles, which
    // show an unknown code as its number.
    return value() == 1 ? QStringLiteral("FontB") : QStringLiteral("FontA");
}

QList<BarcodeHRIFontClass> BarcodeHRIFontClass::all()
{
    return range<BarcodeHRIFontClass>(0, 1);
}

QList<QrSizeClass> QrSizeClass::getAllSize()
{
    return range<QrSizeClass>(1, 16);
}

QString QrCodeEccLevelClass::optionTitle() const
{
    static const char *const titles[] = {"(LevelL)", "(LevelM)", "(LevelQ)", "(LevelH)"};
    return value() >= 0 && value() <= 3 ? QString::fromLatin1(titles[value()]) : QString::number(value());
}

QList<QrCodeEccLevelClass> QrCodeEccLevelClass::all()
{
    return range<QrCodeEccLevelClass>(0, 3);
}

QList<PDF417RowColumnType> PDF417RowColumnType::allPDF417Row()
{
    // Zero is a selectable entry, so the list has 31 values; the width checks read 0 as the
    // encoder's own choice.
    return range<PDF417RowColumnType>(0, 30);
}

QList<PDF417WidthHeightType> PDF417WidthHeightType::allPDF417WidthHeight()
{
    return range<PDF417WidthHeightType>(2, 8);
}

QList<PDF417GradeModeType> PDF417GradeModeType::allGradeMode()
{
    return range<PDF417GradeModeType>(0, 8);
}
