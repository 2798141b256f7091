// Code 128: the code sets chosen for the data, the module count that follows, and refusals.

#include "barcode_test_access.h"

#include <gtest/gtest.h>

namespace {

using namespace tolvex;

constexpr int startA = 103, startB = 104, startC = 105;
constexpr int codeA = 101, codeB = 100, codeC = 99, fnc1 = 102;

const std::u16string F1(1, BarcodeCode128::fnc1);
const std::u16string F2(1, BarcodeCode128::fnc2);
const std::u16string F3(1, BarcodeCode128::fnc3);
const std::u16string F4(1, BarcodeCode128::fnc4);

struct CodesCase {
    std::u16string data;
    std::vector<int> codes; // start, data codes and switches
};

TEST(Code128, ChoosesCodeSetsAndCountsElevenModulesPerCodePlusCheckAndStop) {
    const std::vector<CodesCase> cases{
        {u"ABC1234", {startA, 33, 34, 35, codeC, 12, 34}},
        {u"abc", {startB, 65, 66, 67}},
        {u"1234", {startC, 12, 34}},
        {u"123", {startC, 12, codeA, 19}},
        {u"1234567", {startC, 12, 34, 56, codeA, 23}},
        {u"A1234B", {startA, 33, codeC, 12, 34, codeA, 34}},
        // An odd digit stays with the text that follows the digits.
        {u"A12345B", {startA, 33, codeC, 12, 34, codeA, 21, 34}},
        {u"AB12345678", {startA, 33, 34, codeC, 12, 34, 56, 78}},
        // Two or three digits inside the data stay in the text's set.
        {u"A12B", {startA, 33, 17, 18, 34}},
        {u"A1B2C3", {startA, 33, 17, 34, 18, 35, 19}},
        // Two digits at the start go to set C.
        {u"12ab", {startC, 12, codeB, 65, 66}},
        {u"12AB", {startC, 12, codeA, 33, 34}},
        // Control characters need set A, lower case set B.
        {u"\t", {startA, 73}},
        {u"a\x01", {startB, 65, codeA, 65}},
        {u"\x01" u"a", {startA, 65, codeB, 65}},
        // Function characters.
        {F1 + u"0112345678901231", {startC, fnc1, 1, 12, 34, 56, 78, 90, 12, 31}},
        {u"AB" + F1 + u"CD", {startA, 33, 34, fnc1, 35, 36}},
        {u"A" + F4 + u"B", {startA, 33, 101, 34}},
        {u"a" + F4 + u"b", {startB, 65, 100, 66}},
        {u"A" + F2 + F3, {startA, 33, 97, 96}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.data.begin(), c.data.end())));
        EXPECT_EQ(BarcodeTestAccess::code128Codes(c.data), c.codes);
        EXPECT_EQ(Barcode::code128().convert(c.data).size(), 11 * (c.codes.size() + 1) + 13);
    }
}

TEST(Code128, WorkedExampleCounts) {
    struct Case {
        std::u16string data;
        std::size_t modules;
    };
    for (const auto& c : std::vector<Case>{
             {u"ABC1234", 101}, {u"abc", 68}, {u"1234", 57}, {u"123", 68}, {u"1234567", 90}, {u"A1234B", 101}}) {
        EXPECT_EQ(countModules(Barcode::code128(), c.data), c.modules);
    }
}

TEST(Code128, EndsWithCheckCodeAndStopWithItsFinalBar) {
    // "1234": Start C 105, 12, 34; check (105 + 1 x 12 + 2 x 34) mod 103 = 82.
    const Modules modules = Barcode::code128().convert(u"1234");
    const Modules reference = Barcode::code128().convert(u"\x72"); // Start B, value 82
    ASSERT_EQ(modules.size(), 57U);
    EXPECT_EQ(Modules(modules.begin() + 33, modules.begin() + 44), Modules(reference.begin() + 11, reference.begin() + 22));
    // Stop: 2 3 3 1 1 1 and the two-module bar.
    EXPECT_EQ(modulesToString(Modules(modules.end() - 13, modules.end())), "1100011101011");
}

TEST(Code128, RefusesDataItCannotEncode) {
    struct Case {
        std::u16string data;
        std::string message;
    };
    const std::vector<Case> cases{
        {u"café", "Unable to encode \"é\" to CODE 128 Barcode"},
        {u"AB\u0100", "Unable to encode \"Ā\" to CODE 128 Barcode"},
        {u"\u00FF", "Unable to encode \"ÿ\" to CODE 128 Barcode"},
        {u"x\U0001F600", "Unable to encode \"\U0001F600\" to CODE 128 Barcode"},
        // The last character FNC1 leaves its run without a set.
        {u"ABC" + F1, "Unable to encode \"ABC\u00FA\" to CODE 128 Barcode"},
        {F1, "Unable to encode \"\u00FA\" to CODE 128 Barcode"},
        // Without data there would be no start code: check and stop alone are no symbol.
        {u"", "Unable to encode \"\" to CODE 128 Barcode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            (void)Barcode::code128().convert(c.data);
            ADD_FAILURE() << "accepted";
        } catch (const BarcodeException& e) {
            EXPECT_EQ(e.message, c.message);
        }
    }
}

} // namespace
