// The encoders against an independent barcode library (ZXing-cpp): its writer must draw the
// same modules where both define the symbol the same way, and its reader must read our
// modules back as the data.

#include "barcode_test_access.h"
#include "zxing_reference.h"

#include <gtest/gtest.h>

namespace {

using namespace tolvex;
using barcode_test::zxingModules;
using barcode_test::zxingRead;
using ZXing::BarcodeFormat;

std::wstring wide(std::u16string_view s) { return std::wstring(s.begin(), s.end()); }
std::string narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }

struct SameSymbolCase {
    std::u16string ours;  // our data
    std::wstring theirs;  // the same symbol's data as ZXing's writer takes it
};

void expectSameModules(const Barcode1D& barcode, BarcodeFormat format, const std::vector<SameSymbolCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(barcode.name() + " " + narrow(c.ours));
        EXPECT_EQ(modulesToString(barcode.convert(c.ours)), modulesToString(zxingModules(format, c.theirs)));
    }
}

std::vector<SameSymbolCase> sameData(std::initializer_list<std::u16string> data) {
    std::vector<SameSymbolCase> cases;
    for (const auto& d : data) cases.push_back({d, wide(d)});
    return cases;
}

TEST(ZxingWriter, CodabarMatchesWithTheStartAndStopGivenToZxing) {
    // ZXing takes the start and stop characters as part of its data.
    std::vector<SameSymbolCase> cases;
    for (std::u16string d : {u"123", u"0123456789", u"-$:/.+", u"31.5$", u"+1-2"})
        cases.push_back({d, L"A" + wide(d) + L"B"});
    expectSameModules(Barcode::codabar(), BarcodeFormat::Codabar, cases);
}

TEST(ZxingWriter, Code39MatchesUpToOurTrailingGap) {
    // We count the narrow gap after the stop character as part of the symbol (13 modules for
    // every character, the stop included); ZXing ends its symbol with the stop's last bar.
    for (std::u16string d : {u"ABC", u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%", u"CODE 39"}) {
        SCOPED_TRACE(narrow(d));
        const Modules ours = Barcode::code39().convert(d);
        ASSERT_EQ(ours.size(), 13 * (d.size() + 2));
        EXPECT_FALSE(ours.back());
        const Modules theirs = zxingModules(BarcodeFormat::Code39, wide(d));
        EXPECT_EQ(modulesToString(Modules(ours.begin(), ours.end() - 1)), modulesToString(theirs));
    }
}

TEST(ZxingWriter, Code93Matches) {
    // 0U, 1D, 0F and 0V have a check character on each of the four shift values 43 to 46.
    expectSameModules(BarcodeCode93(), BarcodeFormat::Code93,
                      sameData({u"ABC", u"TEST93", u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%", u"X", u"0U",
                                u"1D", u"0F", u"0V"}));
}

TEST(ZxingWriter, Code128CountsMatch) {
    // The choice of code sets is each library's own (we take set A where A and B both
    // serve), so the modules may differ; for these data both need the same number of codes.
    const std::vector<std::u16string> data{
        u"ABC", u"abc", u"1234", u"123", u"123456", u"1234567", u"Hello World", u"ABC1234", u"A1234B",
        u"A12345B", u"AB12345678", u"12345678AB", u"12ab", u"a\x01", u"\x01" u"a", u"\tTAB", u"order 55512345 ok",
        u"0123456789", u"X"};
    for (const auto& d : data) {
        SCOPED_TRACE(narrow(d));
        EXPECT_EQ(countModules(Barcode::code128(), d), zxingModules(BarcodeFormat::Code128, wide(d)).size());
    }
}

TEST(ZxingWriter, EanAndUpcMatch) {
    std::vector<std::u16string> ean13;
    for (char16_t first = u'0'; first <= u'9'; ++first) ean13.push_back(std::u16string(1, first) + u"12345678901");
    ean13.push_back(u"5901234123457");
    std::vector<SameSymbolCase> ean13Cases;
    for (const auto& d : ean13) ean13Cases.push_back({d, wide(d)});
    expectSameModules(BarcodeEan13(), BarcodeFormat::EAN13, ean13Cases);

    expectSameModules(BarcodeEan8(), BarcodeFormat::EAN8, sameData({u"9638507", u"96385074", u"0123456", u"5512345"}));
    expectSameModules(BarcodeUpcA(), BarcodeFormat::UPCA, sameData({u"03600029145", u"036000291452", u"12345678901"}));
}

TEST(ZxingWriter, UpcEMatchesForEveryParity) {
    // Number systems 0 and 1 with codes whose check digits run through all ten parities.
    std::vector<SameSymbolCase> cases;
    for (char16_t ns : {u'0', u'1'})
        for (char16_t last = u'0'; last <= u'9'; ++last) {
            const std::u16string data = std::u16string(1, ns) + u"12345" + last;
            cases.push_back({data, wide(data)});
        }
    // Our six-digit and UPC-A forms of the same code.
    cases.push_back({u"123456", L"0123456"});
    cases.push_back({u"012345000065", L"0123456"});
    expectSameModules(BarcodeUpcE(), BarcodeFormat::UPCE, cases);
}

TEST(ZxingWriter, ItfMatches) {
    expectSameModules(BarcodeItf(), BarcodeFormat::ITF, sameData({u"1234", u"12", u"00", u"0123456789", u"98765432109876"}));
}

struct ReadCase {
    std::u16string data;
    std::string read;
};

void expectRead(const Barcode1D& barcode, BarcodeFormat format, const std::vector<ReadCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(barcode.name() + " " + narrow(c.data));
        const auto decoded = zxingRead(format, barcode.convert(c.data));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->text, c.read);
    }
}

std::vector<ReadCase> readsAsItself(std::initializer_list<std::u16string> data) {
    std::vector<ReadCase> cases;
    for (const auto& d : data) cases.push_back({d, narrow(d)});
    return cases;
}

TEST(ZxingReader, ReadsOurLinearSymbols) {
    expectRead(Barcode::codabar(), BarcodeFormat::Codabar, readsAsItself({u"123", u"0123456789", u"-$:/.+", u"40.5"}));
    expectRead(Barcode::code39(), BarcodeFormat::Code39,
               readsAsItself({u"ABC", u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%", u"Q"}));
    // The reader checks both check characters.
    expectRead(BarcodeCode93(), BarcodeFormat::Code93,
               readsAsItself({u"ABC", u"TEST93", u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%", u"CODE 93",
                              u"0U", u"1D", u"0F", u"0V"}));
    // The reader checks the check code and follows the set switches.
    expectRead(Barcode::code128(), BarcodeFormat::Code128,
               readsAsItself({u"ABC1234", u"abc", u"1234", u"123", u"1234567", u"A1234B", u"A12345B", u"12ab",
                              u"a\x01" u"b\x02", u"Hello, World! ~{}|", u"\x7f\x1f", u"0123456789012345678901234567890"}));
    expectRead(BarcodeEan13(), BarcodeFormat::EAN13, {{u"590123412345", "5901234123457"}, {u"400638133393", "4006381333931"}});
    expectRead(BarcodeEan8(), BarcodeFormat::EAN8, {{u"9638507", "96385074"}});
    expectRead(BarcodeUpcA(), BarcodeFormat::UPCA, {{u"03600029145", "036000291452"}});
    expectRead(BarcodeUpcE(), BarcodeFormat::UPCE,
               {{u"123456", "01234565"}, {u"1123456", "11234562"}, {u"012000003455", "01234505"}});
    // ZXing reads ITF of six digits or more.
    expectRead(BarcodeItf(), BarcodeFormat::ITF, readsAsItself({u"123456", u"0123456789", u"98765432109876"}));
}

TEST(ZxingReader, ReadsCodabarStartAndStop) {
    const auto decoded = zxingRead(BarcodeFormat::Codabar, Barcode::codabar().convert(u"123"), true);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->text, "A123B");
}

TEST(ZxingReader, ReadsCode128WithLeadingFnc1AsGs1) {
    const std::u16string data = std::u16string(1, BarcodeCode128::fnc1) + u"0112345678901231";
    const auto decoded = zxingRead(BarcodeFormat::Code128, Barcode::code128().convert(data));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->symbologyIdentifier, "]C1");
    EXPECT_EQ(decoded->text, "0112345678901231");
}

TEST(ZxingWriter, Pdf417SizesHoldTheSameCodewordCount) {
    // ZXing chooses its own columns (at most 30, for its own width-to-height target), so
    // the sizes differ; but its rows x columns must hold the n = data + error correction
    // + 1 codewords we count, with no row to spare. Both draw 17 x columns + 69 modules
    // across (the helper refuses other widths). The data keeps to where both compact alike:
    // ZXing spends more codewords on a single byte between text runs and on short runs at
    // the end, so such data is left out.
    struct Case {
        std::wstring data;
        int level;
    };
    std::vector<Case> cases;
    for (int l = 0; l <= 8; ++l) cases.push_back({L"HELLO", l});
    cases.push_back({L"Hello, World!", 2});
    cases.push_back({L"The quick brown fox jumps over the lazy dog 1234567890", 4});
    cases.push_back({L"Product 1234567890123456 batch", 2});
    cases.push_back({L"ABCDEFGH\t\r\nIJKLMNOP", 3});
    cases.push_back({L"\xE9\xE8\xE0\xF9\xE7\xEA\xEB", 2});
    cases.push_back({L"\xE9\xE8\xE0\xF9\xE7\xEA", 1});
    cases.push_back({std::wstring(300, L'Q'), 5});
    cases.push_back({L"a;b,c:d", 2});
    for (const auto& c : cases) {
        const std::string bytes(c.data.begin(), c.data.end()); // one byte per character
        SCOPED_TRACE(bytes + " at level " + std::to_string(c.level));
        const int n = static_cast<int>(BarcodeTestAccess::pdf417Codewords(bytes).size()) +
                      BarcodeTestAccess::pdf417ErrorCorrectionWords(static_cast<Pdf417SecurityLevel>(c.level)) + 1;
        const auto theirs = barcode_test::zxingPdf417Size(c.data, c.level);
        EXPECT_GE(theirs.columns * theirs.rows, n);
        EXPECT_LT(theirs.columns * (theirs.rows - 1), n);
    }
}

} // namespace
