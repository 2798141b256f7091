// The data check and the paper-width check of the print barcode dialog.
#include "device_tools/print_barcode/barcode_checks.h"
#include "device_tools/print_barcode/printer_barcode_bloc.h"

#include "core/request/http_api.h"

#include <gtest/gtest.h>

namespace {

using T = BarcodeTypeClass;

TEST(BarcodeValidator, LinearDataFollowsTheSymbologysRules)
{
    struct Case {
        int type;
        QString data;
        bool valid;
    };
    const std::vector<Case> cases = {
        {T::ean13, "1234567840123", true},  {T::ean13, "123456784012", true},  {T::ean13, "1234567840124", false},
        {T::ean13, "12345678401", false},   {T::ean8, "12345670", true},       {T::ean8, "12345671", false},
        {T::upcA, "123456789012", true},    {T::upcA, "123456789013", false},  {T::upcA, "12345678901A", false},
        {T::upcE, "01234565", true},        {T::upcE, "01234566", false},      {T::itf, "1234567890", true},
        {T::itf, "123456789", false},       {T::itf, "12a4", false},           {T::codabar, "1234567+-32", true},
        {T::codabar, "12X3", false},        {T::code39, "123+A$334-5", true},  {T::code93, "123456789", true},
        {T::code128, "123456789012", true}, {T::code128, "中文", false},       {T::code128, "", false},
        {T::code39, "", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BarcodeValidator::isValid(c.data, T(c.type)), c.valid) << c.type << " " << c.data.toStdString();
    for (const T &type : T::all())
        EXPECT_TRUE(BarcodeValidator::isValid(type.sampleData(), type)) << "the sample of " << type.value();
}

TEST(BarcodeValidator, LinearDataIsWhatOurEncodersTake)
{
    // Where the symbology's rules as our encoders apply them differ from other writers'
    // extensions (full ASCII, Codabar start/stop letters in the data, other escapes for the
    // function characters, the short UPC-E forms).
    const QString fnc1 = QChar(250), fnc2 = QChar(251), fnc3 = QChar(252), fnc4 = QChar(253);
    struct Case {
        int type;
        QString data;
        bool valid;
    };
    const std::vector<Case> cases = {
        {T::code39, "abc", false},
        {T::code39, "ABC", true},
        {T::code93, "abc", false},
        {T::code93, "ABC", true},
        {T::codabar, "A123B", false},
        {T::codabar, "123D", false},
        {T::codabar, "c123", false},
        {T::code128, QStringLiteral("12ñ34"), false},
        {T::code128, QStringLiteral("AòB"), false},
        {T::code128, QStringLiteral("Aó"), false},
        {T::code128, QStringLiteral("ôA"), false},
        {T::code128, "A" + fnc2 + "B" + fnc3 + "C" + fnc4 + "D", true},
        {T::code128, fnc1 + "0123", true},
        {T::code128, "0123" + fnc1, false}, // the data cannot end with FNC1
        {T::upcE, "123455", true},          // six digits: number system 0, check digit computed
        {T::upcE, "01234500005", true},     // UPC-A code to compress, check digit computed
        {T::upcE, "012345000058", true},    // the same with its check digit
        {T::upcE, "012345000059", false},   // wrong check digit
        {T::upcE, "012345678905", false},   // a UPC-A code that has no UPC-E form
        {T::upcE, "1234567890", false},     // ten digits
    };
    for (const Case &c : cases)
        EXPECT_EQ(BarcodeValidator::isValid(c.data, T(c.type)), c.valid) << c.type << " " << c.data.toStdString();
}

TEST(BarcodeValidator, TwoDimensionalDataIsCountedInUtf16Units)
{
    EXPECT_FALSE(BarcodeValidator::isValid("", T(T::qrCode)));
    EXPECT_FALSE(BarcodeValidator::isValid("", T(T::pdf417)));
    EXPECT_TRUE(BarcodeValidator::isValid(QString(4296, 'a'), T(T::qrCode)));
    EXPECT_FALSE(BarcodeValidator::isValid(QString(4297, 'a'), T(T::qrCode)));
    EXPECT_TRUE(BarcodeValidator::isValid(QString("😀").repeated(2148), T(T::qrCode)));
    EXPECT_FALSE(BarcodeValidator::isValid(QString("😀").repeated(2149), T(T::qrCode)));
    EXPECT_TRUE(BarcodeValidator::isValid(QString(1800, '7'), T(T::pdf417)));
    EXPECT_FALSE(BarcodeValidator::isValid(QString(1801, '7'), T(T::pdf417)));
    // A code outside the table is not checked at all.
    EXPECT_TRUE(BarcodeValidator::isValid("", T(2)));
}

TEST(BarcodeModuleCounter, LinearModulesComeFromTheEncoders)
{
    struct Case {
        int type;
        QString data;
        qint64 modules;
    };
    const std::vector<Case> cases = {
        {T::ean13, "1234567840123", 95},
        {T::ean8, "12345670", 67},
        {T::upcA, "123456789012", 95},
        {T::upcE, "01234565", 51},
        {T::code39, "123+A$334-5", 13 * (11 + 2)},
        {T::code93, "123456789", 9 * (9 + 4) + 1},
        {T::code128, "123456789012", 11 * (1 + 6 + 1) + 13}, // start C, six digit pairs, check
        {T::code128, "aB", 11 * (1 + 2 + 1) + 13},
        {T::itf, "1234567890", 9 * 10 + 9},
        {T::codabar, "1234567+-32", 10 + 1 + 7 * 10 + 11 + 10 + 2 * 10 + 10},
        {T::ean13, "12345", 0},    // the encoder refuses it
        {T::codabar, "A12", 0},    // letters are not Codabar data
        {2, "123", 0},             // no encoder for the type
    };
    for (const Case &c : cases)
        EXPECT_EQ(BarcodeModuleCounter::countModules(c.data, T(c.type)), c.modules) << c.type << " " << c.data.toStdString();
}

TEST(BarcodeModuleCounter, TheSymbolFitsWhenModulesTimesWidthPlusMarginIsWithinThePaper)
{
    const QString ean = T(T::ean13).sampleData();
    EXPECT_TRUE(BarcodeModuleCounter::getBarcodeWidthIsValid(ean, 576, 2, 0, T(T::ean13)));    // 190 dots
    EXPECT_FALSE(BarcodeModuleCounter::getBarcodeWidthIsValid(ean, 576, 2, 50, T(T::ean13)));  // 590 dots
    EXPECT_TRUE(BarcodeModuleCounter::getBarcodeWidthIsValid(ean, 190, 2, 0, T(T::ean13)));    // exactly the paper
    EXPECT_FALSE(BarcodeModuleCounter::getBarcodeWidthIsValid(ean, 189, 2, 0, T(T::ean13)));
    EXPECT_FALSE(BarcodeModuleCounter::getBarcodeWidthIsValid("12345", 100000, 2, 0, T(T::ean13)))
        << "data the encoder refuses never fits";
    EXPECT_FALSE(BarcodeModuleCounter::getCommonWidthIsValid("123", 100000, 2, 0, T(2), PDF417GradeModeType(0),
                                                             QrCodeEccLevelClass(0)))
        << "a type without modules never fits";
    EXPECT_FALSE(BarcodeModuleCounter::isWidthLargerPaperWidth(0, 2, 0, 576));
}

TEST(BarcodeModuleCounter, QrSidesAreThoseOfTheRealSymbolAtTheLevelAndMode)
{
    struct Case {
        QString data;
        int level; // 0 L, 1 M, 2 Q, 3 H
        int side;  // 0: no version holds the data
    };
    // Capacities of the QR code standard: version 1 holds 17/14/11/7 bytes at L/M/Q/H, 41
    // digits or 25 alphanumeric characters at L; version 40 holds 2953 bytes at L, 1273 at H.
    const std::vector<Case> cases = {
        {QString(17, 'a'), 0, 21},     {QString(18, 'a'), 0, 25},    {QString(14, 'a'), 1, 21},
        {QString(15, 'a'), 1, 25},     {QString(11, 'a'), 2, 21},    {QString(12, 'a'), 2, 25},
        {QString(7, 'a'), 3, 21},      {QString(8, 'a'), 3, 25},     {QString(41, '1'), 0, 21},
        {QString(42, '1'), 0, 25},     {QString(25, 'A'), 0, 21},    {QString(26, 'A'), 0, 25},
        {QString("汉").repeated(9), 0, 25}, {QString("汉").repeated(9), 3, 33}, // 27 bytes
        {QString(2953, 'a'), 0, 177},  {QString(2954, 'a'), 0, 0},   {QString(1273, 'a'), 3, 177},
        {QString(1274, 'a'), 3, 0},    {QString(), 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BarcodeModuleCounter::_countQrCodeModules(c.data, QrCodeEccLevelClass(c.level)), c.side)
            << c.data.size() << " characters at level " << c.level;
    // The level decides the version, so it can decide the fit: 21 or 25 modules of 8 dots.
    EXPECT_TRUE(BarcodeModuleCounter::getQrcodeWidthIsValid("abcdefgh", 199, 8, 0, QrCodeEccLevelClass(0)));
    EXPECT_FALSE(BarcodeModuleCounter::getQrcodeWidthIsValid("abcdefgh", 199, 8, 0, QrCodeEccLevelClass(3)));
    EXPECT_FALSE(BarcodeModuleCounter::getCommonWidthIsValid(QString(2954, 'a'), 100000, 1, 0, T(T::qrCode),
                                                             PDF417GradeModeType(0), QrCodeEccLevelClass(0)))
        << "data no version holds never fits";
}

TEST(BarcodeModuleCounter, Pdf417WithTheOperatorsColumnsHasThemAndMustHoldTheData)
{
    const PDF417GradeModeType level0(0);
    EXPECT_EQ(BarcodeModuleCounter::_countPdf417Modules("123456789", level0, 2), 17 * 2 + 69);
    EXPECT_EQ(BarcodeModuleCounter::_countPdf417Modules("123456789", level0, 30), 17 * 30 + 69);
    const QString text(300, 'x');
    EXPECT_EQ(BarcodeModuleCounter::_countPdf417Modules(text, level0, 5), 17 * 5 + 69) << "in up to 90 rows";
    EXPECT_EQ(BarcodeModuleCounter::_countPdf417Modules(text, level0, 1, 20), 0) << "20 codewords cannot hold it";
    EXPECT_EQ(BarcodeModuleCounter::_countPdf417Modules(text, level0, 1), 0) << "nor 90 rows of one column";
    // The fit follows the columns: 5 columns of module width 2 need 308 dots.
    EXPECT_TRUE(BarcodeModuleCounter::getPDF417WidthIsValid(text, 308, 2, 0, level0, 5));
    EXPECT_FALSE(BarcodeModuleCounter::getPDF417WidthIsValid(text, 307, 2, 0, level0, 5));
    EXPECT_FALSE(BarcodeModuleCounter::getCommonWidthIsValid(text, 100000, 2, 0, T(T::pdf417), level0,
                                                             QrCodeEccLevelClass(0), 1, 20));
}

TEST(BarcodeModuleCounter, TheMarginConvertsWithThePrintersResolutionWhenKnown)
{
    struct Case {
        const char *dpi;
        int mm;
        int dots;
    };
    const Case cases[] = {{"", 10, 80}, {"abc", 10, 80}, {"203", 10, 80}, {"300", 10, 118}, {"600", 10, 236}, {"300", 0, 0}};
    for (const Case &c : cases) {
        HttpApi::connectedPrinterDpi = QString::fromLatin1(c.dpi);
        EXPECT_EQ(BarcodeModuleCounter::marginDots(c.mm), c.dots) << c.dpi;
    }
    // The job's margin and the fit use the same dots.
    HttpApi::connectedPrinterDpi = QStringLiteral("300");
    const BarcodeState state = BarcodeState::initial().copyWith({.leftPadding = 10});
    EXPECT_TRUE(PrinterBarcodeBloc::buildCommands(state).contains(QByteArray("\x1d\x4c\x76\x00", 4)));
    const QString ean = T(T::ean13).sampleData();
    EXPECT_TRUE(BarcodeModuleCounter::getBarcodeWidthIsValid(ean, 190 + 118, 2, 10, T(T::ean13)));
    EXPECT_FALSE(BarcodeModuleCounter::getBarcodeWidthIsValid(ean, 190 + 117, 2, 10, T(T::ean13)));
    HttpApi::connectedPrinterDpi.clear();
}

TEST(BarcodeModuleCounter, Pdf417WidthIsThatOfTheEncodersMatrix)
{
    const QString data = "123456789";
    for (const auto &level : PDF417GradeModeType::allGradeMode()) {
        const int modules = BarcodeModuleCounter::_countPdf417Modules(data, level);
        ASSERT_GT(modules, 69);
        EXPECT_EQ((modules - 69) % 17, 0) << "17 x columns + 69";
        EXPECT_TRUE(BarcodeModuleCounter::getPDF417WidthIsValid(data, modules * 3, 3, 0, level));
        EXPECT_FALSE(BarcodeModuleCounter::getPDF417WidthIsValid(data, modules * 3 - 1, 3, 0, level));
    }
    // More error correction never makes the symbol narrower.
    EXPECT_GE(BarcodeModuleCounter::_countPdf417Modules(QString(300, 'x'), PDF417GradeModeType(8)),
              BarcodeModuleCounter::_countPdf417Modules(QString(300, 'x'), PDF417GradeModeType(0)));
    // Data too long for a symbol at the level: no modules, never fits.
    const QString tooLong = QString(1800, QChar(0x4e2d)); // 5400 bytes
    EXPECT_EQ(BarcodeModuleCounter::_countPdf417Modules(tooLong, PDF417GradeModeType(8)), 0);
    EXPECT_FALSE(BarcodeModuleCounter::getPDF417WidthIsValid(tooLong, 1000000, 2, 0, PDF417GradeModeType(8)));
}

} // namespace
