// PDF417: compaction into codewords, error-correction counts, columns and rows, refusals.

#include "barcode_test_access.h"

#include <gtest/gtest.h>

namespace {

using namespace tolvex;
using Access = BarcodeTestAccess;

Pdf417SecurityLevel level(int index) { return static_cast<Pdf417SecurityLevel>(index); }

std::string repeated(char c, std::size_t n) { return std::string(n, c); }

TEST(Pdf417, WorkedExamples) {
    // HELLO: three text codewords; 2 columns, 6 rows at level 2.
    EXPECT_EQ(Access::pdf417Codewords("HELLO").size(), 3U);
    EXPECT_EQ(Barcode::pdf417(level(2)).convert("HELLO"), (Barcode2DMatrix{103, 6}));

    // 13 digits: 902 and five numeric codewords; 2 columns, 5 rows at level 0.
    const auto digits = Access::pdf417Codewords("1234567890123");
    ASSERT_EQ(digits.size(), 6U);
    EXPECT_EQ(digits.front(), 902);
    EXPECT_EQ(Barcode::pdf417(level(0)).convert("1234567890123"), (Barcode2DMatrix{103, 5}));

    // 100 upper-case letters: 50 data and 512 error-correction codewords; 12 x 47.
    EXPECT_EQ(Access::pdf417Codewords(repeated('A', 100)).size(), 50U);
    EXPECT_EQ(Access::pdf417ErrorCorrectionWords(level(8)), 512);
    EXPECT_EQ(Barcode::pdf417(level(8)).convert(repeated('A', 100)), (Barcode2DMatrix{273, 47}));
}

TEST(Pdf417, ErrorCorrectionWordsDoubleWithEachLevel) {
    for (int l = 0; l <= 8; ++l) EXPECT_EQ(Access::pdf417ErrorCorrectionWords(level(l)), 2 << l) << l;
}

TEST(Pdf417, SizeAtEverySecurityLevel) {
    // HELLO is 3 data codewords; n = 3 + 2^(level+1) + 1.
    const std::vector<Barcode2DMatrix> expected{
        {103, 3}, {103, 4}, {103, 6}, {103, 10}, {103, 18}, {120, 23}, {154, 27}, {205, 33}, {273, 43}};
    for (int l = 0; l <= 8; ++l) {
        SCOPED_TRACE(toString(level(l)));
        EXPECT_EQ(Barcode::pdf417(level(l)).convert("HELLO"), expected[l]);
    }
}

TEST(Pdf417, DimensionsApproachTheTargetRatioAndStopAtTheFirstWorseOne) {
    const BarcodePDF417 pdf417 = Barcode::pdf417(level(0));
    struct Case {
        int dataWords, errorCorrectionWords, columns, rows;
    };
    const std::vector<Case> cases{
        {3, 8, 2, 6},       // first ratio 8.6 is no nearer 3.0 than none: 2 columns
        {0, 2, 2, 2},       // at least 2 rows
        {50, 512, 12, 47},  // 10, 11, 12 columns come nearer, 13 does not
        {2217, 2, 37, 60},  // n = 2220
        {2218, 2, 2, 1111}, // n = 2221: the first fitting ratio is above 6, nothing is chosen
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataWords);
        EXPECT_EQ(Access::pdf417Dimensions(pdf417, c.dataWords, c.errorCorrectionWords),
                  std::make_pair(c.columns, c.rows));
    }
}

struct CodewordCase {
    std::string bytes;
    std::vector<int> codewords;
};

TEST(Pdf417Compaction, TextSubModesLatchesAndShifts) {
    const std::vector<CodewordCase> cases{
        {"HELLO", {7 * 30 + 4, 11 * 30 + 11, 14 * 30 + 29}},
        {"AB12", {0 * 30 + 1, 28 * 30 + 1, 2 * 30 + 29}},     // latch to mixed
        {"a;b", {27 * 30 + 0, 29 * 30 + 0, 1 * 30 + 29}},     // latch to lower, shift to punctuation
        {"a B", {27 * 30 + 0, 26 * 30 + 27, 1 * 30 + 29}},    // shift to upper from lower
        {"1;;", {28 * 30 + 1, 25 * 30 + 0, 0 * 30 + 29}},     // latch to punctuation from mixed
        {"1;A", {28 * 30 + 1, 29 * 30 + 0, 28 * 30 + 0}},     // shift: the next is no punctuation
        {"1;;1", {28 * 30 + 1, 25 * 30 + 0, 0 * 30 + 29, 28 * 30 + 1}}, // punctuation back to upper
        {"1a", {28 * 30 + 1, 27 * 30 + 0}},                   // mixed to lower
        {";; A", {29 * 30 + 0, 29 * 30 + 0, 26 * 30 + 0}},    // shifts from upper
        {"\n", {29 * 30 + 15}},
        {"x\r\ty", {27 * 30 + 23, 28 * 30 + 11, 12 * 30 + 27, 24 * 30 + 29}},
    };
    for (const auto& c : cases) EXPECT_EQ(Access::pdf417Codewords(c.bytes), c.codewords) << c.bytes;
}

TEST(Pdf417Compaction, NumericRuns) {
    const std::vector<CodewordCase> cases{
        {"1234567890123", {902, 17, 110, 836, 811, 223}},
        {"12345", {902, 124, 745}}, // all remaining bytes are digits
        // 13 digits inside text: a byte run before them, then back to text with 900.
        {"AB1234567890123CD", {901, 65, 66, 902, 17, 110, 836, 811, 223, 900, 2 * 30 + 3}},
    };
    for (const auto& c : cases) EXPECT_EQ(Access::pdf417Codewords(c.bytes), c.codewords) << c.bytes;

    // 44 digits give 15 codewords; a 45th starts a group of its own ("15" is 15).
    const auto d44 = Access::pdf417Codewords(repeated('1', 44));
    EXPECT_EQ(d44.size(), 16U);
    const auto d45 = Access::pdf417Codewords(repeated('1', 44) + "5");
    ASSERT_EQ(d45.size(), 17U);
    EXPECT_EQ(d45.back(), 15);
}

TEST(Pdf417Compaction, ByteRuns) {
    const std::string text1 = "ABCDEF", text2 = "GHIJKL";
    const std::vector<int> abcdef{1, 63, 125}, ghijkl{187, 249, 311};
    auto join = [](std::initializer_list<std::vector<int>> parts) {
        std::vector<int> all;
        for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const std::vector<CodewordCase> cases{
        // One byte between text runs: 913, and the text goes on without a latch.
        {text1 + "\x01" + text2, join({abcdef, {913, 1}, ghijkl})},
        {"abcdef\x01ghijkl", {810, 32, 94, 179, 913, 1, 187, 249, 311}},
        // Two bytes: 901, and the text starts again with 900 in upper case.
        {text1 + "\x01\x02" + text2, join({abcdef, {901, 1, 2, 900}, ghijkl})},
        {"abcdef\x01\x02ghijkl", {810, 32, 94, 179, 901, 1, 2, 900, 816, 218, 280, 359}},
        // Six bytes: 924 and one group of five codewords.
        {text1 + std::string("\x01\x02\x03\x04\x05\x06") + text2, join({abcdef, {924, 1, 620, 89, 74, 846, 900}, ghijkl})},
        // A byte run takes in a following text run of five, not one of six.
        {"\x01\x02" "ABCDE", {901, 1, 621, 478, 271, 104, 69}},
        {"\x01\x02" "ABCDEF", {901, 1, 2, 900, 1, 63, 125}},
        // A text run of five is chosen for itself.
        {"ABCDE\x01\x02", {1, 63, 4 * 30 + 29, 901, 1, 2}},
        {"\xC3\xA9", {901, 0xC3, 0xA9}},
    };
    for (const auto& c : cases) EXPECT_EQ(Access::pdf417Codewords(c.bytes), c.codewords) << c.bytes;
}

TEST(Pdf417, EmptyDataIsTheLengthDescriptorAlone) {
    EXPECT_TRUE(Access::pdf417Codewords("").empty());
    EXPECT_EQ(Barcode::pdf417(level(2)).convert(""), (Barcode2DMatrix{103, 5}));
}

TEST(Pdf417, RefusesDataThatDoesNotFit) {
    struct Case {
        int level;
        std::size_t letters; // two upper-case letters per codeword
        bool fits;
        Barcode2DMatrix size;
    };
    const std::vector<Case> cases{
        // The length descriptor counts data and pad codewords up to 928.
        {0, 1850, true, {17 * 16 + 69, 58}}, // 16 x 58 - 2 = 926
        {0, 1852, false, {}},                // 16 x 59 - 2 = 942
        {8, 1854, true, {17 * 24 + 69, 60}}, // 24 x 60 - 512 = 928
        {8, 1856, false, {}},                // 25 x 58 - 512 = 938
        // n = 2221 and more: no column count is chosen, and two columns take too many rows.
        {8, 3416, false, {}},
        {0, 8000, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.letters) + " letters at level " + std::to_string(c.level));
        const BarcodePDF417 pdf417 = Barcode::pdf417(level(c.level));
        if (c.fits) {
            EXPECT_EQ(pdf417.convert(repeated('Z', c.letters)), c.size);
            continue;
        }
        try {
            (void)pdf417.convert(repeated('Z', c.letters));
            ADD_FAILURE() << "accepted";
        } catch (const BarcodeException& e) {
            EXPECT_EQ(e.message, "Unable to fit data in barcode");
        }
    }
}

} // namespace
