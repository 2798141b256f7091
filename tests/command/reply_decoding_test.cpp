// Decoding of device replies: value texts, key values by key type and scaler, signs, and the
// byte-level conversions under them.
#include "core/tool/command/hex_transfer.h"
#include "core/tool/command/read_data.h"

#include <gtest/gtest.h>

#include <limits>

#include <optional>
#include <string>
#include <vector>

namespace {

// The input is a reply's bytes as hex pairs separated by blanks, and the expected text is what
// remains after cleaning and UTF-8 decoding.
struct ValCase {
    const char *name;
    QString hex;
    QString expected;
};
void PrintTo(const ValCase &c, std::ostream *os) { *os << c.name; }

class ValueReplies : public ::testing::TestWithParam<ValCase> {};

// Comparing as std::string makes a failure print readable text and still checks every byte,
// including control characters that should have stayed.
TEST_P(ValueReplies, DecodeToText)
{
    EXPECT_EQ(read_data::readValData(GetParam().hex).toStdString(), GetParam().expected.toStdString());
}

// Only the first underscore goes, so "5f 5f 41" keeps one. Control characters are dropped wherever
// they stand, except 1a to 1f, so a filter covering everything below a blank would break
// 1a_to_1f_stay. In that case the literal is split before "B" because B is a hex digit and would
// otherwise be read as part of the \x1f escape.
INSTANTIATE_TEST_SUITE_P(
    Decoding, ValueReplies,
    ::testing::ValuesIn(std::vector<ValCase>{
        {"version_with_underscore", "5f 31 2e 30 2e 35 00", "1.0.5"},
        {"only_zero", "00", ""},
        {"empty", "", ""},
        {"utf8_text", "e4 b8 ad 41", QStringLiteral("中A")},
        {"one_underscore_removed", "5f 5f 41", "_A"},
        {"line_ends_removed", "41 0d 0a 42 00", "AB"},
        {"del_removed", "41 7f 42", "AB"},
        {"1a_to_1f_stay", "41 1a 1f 42", QStringLiteral("A\x1a\x1f" "B")},
        {"malformed_utf8_replaced", "ff 41", QStringLiteral("\uFFFDA")},
        {"upper_case_digits", "4D 4F", "MO"},
        {"trailing_blank", "41 42 ", "AB"},
    }),
    [](const auto &info) { return std::string(info.param.name); });

struct KeyCase {
    const char *name;
    int keyType;
    QString hex;
    // Text and address types are read without a scaler, so their cases leave both fields empty.
    // For an integer, a missing scaler is an error and differs from type 0, which leaves the
    // number unchanged.
    std::optional<int> scalerType;
    std::optional<qint64> scalerParam;
    QString expected;
};
void PrintTo(const KeyCase &c, std::ostream *os) { *os << c.name; }

class KeyReplies : public ::testing::TestWithParam<KeyCase> {};

// The key type alone selects the decoding: the same bytes "fe ff" are -2 as type 103 and 65534 as
// type 104.
TEST_P(KeyReplies, DecodeByKeyType)
{
    const auto &c = GetParam();
    EXPECT_EQ(read_data::readKeyData(c.keyType, c.hex, c.scalerType, c.scalerParam).toStdString(),
              c.expected.toStdString());
}

// Integers are read low byte first, given their sign and only then unscaled, in the opposite
// direction to setKey. With scaler 3 and 10, 7d is 125 and shows as 12; f9 ff is -7 and divided by
// 2 gives -3, not -4. Type 5 stands for types without a rule of their own, which are read as
// signed 16-bit numbers. An empty reply gives an empty text, even for integers, so it stays
// distinct from 0.
INSTANTIATE_TEST_SUITE_P(
    Decoding, KeyReplies,
    ::testing::ValuesIn(std::vector<KeyCase>{
        {"text", 1, "41 42 43 00 00", {}, {}, "ABC"},
        {"text_keeps_underscore", 1, "5f 41 00", {}, {}, "_A"},
        {"text_utf8", 1, "51 4c e4 b8 ad 00 00", {}, {}, QStringLiteral("QL中")},
        {"ip_reversed", 2, "c0 a8 01 0a", {}, {}, "10.1.168.192"},
        {"dotted", 108, "c0 a8 01 0a", {}, {}, "192.168.1.10"},
        {"mac3", 3, "00 1a 2b 3c 4d 5e", {}, {}, "00:1a:2b:3c:4d:5e"},
        {"mac4", 4, "AA BB", {}, {}, "AA:BB"},
        {"int16_signed", 103, "fe ff", 0, 0, "-2"},
        {"uint16", 104, "fe ff", 0, 0, "65534"},
        {"int8_min", 101, "80", 0, 0, "-128"},
        {"int8_max", 101, "7f", 0, 0, "127"},
        {"uint8_max", 102, "ff", 0, 0, "255"},
        {"int32_min", 105, "00 00 00 80", 0, 0, "-2147483648"},
        {"int32_minus_one", 105, "ff ff ff ff", 0, 0, "-1"},
        {"uint32_max", 106, "ff ff ff ff", 0, 0, "4294967295"},
        {"little_endian_order", 106, "78 56 34 12", 0, 0, "305419896"},
        {"scaler4_multiplies", 102, "0c", 4, 10, "120"},
        {"scaler3_divides", 102, "7d", 3, 10, "12"},
        {"scaler3_truncates_toward_zero", 103, "f9 ff", 3, 2, "-3"},
        {"scaler1_adds", 102, "05", 1, 3, "8"},
        {"scaler2_subtracts", 102, "05", 2, 3, "2"},
        {"other_type_16_bit_rule", 5, "00 80", 0, 1, "-32768"},
        {"other_type_small", 5, "ff 7f", 0, 1, "32767"},
        {"empty_int", 104, "", 0, 0, ""},
        {"empty_text", 1, "", {}, {}, ""},
        {"empty_ip", 2, "", {}, {}, ""},
        {"trailing_blank_int", 104, "01 02 ", 0, 0, "513"},
    }),
    [](const auto &info) { return std::string(info.param.name); });

struct KeyErrorCase {
    const char *name;
    int keyType;
    QString hex;
    std::optional<int> scalerType;
    std::optional<qint64> scalerParam;
};
void PrintTo(const KeyErrorCase &c, std::ostream *os) { *os << c.name; }

class KeyReplyErrors : public ::testing::TestWithParam<KeyErrorCase> {};

// ReplyError is the one type expected for all these failures, so a caller can tell a bad reply
// from other errors with a single handler.
TEST_P(KeyReplyErrors, Raise)
{
    const auto &c = GetParam();
    EXPECT_THROW(read_data::readKeyData(c.keyType, c.hex, c.scalerType, c.scalerParam), read_data::ReplyError);
}

// Nine bytes are refused because a 64-bit integer holds eight. The overflow cases include results
// just one past a limit: 1 plus the largest value on the upper side, and -2 minus the largest
// value on the lower side. Subtracting the smallest value also overflows, since its negation does
// not fit in 64 bits.
INSTANTIATE_TEST_SUITE_P(Decoding, KeyReplyErrors,
                         ::testing::ValuesIn(std::vector<KeyErrorCase>{
                             {"no_scaler", 102, "01", {}, {}},
                             {"no_scaler_param", 102, "01", 0, {}},
                             {"scaler_type_5", 102, "01", 5, 1},
                             {"scaler3_by_zero", 102, "01", 3, 0},
                             {"not_hex", 102, "zz", 0, 0},
                             {"too_long", 106, "01 02 03 04 05 06 07 08 09", 0, 0},
                             // Scaled values beyond a 64-bit integer are refused, not wrapped.
                             {"scaler4_overflow", 106, "ff ff ff 7f", 4, qint64(1) << 40},
                             {"scaler1_overflow", 106, "ff ff ff 7f", 1, std::numeric_limits<qint64>::max()},
                             {"scaler2_overflow", 106, "01", 2, std::numeric_limits<qint64>::min()},
                             {"scaler4_overflows", 106, "ff ff ff 7f", 4, std::numeric_limits<qint64>::max() / 2},
                             {"scaler4_overflows_below", 105, "fe ff ff ff", 4, std::numeric_limits<qint64>::max()},
                             {"scaler1_overflows", 106, "01", 1, std::numeric_limits<qint64>::max()},
                             {"scaler2_overflows", 105, "fe ff ff ff", 2, std::numeric_limits<qint64>::max()},
                         }),
                         [](const auto &info) { return std::string(info.param.name); });

// The input is the unsigned sum of the bytes, and the key type decides where it turns negative.
// For type 101 that happens from 128 on, where 256 is taken off: 255 becomes -1. Types 102, 104
// and 106 stay unsigned. Type 7 has no rule of its own and follows the 16-bit one, so 0x8000
// becomes -32768.
TEST(CountDataSum, SignsByKeyType)
{
    struct Case {
        int keyType;
        qint64 v;
        qint64 expected;
    };
    for (const auto &c : std::vector<Case>{{101, 127, 127},
                                           {101, 128, -128},
                                           {101, 255, -1},
                                           {102, 255, 255},
                                           {103, 0x7FFF, 0x7FFF},
                                           {103, 0x8000, -32768},
                                           {104, 0xFFFF, 0xFFFF},
                                           {105, 0x7FFFFFFF, 0x7FFFFFFF},
                                           {105, 0x80000000LL, -2147483648LL},
                                           {106, 0xFFFFFFFFLL, 0xFFFFFFFFLL},
                                           {7, 0x7FFF, 0x7FFF},
                                           {7, 0x8000, -32768}})
        EXPECT_EQ(read_data::countDataSum(c.keyType, c.v), c.expected) << c.keyType << " " << c.v;
}

// Only these two keys are converted, and other ids pass the text through unchanged. Hex is padded
// to four digits, so 15 shows as "000f". The way back accepts upper-case digits, and an empty text
// is an error rather than 0.
TEST(HexKeys, SevenHundredAndSevenHundredOneShownInHex)
{
    EXPECT_EQ(read_data::showKeyDecimalToHex(700, "1234").toStdString(), "04d2");
    EXPECT_EQ(read_data::showKeyDecimalToHex(701, "15").toStdString(), "000f");
    EXPECT_EQ(read_data::showKeyDecimalToHex(702, "1234").toStdString(), "1234");
    EXPECT_EQ(read_data::setKeyHexToDecimal(700, "04d2").toStdString(), "1234");
    EXPECT_EQ(read_data::setKeyHexToDecimal(701, "FFFF").toStdString(), "65535");
    EXPECT_EQ(read_data::setKeyHexToDecimal(5, "04d2").toStdString(), "04d2");
    EXPECT_THROW(read_data::showKeyDecimalToHex(700, "12a"), read_data::ReplyError);
    EXPECT_THROW(read_data::setKeyHexToDecimal(701, "xyz"), read_data::ReplyError);
    EXPECT_THROW(read_data::setKeyHexToDecimal(701, ""), read_data::ReplyError);
}

TEST(HexToString, DropsOneTrailingZeroByteAndDecodesUtf8)
{
    EXPECT_EQ(hex_transfer::hexToString("41 42 00").toStdString(), "AB");
    // Of two zero bytes only the last is dropped, so the other stays in the text as a NUL
    // character.
    EXPECT_EQ(hex_transfer::hexToString("41 00 00"), QString("A") + QChar(0));
    EXPECT_EQ(hex_transfer::hexToString("c3 a9").toStdString(), "é");
    // Shorter than four characters: nothing is dropped.
    EXPECT_EQ(hex_transfer::hexToString("00"), QString(QChar(0)));
}

TEST(HexToBytes, BadPiecesReadAsZeroAndKeepTheLowByte)
{
    // Two blanks in a row enclose an empty piece, which counts as a zero byte and shifts what
    // follows. The expected arrays state their length because they contain zero bytes.
    EXPECT_EQ(hex_transfer::hexToUin8List("41  42"), QByteArray("\x41\x00\x42", 3));
    EXPECT_EQ(hex_transfer::hexToUin8List("1ff zz 0x1"), QByteArray("\xff\x00\x00", 3));
    // Unlike the byte array above, this list keeps 0x1ff whole, so a caller cannot assume that its
    // entries fit in a byte.
    EXPECT_EQ(hex_transfer::stringToHexList("1ff 02"), (std::vector<qint64>{0x1ff, 2}));
    EXPECT_EQ(hex_transfer::removeTrailingZerosFromHexString("5f 41 00 00"), (std::vector<qint64>{0x5f, 0x41}));
    EXPECT_TRUE(hex_transfer::removeTrailingZerosFromHexString("00 00").empty());
    // Zeros at the start and in the middle stay, because they can be part of the value; only the
    // end is trimmed.
    EXPECT_EQ(hex_transfer::stringRemoveEndList({0, 3, 0, 4, 0}), (std::vector<qint64>{0, 3, 0, 4}));
}

} // namespace
