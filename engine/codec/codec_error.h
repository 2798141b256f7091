#pragma once
#include <stdexcept>
#include <string>

namespace engine {

// Raised by the decoders when the bytes are not a well-formed message (truncated data, an
// unknown type byte, a string that is not UTF-8, bytes left over, nesting too deep).
class CodecError : public std::runtime_error {
public:
    explicit CodecError(const std::string &what) : std::runtime_error(what) {}
};

} // namespace engine
