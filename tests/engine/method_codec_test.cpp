// The standard method encoding: call layout, envelopes, the empty reply, malformed input.
#include "engine/codec/codec_error.h"
#include "engine/codec/standard_method_codec.h"

#include <gtest/gtest.h>

using namespace engine;
namespace codec = engine::standard_method_codec;

TEST(StandardMethodCodec, MethodCallIsTheNameThenTheArguments)
{
    struct Case {
        MethodCall call;
        ByteBuffer bytes;
    };
    const Case cases[] = {
        {{"IsServiceRunning", {}},
         {7, 16, 'I', 's', 'S', 'e', 'r', 'v', 'i', 'c', 'e', 'R', 'u', 'n', 'n', 'i', 'n', 'g', 0}},
        {{"m", std::int32_t(2)}, {7, 1, 'm', 3, 2, 0, 0, 0}},
        {{"m", EncodableMap{{"a", false}}}, {7, 1, 'm', 13, 1, 7, 1, 'a', 2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.call.method);
        EXPECT_EQ(codec::encodeMethodCall(c.call), c.bytes);
        EXPECT_EQ(codec::decodeMethodCall(c.bytes), c.call);
    }
}

TEST(StandardMethodCodec, EnvelopesHaveTheirLayout)
{
    struct Case {
        const char *name;
        MethodResult result;
        ByteBuffer bytes;
    };
    const Case cases[] = {
        {"success with true", MethodResult::success(true), {0, 1}},
        {"success with an integer", MethodResult::success(std::int32_t(1)), {0, 3, 1, 0, 0, 0}},
        {"success with null", MethodResult::success(), {0, 0}},
        {"error without message", MethodResult::error("c"), {1, 7, 1, 'c', 0, 0}},
        {"error with message and details", MethodResult::error("c", "m", std::int32_t(9)),
         {1, 7, 1, 'c', 7, 1, 'm', 3, 9, 0, 0, 0}},
        {"error with empty message", MethodResult::error("c", ""), {1, 7, 1, 'c', 7, 0, 0}},
        {"not implemented", MethodResult::notImplemented(), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(codec::encodeResult(c.result), c.bytes);
        EXPECT_EQ(codec::decodeEnvelope(c.bytes), c.result);
    }
}

TEST(StandardMethodCodec, DecodedResultsTellTheirKind)
{
    const auto ok = codec::decodeEnvelope(codec::encodeSuccessEnvelope("v"));
    EXPECT_TRUE(ok.isSuccess());
    EXPECT_EQ(ok.value(), EncodableValue("v"));

    const auto failed = codec::decodeEnvelope(codec::encodeErrorEnvelope("code", "message", "details"));
    EXPECT_TRUE(failed.isError());
    EXPECT_EQ(failed.errorCode(), "code");
    EXPECT_EQ(failed.errorMessage(), std::optional<std::string>("message"));
    EXPECT_EQ(failed.errorDetails(), EncodableValue("details"));

    EXPECT_TRUE(codec::decodeEnvelope({}).isNotImplemented());
}

TEST(StandardMethodCodec, RefusesMalformedCallsAndEnvelopes)
{
    struct Case {
        const char *name;
        ByteBuffer bytes;
        bool isCall;
    };
    const Case cases[] = {
        {"call with a non-string name", {3, 1, 0, 0, 0, 0}, true},
        {"call without arguments", {7, 1, 'm'}, true},
        {"call with bytes left over", {7, 1, 'm', 0, 0}, true},
        {"empty call", {}, true},
        {"unknown envelope byte", {2, 0}, false},
        {"success without a value", {0}, false},
        {"success with bytes left over", {0, 0, 0}, false},
        {"error without details", {1, 7, 1, 'c', 0}, false},
        {"error with a non-string code", {1, 3, 1, 0, 0, 0, 0, 0}, false},
        {"error with an integer message", {1, 7, 1, 'c', 3, 1, 0, 0, 0, 0}, false},
        {"error with bytes left over", {1, 7, 1, 'c', 0, 0, 0}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.isCall)
            EXPECT_THROW(codec::decodeMethodCall(c.bytes), CodecError);
        else
            EXPECT_THROW(codec::decodeEnvelope(c.bytes), CodecError);
    }
}
