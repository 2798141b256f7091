// EAN-13, EAN-8, UPC-A and UPC-E: check digits, lengths, UPC-E expansion and compression.

#include "tolvex_barcode/barcodes.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace tolvex;

// Narrows each UTF-16 unit to one char, so "é" becomes a single byte and not UTF-8. That is enough
// for the failure labels it is used in; compare exception messages with UTF-8 literals instead.
std::string text(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// Passes only when the action throws a BarcodeException whose message equals the given text
// exactly. An exception of another type is not caught here and fails the test through the
// framework.
void expectRefusal(const std::function<void()>& action, const std::string& message) {
    SCOPED_TRACE(message);
    try {
        action();
        // Reached only if the action returned normally, so a missing refusal cannot pass
        // unnoticed.
        ADD_FAILURE() << "accepted";
    } catch (const BarcodeException& e) {
        EXPECT_EQ(e.message, message);
    }
}

// Weights alternate 3, 1, 3 from the right, so one function serves bodies of 7, 11 and 12 digits.
// For 590123412345 the weighted sum is 83, and 7 brings it to the next multiple of ten. A sum
// already at a multiple of ten, as for all zeros or no digits, must give 0 and not 10.
TEST(EanCheckDigit, WeighsTheRightmostDigitThree) {
    struct Case {
        std::u16string digits;
        char16_t check;
    };
    for (const auto& c : std::vector<Case>{
             {u"590123412345", u'7'}, {u"400638133393", u'1'}, {u"9638507", u'4'},
             {u"03600029145", u'2'}, {u"00000000000", u'0'}, {u"1", u'7'}, {u"", u'0'}}) {
        EXPECT_EQ(BarcodeEan::checkSumModulo10(c.digits), c.check) << text(c.digits);
    }
}

// The second argument is the full length with the check digit: 12 digits get a 7 appended, 13
// digits have their last one compared, and 11 digits match neither form.
TEST(EanCheckLength, AppendsOrVerifiesTheCheckDigit) {
    const BarcodeEan13 ean13;
    EXPECT_EQ(ean13.checkLength(u"590123412345", 13), u"5901234123457");
    EXPECT_EQ(ean13.checkLength(u"5901234123457", 13), u"5901234123457");
    expectRefusal([&] { (void)ean13.checkLength(u"5901234123458", 13); },
                  "Unable to encode \"5901234123458\" to EAN 13 Barcode, checksum \"8\" should be \"7\"");
    expectRefusal([&] { (void)ean13.checkLength(u"59012341234", 13); },
                  "Unable to encode \"59012341234\" to EAN 13 Barcode, it is not 13 digits");
}

// EAN-13 and UPC-A have 3 + 6 x 7 + 5 + 6 x 7 + 3 = 95 modules, EAN-8 has 3 + 4 x 7 + 5 + 4 x 7 +
// 3 = 67, and UPC-E has 3 + 6 x 7 + 6 = 51. The count depends on the symbology and not on which
// accepted form of the data is passed.
TEST(EanFamily, FixedModuleCounts) {
    struct Case {
        std::shared_ptr<const Barcode1D> barcode;
        std::u16string data;
        std::size_t modules;
    };
    const std::vector<Case> cases{
        {std::make_shared<BarcodeEan13>(), u"590123412345", 95},
        {std::make_shared<BarcodeEan13>(), u"5901234123457", 95},
        {std::make_shared<BarcodeEan13>(), u"000000000000", 95},
        {std::make_shared<BarcodeEan8>(), u"9638507", 67},
        {std::make_shared<BarcodeEan8>(), u"96385074", 67},
        {std::make_shared<BarcodeUpcA>(), u"03600029145", 95},
        {std::make_shared<BarcodeUpcA>(), u"036000291452", 95},
        {std::make_shared<BarcodeUpcE>(), u"123456", 51},
        {std::make_shared<BarcodeUpcE>(), u"0123456", 51},
        {std::make_shared<BarcodeUpcE>(), u"01234565", 51},
        {std::make_shared<BarcodeUpcE>(), u"1123456", 51},
        {std::make_shared<BarcodeUpcE>(), u"01234500006", 51},
        {std::make_shared<BarcodeUpcE>(), u"012345000065", 51},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.barcode->name() + " " + text(c.data));
        EXPECT_EQ(countModules(*c.barcode, c.data), c.modules);
    }
}

// Compares whole symbols, because equal module counts would not reveal a wrong check digit.
TEST(EanFamily, GivenAndComputedCheckDigitGiveTheSameSymbol) {
    EXPECT_EQ(BarcodeEan13().convert(u"590123412345"), BarcodeEan13().convert(u"5901234123457"));
    EXPECT_EQ(BarcodeEan8().convert(u"9638507"), BarcodeEan8().convert(u"96385074"));
    EXPECT_EQ(BarcodeUpcA().convert(u"03600029145"), BarcodeUpcA().convert(u"036000291452"));
    // UPC-A is EAN-13 with a leading zero.
    EXPECT_EQ(BarcodeUpcA().convert(u"03600029145"), BarcodeEan13().convert(u"003600029145"));
}

// Offsets follow from seven modules per digit: the left digits fill 3 to 30, the centre guard 31
// to 35, the right digits 36 to 63 and the end guard starts at 64. The digit at 57 is the computed
// check digit 4, so this also shows that it is drawn.
TEST(EanFamily, GuardsFrameTheDigits) {
    const Modules modules = BarcodeEan8().convert(u"9638507");
    const std::string s = modulesToString(modules);
    EXPECT_EQ(s.substr(0, 3), "101");
    EXPECT_EQ(s.substr(31, 5), "01010");
    EXPECT_EQ(s.substr(64, 3), "101");
    // "9" in the L set: space 3, bar 1, space 1, bar 2.
    EXPECT_EQ(s.substr(3, 7), "0001011");
    // "4" in the R set: bar 1, space 1, bar 3, space 2.
    EXPECT_EQ(s.substr(57, 7), "1011100");
}

TEST(EanFamily, RefusesWrongLengthsChecksumsAndNonDigits) {
    struct Case {
        std::shared_ptr<const Barcode1D> barcode;
        std::u16string data;
        std::string message;
    };
    // The cases with a non-digit have the length without a check digit, so no given digit is
    // compared and the refusal names the character. Length counts UTF-16 units: ten digits and "é"
    // make the eleven that UPC-A accepts.
    const std::vector<Case> cases{
        {std::make_shared<BarcodeEan13>(), u"5901234123458",
         "Unable to encode \"5901234123458\" to EAN 13 Barcode, checksum \"8\" should be \"7\""},
        {std::make_shared<BarcodeEan13>(), u"12345", "Unable to encode \"12345\" to EAN 13 Barcode, it is not 13 digits"},
        {std::make_shared<BarcodeEan13>(), u"59012341234570",
         "Unable to encode \"59012341234570\" to EAN 13 Barcode, it is not 13 digits"},
        {std::make_shared<BarcodeEan13>(), u"59012341234A", "Unable to encode \"A\" to EAN 13 Barcode"},
        // The first digit is tested before the others.
        {std::make_shared<BarcodeEan13>(), u"X9012341234Y", "Unable to encode \"X\" to EAN 13 Barcode"},
        {std::make_shared<BarcodeEan8>(), u"963850", "Unable to encode \"963850\" to EAN 8 Barcode, it is not 8 digits"},
        {std::make_shared<BarcodeEan8>(), u"96385075",
         "Unable to encode \"96385075\" to EAN 8 Barcode, checksum \"5\" should be \"4\""},
        {std::make_shared<BarcodeEan8>(), u"96 8507", "Unable to encode \" \" to EAN 8 Barcode"},
        {std::make_shared<BarcodeUpcA>(), u"036000291453",
         "Unable to encode \"036000291453\" to UPC A Barcode, checksum \"3\" should be \"2\""},
        {std::make_shared<BarcodeUpcA>(), u"0360002914", "Unable to encode \"0360002914\" to UPC A Barcode, it is not 12 digits"},
        {std::make_shared<BarcodeUpcA>(), u"", "Unable to encode \"\" to UPC A Barcode, it is not 12 digits"},
        {std::make_shared<BarcodeUpcA>(), u"0360002914é", "Unable to encode \"é\" to UPC A Barcode"},
    };
    for (const auto& c : cases) expectRefusal([&] { (void)c.barcode->convert(c.data); }, c.message);
}

// Six digits imply number system 0, seven start with the number system, and eight also end with
// the check digit. For 123450 the last digit 0 selects 12 + 0 + 00 and 00 + 345, giving
// 01200000345 and then check digit 5. Number system 1 has weight 3, so 123456 changes its check
// digit from 5 to 2.
TEST(UpcE, ExpandsToUpcA) {
    struct Case {
        std::u16string upce;
        std::u16string upca;
    };
    const std::vector<Case> cases{
        // The last digit 5 to 9: 0, d1 to d5, four zeros, d6 and the check digit.
        {u"123456", u"012345000065"},
        {u"123450", u"012000003455"}, // 0, 1 or 2: d1 d2 d6 0 0 and 0 0 d3 d4 d5
        {u"123453", u"012300000451"}, // 3: d1 d2 d3 0 0 and 0 0 0 d4 d5
        {u"123454", u"012340000053"}, // 4: d1 d2 d3 d4 0 and 0 0 0 0 d5
        {u"1123456", u"112345000062"}, // number system 1
        {u"01234565", u"012345000065"}, // given check digit kept
        {u"01234566", u"012345000066"}, // ... even when it is wrong
    };
    for (const auto& c : cases) EXPECT_EQ(BarcodeUpcE::upceToUpca(c.upce), c.upca) << text(c.upce);
}

// The result is just the six digits: number system and check digit are dropped, so 012345000065
// and 112345000062 both give 123456. A caller that needs the number system must take it from the
// UPC-A data.
TEST(UpcE, CompressesUpcA) {
    struct Case {
        std::u16string upca;
        std::u16string upce;
    };
    // Compression does not always undo expansion. In the last case 120453 would expand to the same
    // UPC-A as 120450, and the order of the rules decides which one comes back.
    const std::vector<Case> cases{
        {u"012345000065", u"123456"},
        {u"012000003455", u"123450"},
        {u"012300000451", u"123453"},
        {u"012340000053", u"123454"},
        {u"112345000062", u"123456"},
        // A manufacturer ending in 000 takes the first rule even from a code ending in 3.
        {u"012000000454", u"120450"},
    };
    for (const auto& c : cases) EXPECT_EQ(BarcodeUpcE::upcaToUpce(c.upca), c.upce) << text(c.upca);
}

// Covers what the six compressed digits cannot show: the number system must survive the route
// through UPC-A, as it affects the parity. The second UPC-A form has eleven digits, so its check
// digit is computed on the way.
TEST(UpcE, UpceAndItsUpcAGiveTheSameSymbol) {
    const BarcodeUpcE upce = Barcode::upcE();
    for (const auto& [e, a] : std::vector<std::pair<std::u16string, std::u16string>>{
             {u"123456", u"012345000065"}, {u"123450", u"01200000345"}, {u"1123456", u"112345000062"}}) {
        EXPECT_EQ(upce.convert(e), upce.convert(a)) << text(e);
    }
}

TEST(UpcE, ParityFollowsCheckDigitAndNumberSystem) {
    // 0123456 (check 5, parity E O O E E O) and 1123456 (check 2, inverted E E O O E O).
    // "1" in the L set is 0011001, in the G set 0110011.
    const std::string ns0 = modulesToString(Barcode::upcE().convert(u"0123456"));
    // Both symbols carry the digits 123456, so their differences come from parity alone. The
    // parity listed for check 2 is the one before inversion: its leading E turns into O, and the
    // first digit is drawn from the L set.
    const std::string ns1 = modulesToString(Barcode::upcE().convert(u"1123456"));
    EXPECT_EQ(ns0.substr(0, 3), "101");
    EXPECT_EQ(ns0.substr(3, 7), "0110011");
    EXPECT_EQ(ns1.substr(3, 7), "0011001");
    // The six digits end at 3 + 6 x 7 = 45, where the six-module end guard starts.
    EXPECT_EQ(ns0.substr(45, 6), "010101");
}

TEST(UpcE, RefusesWhatItCannotConvert) {
    const BarcodeUpcE upce;
    // The messages show the order of the steps. Data of up to eight characters is expanded first,
    // and a refusal there names the six digits without their number system. Longer data goes to
    // the twelve-digit length check, which may append a check digit, and is then compressed; so
    // 01234567890 is reported as 012345678905.
    const std::vector<std::pair<std::u16string, std::string>> cases{
        {u"12345", "Unable to convert \"12345\" to UPC A Barcode"},
        {u"12a456", "Unable to convert \"12a456\" to UPC A Barcode"},
        {u"", "Unable to convert \"\" to UPC A Barcode"},
        {u"2123456", "Unable to convert \"123456\" to UPC A Barcode"},
        {u"21234565", "Unable to convert \"123456\" to UPC A Barcode"},
        {u"01234566", "Unable to encode \"012345000066\" to UPC E Barcode, checksum \"6\" should be \"5\""},
        {u"123456789", "Unable to encode \"123456789\" to UPC E Barcode, it is not 12 digits"},
        {u"1234567890", "Unable to encode \"1234567890\" to UPC E Barcode, it is not 12 digits"},
        {u"0123456789012", "Unable to encode \"0123456789012\" to UPC E Barcode, it is not 12 digits"},
        {u"01234567890", "Unable to convert \"012345678905\" to UPC E Barcode"},
        {u"21234500006", "Unable to convert \"212345000069\" to UPC E Barcode"},
        {u"0123450001a", "Unable to convert \"0123450001a5\" to UPC E Barcode"},
    };
    for (const auto& [data, message] : cases) expectRefusal([&] { (void)upce.convert(data); }, message);
    // The product number 00010 is outside 5 to 9 and the manufacturer 12345 does not end in zero,
    // so no compression rule applies.
    expectRefusal([] { (void)BarcodeUpcE::upcaToUpce(u"012345000105"); }, "Unable to convert \"012345000105\" to UPC E Barcode");
    // Called directly, the compression needs all twelve digits. The same eleven digits are
    // accepted by convert, which adds the check digit beforehand.
    expectRefusal([] { (void)BarcodeUpcE::upcaToUpce(u"01234500006"); }, "Unable to convert \"01234500006\" to UPC E Barcode");
}

} // namespace
