#pragma once
// The standard method encoding on top of the standard message encoding.
//
//   method call:      the method name (a string value), then the arguments (one value)
//   success envelope: byte 0, then the result value
//   error envelope:   byte 1, then the code (string), the message (string or null), the details
//   an empty reply:   the method is not implemented by the receiver
//
// Encoding never fails. Decoding raises CodecError on malformed input.
#include "engine/codec/encodable_value.h"

#include <optional>
#include <string>

namespace engine {

struct MethodCall {
    std::string method;
    EncodableValue arguments;

    friend bool operator==(const MethodCall &, const MethodCall &) = default;
};

// The outcome of one method call: a success value, an error, or not-implemented.
class MethodResult {
public:
    enum class Kind { Success, Error, NotImplemented };

    static MethodResult success(EncodableValue value = {});
    static MethodResult error(std::string code, std::optional<std::string> message = std::nullopt,
                              EncodableValue details = {});
    static MethodResult notImplemented();

    Kind kind() const { return _kind; }
    bool isSuccess() const { return _kind == Kind::Success; }
    bool isError() const { return _kind == Kind::Error; }
    bool isNotImplemented() const { return _kind == Kind::NotImplemented; }

    // Success: the result value. Error: the details.
    const EncodableValue &value() const { return _value; }
    const std::string &errorCode() const { return _code; }
    const std::optional<std::string> &errorMessage() const { return _message; }
    const EncodableValue &errorDetails() const { return _value; }

    friend bool operator==(const MethodResult &, const MethodResult &) = default;

private:
    MethodResult() = default;
    Kind _kind = Kind::NotImplemented;
    EncodableValue _value;
    std::string _code;
    std::optional<std::string> _message;
};

namespace standard_method_codec {
ByteBuffer encodeMethodCall(const MethodCall &call);
MethodCall decodeMethodCall(const ByteBuffer &message);

ByteBuffer encodeSuccessEnvelope(const EncodableValue &value);
ByteBuffer encodeErrorEnvelope(const std::string &code, const std::optional<std::string> &message,
                               const EncodableValue &details);
// Success and error give their envelope, not-implemented gives the empty reply.
ByteBuffer encodeResult(const MethodResult &result);
// The empty reply decodes to not-implemented.
MethodResult decodeEnvelope(const ByteBuffer &reply);
} // namespace standard_method_codec

} // namespace engine
