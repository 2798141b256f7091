// The engine's standard message and method encodings, as the other side of a channel may send
// them: decoding either gives a value or raises CodecError, and what decodes encodes back to
// the same value.
#include "engine/codec/codec_error.h"
#include "engine/codec/standard_message_codec.h"
#include "engine/codec/standard_method_codec.h"

#include <cstdlib>

using namespace engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const ByteBuffer message(data, data + size);
    try {
        const EncodableValue value = standard_message_codec::decode(message);
        if (!(standard_message_codec::decode(standard_message_codec::encode(value)) == value))
            std::abort();
    } catch (const CodecError &) {
    }
    try {
        const MethodCall call = standard_method_codec::decodeMethodCall(message);
        if (!(standard_method_codec::decodeMethodCall(standard_method_codec::encodeMethodCall(call)) == call))
            std::abort();
    } catch (const CodecError &) {
    }
    try {
        const MethodResult result = standard_method_codec::decodeEnvelope(message);
        if (!(standard_method_codec::decodeEnvelope(standard_method_codec::encodeResult(result)) == result))
            std::abort();
    } catch (const CodecError &) {
    }
    return 0;
}
