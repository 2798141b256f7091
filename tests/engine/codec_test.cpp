// Byte layout, round trips and refusal of malformed input of the standard message encoding.
#include "engine/codec/codec_error.h"
#include "engine/codec/standard_message_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace engine;

namespace {

// Pins the message encoding down to its bytes and checks what the decoder accepts and refuses. A
// value starts with a type byte; sizes and numbers follow with the lowest byte first, and a double
// starts at a multiple of 8 counted from the start of the message. One table of values and
// handwritten bytes is run in both directions, so a change made to encoder and decoder alike still
// shows. Further tests cover the size prefixes, round trips, the nesting limit and UTF-8, with
// CodecError as the expected refusal.
struct LayoutCase {
    const char *name;
    EncodableValue value;
    ByteBuffer bytes;
};

// Lets a case write its header and padding by hand and append the eight bytes of a double.
ByteBuffer concat(std::initializer_list<ByteBuffer> parts)
{
    ByteBuffer out;
    for (const auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// 1.0 is 0x3FF0000000000000, so with the lowest byte first its two non-zero bytes come last.
const ByteBuffer kOneAsDouble = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};

std::vector<LayoutCase> layoutCases()
{
    // A lone double has its type at offset 0 and its value at offset 8, hence seven pad bytes.
    // String sizes count bytes, not characters: the two characters of the UTF-8 case take 2 + 3 =
    // 5. Maps store their entries as key then value in insertion order, so "b" stays ahead of "a".
    return {
        {"null", EncodableValue(), {0}},
        {"true", true, {1}},
        {"false", false, {2}},
        {"int32 one", std::int32_t(1), {3, 1, 0, 0, 0}},
        {"int32 minus one", std::int32_t(-1), {3, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"int32 min", std::numeric_limits<std::int32_t>::min(), {3, 0, 0, 0, 0x80}},
        {"int32 byte order", std::int32_t(0x01020304), {3, 4, 3, 2, 1}},
        {"int64 one", std::int64_t(1), {4, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"int64 byte order", std::int64_t(0x0102030405060708LL), {4, 8, 7, 6, 5, 4, 3, 2, 1}},
        {"float64 padded to 8", 1.0, concat({{6, 0, 0, 0, 0, 0, 0, 0}, kOneAsDouble})},
        {"float64 minus two", -2.0, {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0}},
        {"string", "hi", {7, 2, 'h', 'i'}},
        {"empty string", "", {7, 0}},
        {"UTF-8 string", "é中", {7, 5, 0xC3, 0xA9, 0xE4, 0xB8, 0xAD}},
        {"byte list", ByteBuffer{1, 2, 255}, {8, 3, 1, 2, 255}},
        {"empty list", EncodableList{}, {12, 0}},
        {"list", EncodableList{std::int32_t(1), "a", EncodableValue()}, {12, 3, 3, 1, 0, 0, 0, 7, 1, 'a', 0}},
        // The list's type and size take offsets 0 and 1, the float's type offset 2: five pad bytes.
        {"float64 inside a list", EncodableList{1.0}, concat({{12, 1, 6, 0, 0, 0, 0, 0}, kOneAsDouble})},
        // Type at offset 7: the next multiple of 8 follows at once, no padding.
        {"float64 already aligned", EncodableList{"abc", 1.0}, concat({{12, 2, 7, 3, 'a', 'b', 'c', 6}, kOneAsDouble})},
        // Type at offset 8: seven pad bytes up to offset 16.
        {"float64 after a full word", EncodableList{"abcd", 1.0},
         concat({{12, 2, 7, 4, 'a', 'b', 'c', 'd', 6}, {0, 0, 0, 0, 0, 0, 0}, kOneAsDouble})},
        {"map", EncodableMap{{"k", true}}, {13, 1, 7, 1, 'k', 1}},
        {"map keeps entry order", EncodableMap{{"b", std::int32_t(2)}, {"a", std::int32_t(1)}},
         {13, 2, 7, 1, 'b', 3, 2, 0, 0, 0, 7, 1, 'a', 3, 1, 0, 0, 0}},
        {"map with non-string keys", EncodableMap{{std::int32_t(7), EncodableValue()}}, {13, 1, 3, 7, 0, 0, 0, 0}},
        {"nested", EncodableMap{{"l", EncodableList{EncodableMap{}, ByteBuffer{9}}}},
         {13, 1, 7, 1, 'l', 12, 2, 13, 0, 8, 1, 9}},
    };
}

} // namespace

TEST(StandardMessageCodec, EncodesEachTypeWithItsLayout)
{
    for (const auto &c : layoutCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(standard_message_codec::encode(c.value), c.bytes);
        EXPECT_EQ(standard_message_codec::decode(c.bytes), c.value);
    }
}

// Sizes up to 253 fit in one byte. 254 and 255 are markers for a 16-bit and a 32-bit size, so the
// size 254 itself already needs three bytes.
TEST(StandardMessageCodec, SizePrefixesAtTheirBoundaries)
{
    struct Case {
        std::size_t length;
        ByteBuffer prefix;
    };
    // Both sides of each change of form are listed. 70000 is 0x00011170, which gives 0x70, 0x11,
    // 1, 0 after the marker 255.
    const Case cases[] = {
        {0, {0}},
        {253, {253}},
        {254, {254, 254, 0}},
        {255, {254, 255, 0}},
        {65535, {254, 0xFF, 0xFF}},
        {65536, {255, 0, 0, 1, 0}},
        {70000, {255, 0x70, 0x11, 1, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        const std::string text(c.length, 'x');
        const ByteBuffer bytes = standard_message_codec::encode(EncodableValue(text));
        // One type byte, the prefix and the text: for 254 characters 1 + 3 + 254 = 258. This has
        // to stop the test on failure, because the ranges below reach into the buffer.
        ASSERT_EQ(bytes.size(), 1 + c.prefix.size() + c.length);
        EXPECT_EQ(bytes[0], wire::kString);
        EXPECT_EQ(ByteBuffer(bytes.begin() + 1, bytes.begin() + 1 + c.prefix.size()), c.prefix);
        EXPECT_EQ(standard_message_codec::decode(bytes), EncodableValue(text));

        // The same prefixes count the entries of a list.
        const EncodableList list(c.length, EncodableValue(true));
        // Here the prefix counts entries, not bytes.
        const ByteBuffer listBytes = standard_message_codec::encode(EncodableValue(list));
        EXPECT_EQ(ByteBuffer(listBytes.begin() + 1, listBytes.begin() + 1 + c.prefix.size()), c.prefix);
        EXPECT_EQ(standard_message_codec::decode(listBytes), EncodableValue(list));
    }
}

TEST(StandardMessageCodec, RoundTripsMixedValues)
{
    // The mixed lists put doubles at different offsets and depths, so encoder and decoder must
    // agree on the padding. The last string is given its length, 7, because its leading NUL would
    // otherwise end it at once.
    const EncodableValue values[] = {
        EncodableMap{{"version", "6.40.10"}, {"ok", true}, {"n", std::int64_t(-5)}, {"f", 3.25}},
        EncodableList{1.5, "x", 2.5, EncodableList{-0.0, std::numeric_limits<double>::infinity()}, 7.0},
        EncodableMap{{ByteBuffer{0, 1}, EncodableMap{{EncodableValue(), EncodableList{}}}}},
        std::numeric_limits<std::int64_t>::min(),
        std::string("\0inner\0", 7),
    };
    for (const auto &value : values)
        EXPECT_EQ(standard_message_codec::decode(standard_message_codec::encode(value)), value);
}

// The same number 5 arrives under type 3 and type 4. The width is kept in the decoded value, while
// toInt64() reads either one.
TEST(StandardMessageCodec, KeepsInt32AndInt64Apart)
{
    const auto small = standard_message_codec::decode({3, 5, 0, 0, 0});
    const auto large = standard_message_codec::decode({4, 5, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(small.is<std::int32_t>());
    EXPECT_TRUE(large.is<std::int64_t>());
    std::int64_t a = 0, b = 0;
    EXPECT_TRUE(small.toInt64(&a));
    EXPECT_TRUE(large.toInt64(&b));
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 5);
    std::int64_t unused = 0;
    // Text that looks like a number is not converted.
    EXPECT_FALSE(EncodableValue("5").toInt64(&unused));
}

// Needs a test of its own because NaN is unequal to itself, so comparing the values as the other
// round trips do would fail.
TEST(StandardMessageCodec, NanSurvivesTheRoundTrip)
{
    const auto decoded = standard_message_codec::decode(
        standard_message_codec::encode(EncodableValue(std::numeric_limits<double>::quiet_NaN())));
    ASSERT_TRUE(decoded.is<double>());
    EXPECT_TRUE(std::isnan(decoded.get<double>()));
}

TEST(StandardMessageCodec, RefusesMalformedInput)
{
    struct Case {
        const char *name;
        ByteBuffer bytes;
    };
    // A declared size or count is held against the bytes that remain: the list count 0x7FFFFFFF
    // has one byte behind it. A message is exactly one value, so {0, 0} is a complete null with a
    // byte too many. Among the texts, C0 80 is an overlong NUL, ED A0 80 is the surrogate U+D800
    // and F4 90 80 80 is U+110000.
    const Case cases[] = {
        {"empty message", {}},
        {"unknown type 5", {5}},
        {"unknown type 9", {9, 0}},
        {"unknown type 99", {99}},
        {"truncated int32", {3, 1, 0}},
        {"truncated int64", {4, 1, 0, 0, 0, 0, 0, 0}},
        {"float64 without its padding", {6, 0, 0}},
        {"float64 truncated after padding", {6, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"string longer than the message", {7, 5, 'a'}},
        {"truncated 16-bit size", {7, 254, 1}},
        {"truncated 32-bit size", {7, 255, 1, 0, 0}},
        {"32-bit size beyond the message", {8, 255, 0xFF, 0xFF, 0xFF, 0xFF, 1}},
        {"invalid UTF-8 byte", {7, 1, 0xFF}},
        {"overlong UTF-8", {7, 2, 0xC0, 0x80}},
        {"UTF-8 surrogate", {7, 3, 0xED, 0xA0, 0x80}},
        {"UTF-8 beyond U+10FFFF", {7, 4, 0xF4, 0x90, 0x80, 0x80}},
        {"cut UTF-8 sequence", {7, 2, 0xE4, 0xB8}},
        {"list with missing entries", {12, 3, 0}},
        {"list count beyond the message", {12, 255, 0xFF, 0xFF, 0xFF, 0x7F, 0}},
        {"map with a key but no value", {13, 1, 0}},
        {"map count beyond the message", {13, 200, 0, 0}},
        {"bytes left over", {0, 0}},
        {"bad value inside a map", {13, 1, 7, 1, 'k', 42}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(standard_message_codec::decode(c.bytes), CodecError);
    }
}

TEST(StandardMessageCodec, RefusesNestingTooDeepButTakesDeepEnough)
{
    // Builds lists that each hold one entry, the next list, with a null innermost: depth 2 gives
    // 12, 1, 12, 1, 0. A level costs two bytes, so even a short message can nest deeply.
    auto nestedLists = [](int depth) {
        ByteBuffer bytes;
        for (int i = 0; i < depth; ++i) {
            bytes.push_back(wire::kList);
            bytes.push_back(1);
        }
        bytes.push_back(wire::kNull);
        return bytes;
    };
    // The limit counts lists: kMaxDepth of them around a null still pass, and one more is refused.
    EXPECT_NO_THROW(standard_message_codec::decode(nestedLists(wire::kMaxDepth)));
    EXPECT_THROW(standard_message_codec::decode(nestedLists(wire::kMaxDepth + 1)), CodecError);
}

TEST(Utf8Validation, AcceptsWellFormedAndRefusesTheRest)
{
    struct Case {
        std::string text;
        bool valid;
    };
    // U+FFFF (EF BF BF) is accepted, though it is a noncharacter. Refused are a continuation byte
    // alone, a lead byte without its follower, an overlong three-byte form and a five-byte form.
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"\xC3\xA9", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xEF\xBF\xBF", true},
        {"\x80", false},
        {"\xC3", false},
        {"\xE0\x80\x80", false},
        {"\xF8\x88\x80\x80\x80", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The length is passed along, so the check does not depend on a terminating NUL.
        EXPECT_EQ(isValidUtf8(c.text.data(), c.text.size()), c.valid);
    }
}
