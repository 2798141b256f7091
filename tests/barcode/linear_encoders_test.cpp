// Module counts and refusals of Codabar, Code 39, Code 93 and ITF.

#include "tolvex_barcode/barcodes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace tolvex;

struct CountCase {
    std::u16string data;
    std::size_t modules;
};

struct RefusalCase {
    std::u16string data;
    std::string message;
};

void expectCounts(const Barcode1D& barcode, const std::vector<CountCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(barcode.name() + " data of " + std::to_string(c.data.size()) + " units");
        EXPECT_EQ(barcode.convert(c.data).size(), c.modules);
        EXPECT_EQ(countModules(barcode, c.data), c.modules);
    }
}

void expectRefusals(const Barcode1D& barcode, const std::vector<RefusalCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            (void)barcode.convert(c.data);
            ADD_FAILURE() << "accepted";
        } catch (const BarcodeException& e) {
            EXPECT_EQ(e.message, c.message);
        }
    }
}

// The modules between `from` and `from + count` as "1"/"0" text.
std::string slice(const Modules& modules, std::size_t from, std::size_t count) {
    return modulesToString(Modules(modules.begin() + from, modules.begin() + from + count));
}

TEST(Codabar, CountsStartGapEachCharacterWithItsGapAndStop) {
    // 21 + the sum of (width + 1): 9 for digits, "-" and "$", 10 for ":", "/", "." and "+".
    expectCounts(Barcode::codabar(), {
        {u"123", 51},
        {u"", 21},
        {u"0123456789", 121},
        {u"-$", 41},
        {u":/.+", 65},
        {u"1.5", 52},
        {u"$12.50+", 21 + 10 + 10 + 10 + 11 + 10 + 10 + 11},
    });
}

TEST(Codabar, RefusesLettersStarAndCharactersWithoutPattern) {
    expectRefusals(Barcode::codabar(), {
        {u"A", "Unable to encode \"A\" to CODABAR Barcode"},
        {u"12a3", "Unable to encode \"a\" to CODABAR Barcode"},
        {u"1D", "Unable to encode \"D\" to CODABAR Barcode"},
        {u"1*2", "Unable to encode \"*\" to CODABAR Barcode"},
        {u"1 2", "Unable to encode \" \" to CODABAR Barcode"},
        {u"9é", "Unable to encode \"é\" to CODABAR Barcode"},
        {u"1\U0001F600", "Unable to encode \"\U0001F600\" to CODABAR Barcode"},
    });
}

TEST(Codabar, StartsAndStopsWithTheHeldCharacters) {
    // A: n n w w n w n and B: n w n w n n w (bar first), wide = 2 modules.
    const Modules ab = Barcode::codabar().convert(u"1");
    EXPECT_EQ(slice(ab, 0, 11), "10110010010");
    EXPECT_EQ(slice(ab, ab.size() - 10, 10), "1001001011");

    // C: n n n w n w w and D: n n n w w w n.
    const Modules cd = BarcodeCodabar(BarcodeCodabarStartStop::C, BarcodeCodabarStartStop::D).convert(u"1");
    ASSERT_EQ(cd.size(), ab.size());
    EXPECT_EQ(slice(cd, 0, 10), "1010010011");
    EXPECT_EQ(slice(cd, cd.size() - 10, 10), "1010011001");
}

TEST(Code39, CountsThirteenModulesPerCharacterWithStartAndStop) {
    expectCounts(Barcode::code39(), {
        {u"ABC", 65},
        {u"", 26},
        {u"0123456789", 156},
        {u"CODE-39 $/+%.", 13 * 15},
    });
}

TEST(Code39, EveryPatternIsFollowedByAGapTheStopIncluded) {
    // "*" is n w n n w n w n n from a bar: 1 0 0 1 0 1 1 0 1 1 0 1 plus the gap.
    const Modules modules = Barcode::code39().convert(u"A");
    EXPECT_EQ(slice(modules, 0, 13), "1001011011010");
    EXPECT_EQ(slice(modules, modules.size() - 13, 13), "1001011011010");
    EXPECT_FALSE(modules.back());
}

TEST(Code39, RefusesLowerCaseStarAndOtherCharacters) {
    expectRefusals(Barcode::code39(), {
        {u"abc", "Unable to encode \"a\" to CODE 39 Barcode"},
        {u"ABc", "Unable to encode \"c\" to CODE 39 Barcode"},
        {u"A*B", "Unable to encode \"*\" to CODE 39 Barcode"},
        {u"A_B", "Unable to encode \"_\" to CODE 39 Barcode"},
        {u"É", "Unable to encode \"É\" to CODE 39 Barcode"},
    });
}

TEST(Code93, CountsStartCharactersTwoChecksStopAndFinalBar) {
    expectCounts(BarcodeCode93(), {
        {u"ABC", 64},
        {u"", 37},
        {u"TEST93", 91},
        {u"CODE-93 $/+%.", 9 * 17 + 1},
    });
}

TEST(Code93, ChecksCAndKFollowTheData) {
    // The published example: TEST93 has the check characters "+" and "6".
    const Modules modules = BarcodeCode93().convert(u"TEST93");
    const Modules plus = BarcodeCode93().convert(u"+");
    const Modules six = BarcodeCode93().convert(u"6");
    // start (9), six characters (54), C, K, stop, final bar
    EXPECT_EQ(slice(modules, 63, 9), slice(plus, 9, 9));
    EXPECT_EQ(slice(modules, 72, 9), slice(six, 9, 9));
    EXPECT_EQ(slice(modules, 81, 10), "1010111101");
}

TEST(Code93, RefusesLowerCaseAndOtherCharacters) {
    expectRefusals(BarcodeCode93(), {
        {u"abc", "Unable to encode \"a\" to CODE 93 Barcode"},
        {u"A*", "Unable to encode \"*\" to CODE 93 Barcode"},
        {u"A!B", "Unable to encode \"!\" to CODE 93 Barcode"},
    });
}

TEST(Itf, CountsNineModulesPerDigitPlusStartAndStop) {
    expectCounts(Barcode::itf(), {
        {u"1234", 45},
        {u"", 9},
        {u"12", 27},
        {u"12345678", 81},
        {u"00000000000000", 135},
    });
}

TEST(Itf, InterleavesThePairBetweenStartAndStop) {
    // "0" is n n w w n: bars of the first digit, spaces of the second, wide = 3 modules.
    EXPECT_EQ(modulesToString(Barcode::itf().convert(u"00")), "1010" "101011100011100010" "11101");
}

TEST(Itf, RefusesOddLengthsAndPairsWithANonDigit) {
    expectRefusals(Barcode::itf(), {
        {u"123", "ITF barcode can only encode an even number of digits."},
        {u"1", "ITF barcode can only encode an even number of digits."},
        {u"abc", "ITF barcode can only encode an even number of digits."},
        {u"12a4", "Unable to encode \"a4\" to ITF Barcode"},
        {u"1a34", "Unable to encode \"1a\" to ITF Barcode"},
        {u"12 3", "Unable to encode \" 3\" to ITF Barcode"},
    });
}

} // namespace
