// The data check and the paper-width check of the print barcode dialog.
#include "device_tools/print_barcode/barcode_checks.h"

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

TEST(BarcodeModuleCounter, QrSidesFollowTheUtf8Length)
{
    struct Case {
        QString data;
        int side;
    };
    const std::vector<Case> cases = {
        {QString(25, 'a'), 21},   {QString(26, 'a'), 25},   {QString(1024, 'a'), 77},
        {QString(1025, 'a'), 177}, {QString("汉").repeated(9), 25}, // 27 bytes
        {QString(8, u'é'), 21},   {QString(13, u'é'), 25},  // 16 and 26 bytes
    };
    for (const Case &c : cases)
        EXPECT_EQ(BarcodeModuleCounter::_countQrCodeModules(c.data, QrCodeEccLevelClass(0)), c.side) << c.data.size();
    // The level never changes the answer.
    for (int size : {1, 10, 16}) {
        for (int margin : {0, 30, 60}) {
            const bool atL = BarcodeModuleCounter::getQrcodeWidthIsValid("123456789", 360, size, margin, QrCodeEccLevelClass(0));
            for (const auto &level : QrCodeEccLevelClass::all())
                EXPECT_EQ(BarcodeModuleCounter::getQrcodeWidthIsValid("123456789", 360, size, margin, level), atL);
        }
    }
    EXPECT_TRUE(BarcodeModuleCounter::getCommonWidthIsValid("123456789", 360, 16, 0, T(T::qrCode), PDF417GradeModeType(0),
                                                            QrCodeEccLevelClass(3))); // 21 x 16 = 336
    EXPECT_FALSE(BarcodeModuleCounter::getCommonWidthIsValid("123456789", 360, 16, 4, T(T::qrCode), PDF417GradeModeType(0),
                                                             QrCodeEccLevelClass(3))); // 336 + 32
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
