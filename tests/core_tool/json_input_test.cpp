// The decoder of outside JSON: what it accepts, what it refuses and why, and that what it
// builds is what the JSON library itself would build from the same text.
#include "core/tool/json_input.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

using nlohmann::ordered_json;

// The digit at the centre is not a level of its own: nestedArrays(2) gives [[0]], which counts as
// two levels. Pass no negative count, since it would turn into a huge std::size_t.
std::string nestedArrays(int levels)
{
    return std::string(std::size_t(levels), '[') + "0" + std::string(std::size_t(levels), ']');
}

// Builds the openings one by one and closes them in one go, so nestedObjects(2) gives
// {"a":{"a":1}}, two levels deep.
std::string nestedObjects(int levels)
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += R"({"a":)";
    text += "1";
    text += std::string(std::size_t(levels), '}');
    return text;
}

// Turns the outcome into text the tables can compare: the error's message, or an empty string when
// the text was accepted. Another type of exception is not caught here and fails the test.
std::string refusal(const std::string &text)
{
    try {
        json_input::parse(text);
    } catch (const json_input::Error &e) {
        return e.what();
    }
    return {};
}

TEST(JsonInput, NestingUpToTheLimitIsReadAndDeeperIsRefused)
{
    // The figure 256 is written out while the cases below use maxDepth, so a change of the limit
    // has to be made here as well.
    const std::string tooDeep = "arrays and objects nested deeper than 256 levels";
    struct Case {
        const char *name;
        std::string text;
        bool accepted;
    };
    // The limit itself and one level more pin the boundary. The 100,000-level texts show that the
    // refusal comes as an ordinary error however deep the input goes, where a reader recursing
    // without a limit could run out of stack.
    const Case cases[] = {
        {"arrays at the limit", nestedArrays(json_input::maxDepth), true},
        {"arrays one deeper", nestedArrays(json_input::maxDepth + 1), false},
        {"objects at the limit", nestedObjects(json_input::maxDepth), true},
        {"objects one deeper", nestedObjects(json_input::maxDepth + 1), false},
        {"100,000 levels", nestedArrays(100000), false},
        {"100,000 levels of objects", nestedObjects(100000), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal(c.text), c.accepted ? std::string() : tooDeep);
    }
    // An empty refusal only shows that nothing was thrown, so one nested value is also written out
    // again and compared.
    EXPECT_EQ(json_input::parse(nestedObjects(3)).dump(), R"({"a":{"a":{"a":1}}})");
}

TEST(JsonInput, MalformedTextIsRefusedWithItsReason)
{
    struct Case {
        const char *name;
        std::string text;
        const char *reason; // a part of the message
    };
    // 1e400 is beyond the largest double, about 1.8e308, and 18446744073709551616 is 2^64, one
    // more than an unsigned 64-bit integer holds. The byte FF cannot occur in UTF-8.
    const Case cases[] = {
        {"empty", "", "no JSON value"},
        {"blank", "  \r\n", "no JSON value"},
        {"cut short", R"({"code": 0, "data": [1,)", "not well-formed JSON"},
        {"text after the value", R"({"code": 0} x)", "not well-formed JSON"},
        {"two values", "{} {}", "not well-formed JSON"},
        {"not UTF-8", "{\"msg\": \"\xFF\"}", "not UTF-8"},
        {"number out of range", "[1e400]", "number"},
        {"integer beyond 64 bits", "[18446744073709551616]", "number"},
        {"comment", "{} // note", "not well-formed JSON"},
        {"single quotes", "{'a': 1}", "not well-formed JSON"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A text that was wrongly accepted gives an empty refusal, in which no reason can be
        // found, so that fails here too.
        EXPECT_NE(refusal(c.text).find(c.reason), std::string::npos) << refusal(c.text);
    }
}

TEST(JsonInput, BuildsWhatTheJsonLibraryBuilds)
{
    const char *texts[] = {
        R"({"z": 1, "a": [true, false, null], "m": {"y": "x", "b": -2}})",
        R"({"a": 1, "b": 2, "a": 3})", // a repeated member keeps its place and takes the last value
        R"([0, 1.5, -1e-3, 9223372036854775807, 9223372036854775808, 18446744073709551615, -9223372036854775808])",
        R"("caf\u00e9 \ud83d\ude00 \"q\" \\ \/ \b\f\n\r\t")",
        R"({"":{"":[]}, "e": {}, "l": []})",
        "  42  ",
    };
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        const ordered_json expected = ordered_json::parse(text);
        const ordered_json value = json_input::parse(std::string(text));
        EXPECT_EQ(value, expected);
        EXPECT_EQ(value.dump(), expected.dump());
        // The same kinds of number, which some readers of replies tell apart.
        if (value.is_array()) {
            // The library's comparison takes 1 and 1.0 as equal, and dump() writes a signed and an
            // unsigned 1 alike. Only type() tells the kinds apart, as for 9223372036854775807, the
            // largest signed value, and its unsigned successor.
            for (std::size_t i = 0; i < value.size(); ++i)
                EXPECT_EQ(value[i].type(), expected[i].type()) << i;
        }
    }
}

TEST(JsonInput, AnObjectIsAskedFor)
{
    EXPECT_EQ(json_input::parseObject(R"({"k": 1})", "the file").dump(), R"({"k":1})");
    try {
        json_input::parseObject("[1, 2]", "the language file");
        // Without this line a parseObject that returned normally would pass the test unnoticed.
        FAIL() << "an array was taken";
    } catch (const json_input::Error &e) {
        EXPECT_STREQ(e.what(), "the language file is a JSON array, not an object");
    }
}

TEST(JsonInput, LargeTextsInARowOnSeveralThreads)
{
    // Each thread has a reader of its own; a reader grown for a large text gives its room back.
    std::string large = "[";
    // Each round appends an object with its comma, so the closing 0 is needed to keep the list
    // well-formed. It also makes the size 400000 + 1 = 400001.
    for (int i = 0; i < 400000; ++i)
        large += R"({"k":"value"},)";
    large += "0]";
    auto work = [&] {
        for (int round = 0; round < 3; ++round) {
            EXPECT_EQ(json_input::parse(large).size(), 400001u);
            // The short text follows the long one on the same thread, so anything left over from
            // the long one would show in this result.
            EXPECT_EQ(json_input::parse("[1]").size(), 1u);
        }
    };
    std::thread a(work), b(work);
    // Both threads use the local text through the lambda's references, so they must end before it
    // goes. Destroying a thread that was not joined would also end the program.
    a.join();
    b.join();
}

} // namespace
