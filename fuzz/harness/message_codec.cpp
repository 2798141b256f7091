// The engine's standard message and method encodings, as the other side of a channel may send
// them: decoding either gives a value or raises CodecError, and what decodes encodes to bytes
// that decode to the same value again (compared as bytes, so that a NaN counts as itself).
#include "engine/codec/codec_error.h"
#include "engine/codec/standard_message_codec.h"
#include "engine/codec/standard_method_codec.h"

#include <cstdlib>

using namespace engine;

namespace {

template <typename Decode, typename Encode>
void roundTrip(const ByteBuffer &message, Decode decode, Encode encode)
{
    try {
        const ByteBuffer once = encode(decode(message));
        if (encode(decode(once)) != once)
            std::abort();
    } catch (const CodecError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const ByteBuffer message(data, data + size);
    roundTrip(message, standard_message_codec::decode, standard_message_codec::encode);
    roundTrip(message, standard_method_codec::decodeMethodCall, standard_method_codec::encodeMethodCall);
    roundTrip(message, standard_method_codec::decodeEnvelope, standard_method_codec::encodeResult);
    return 0;
}
