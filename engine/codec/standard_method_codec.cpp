/*
 * Frames method calls and their replies as runs of standard values. A reply begins with a raw
 * envelope byte rather than a typed value, so it is taken with readByte before the values behind
 * it are read. One writer or reader serves a whole frame, which keeps the alignment of doubles
 * counted from the frame's first byte.
 */
#include "engine/codec/standard_method_codec.h"

#include "engine/codec/codec_error.h"
#include "engine/codec/standard_message_codec.h"

namespace engine {

namespace {
constexpr std::uint8_t kSuccessEnvelope = 0;
constexpr std::uint8_t kErrorEnvelope = 1;
} // namespace

MethodResult MethodResult::success(EncodableValue value)
{
    MethodResult r;
    r._kind = Kind::Success;
    r._value = std::move(value);
    return r;
}

MethodResult MethodResult::error(std::string code, std::optional<std::string> message, EncodableValue details)
{
    MethodResult r;
    r._kind = Kind::Error;
    r._code = std::move(code);
    r._message = std::move(message);
    r._value = std::move(details);
    return r;
}

MethodResult MethodResult::notImplemented()
{
    // A default-constructed result already has the kind NotImplemented.
    return MethodResult();
}

namespace standard_method_codec {

ByteBuffer encodeMethodCall(const MethodCall &call)
{
    ByteBuffer out;
    MessageWriter writer(out);
    writer.writeValue(EncodableValue(call.method));
    writer.writeValue(call.arguments);
    return out;
}

MethodCall decodeMethodCall(const ByteBuffer &message)
{
    MessageReader reader(message);
    EncodableValue name = reader.readValue();
    const auto *method = name.getIf<std::string>();
    if (!method)
        throw CodecError("method call does not start with the method name");
    // The name is copied out of the local value that method points into; the reader now stands
    // just behind it, at the arguments.
    MethodCall call{*method, reader.readValue()};
    reader.expectEnd();
    return call;
}

ByteBuffer encodeSuccessEnvelope(const EncodableValue &value)
{
    ByteBuffer out;
    MessageWriter writer(out);
    // This byte shifts what follows: a double result has its type byte at offset 1 and, after six
    // zeros, its payload at offset 8.
    writer.writeByte(kSuccessEnvelope);
    writer.writeValue(value);
    return out;
}

ByteBuffer encodeErrorEnvelope(const std::string &code, const std::optional<std::string> &message,
                               const EncodableValue &details)
{
    ByteBuffer out;
    MessageWriter writer(out);
    writer.writeByte(kErrorEnvelope);
    writer.writeValue(EncodableValue(code));
    // An absent message is written as null, which keeps it distinct from an empty string.
    writer.writeValue(message ? EncodableValue(*message) : EncodableValue());
    writer.writeValue(details);
    return out;
}

ByteBuffer encodeResult(const MethodResult &result)
{
    switch (result.kind()) {
    case MethodResult::Kind::Success:
        return encodeSuccessEnvelope(result.value());
    case MethodResult::Kind::Error:
        return encodeErrorEnvelope(result.errorCode(), result.errorMessage(), result.errorDetails());
    case MethodResult::Kind::NotImplemented:
        break;
    }
    // The empty buffer is unambiguous, since both envelopes hold at least their leading byte.
    return {};
}

MethodResult decodeEnvelope(const ByteBuffer &reply)
{
    // Must come before readByte, which would throw on an empty reply.
    if (reply.empty())
        return MethodResult::notImplemented();
    MessageReader reader(reply);
    const std::uint8_t kind = reader.readByte();
    if (kind == kSuccessEnvelope) {
        EncodableValue value = reader.readValue();
        reader.expectEnd();
        return MethodResult::success(std::move(value));
    }
    if (kind != kErrorEnvelope)
        throw CodecError("unknown envelope byte " + std::to_string(kind));
    // The three reads follow the order of writing; types are checked only after expectEnd, so
    // truncated or surplus bytes are reported first.
    EncodableValue code = reader.readValue();
    EncodableValue message = reader.readValue();
    EncodableValue details = reader.readValue();
    reader.expectEnd();
    if (!code.is<std::string>())
        throw CodecError("error envelope without a code");
    if (!message.isNull() && !message.is<std::string>())
        throw CodecError("error envelope message is neither a string nor null");
    std::optional<std::string> text;
    if (message.is<std::string>())
        text = message.get<std::string>();
    return MethodResult::error(code.get<std::string>(), std::move(text), std::move(details));
}

} // namespace standard_method_codec

} // namespace engine
