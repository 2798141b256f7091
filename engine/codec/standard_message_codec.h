#pragma once
// The standard message encoding.
//
// Each value is one type byte followed by its payload, little-endian:
//   0 null, 1 true, 2 false, 3 int32 (4 bytes), 4 int64 (8 bytes),
//   6 float64 (zero padding up to the next multiple of 8 of the message offset, then 8 bytes),
//   7 UTF-8 string (size, bytes), 8 byte list (size, bytes),
//   12 list (size, values), 13 map (size, key/value pairs).
// A size is one byte when below 254, else 254 and a uint16, else 255 and a uint32.
//
// Encoding never fails. Decoding raises CodecError on malformed input.
#include "engine/codec/encodable_value.h"
#include "engine/codec/nesting_limit.h"

#include <cstddef>
#include <cstdint>

namespace engine {

namespace wire {
inline constexpr std::uint8_t kNull = 0;
inline constexpr std::uint8_t kTrue = 1;
inline constexpr std::uint8_t kFalse = 2;
inline constexpr std::uint8_t kInt32 = 3;
inline constexpr std::uint8_t kInt64 = 4;
inline constexpr std::uint8_t kFloat64 = 6;
inline constexpr std::uint8_t kString = 7;
inline constexpr std::uint8_t kByteList = 8;
inline constexpr std::uint8_t kList = 12;
inline constexpr std::uint8_t kMap = 13;
// Lists and maps nested deeper than this are refused when decoding.
inline constexpr int kMaxDepth = kMaxNestingDepth;
} // namespace wire

// Appends values to a buffer. Offsets for float alignment are counted from the buffer's start.
class MessageWriter {
public:
    explicit MessageWriter(ByteBuffer &out) : _out(out) {}
    void writeValue(const EncodableValue &value);
    void writeSize(std::size_t size);
    void writeByte(std::uint8_t byte) { _out.push_back(byte); }

private:
    void writeBytes(const void *data, std::size_t size);
    void alignTo(std::size_t alignment);
    ByteBuffer &_out;
};

// Reads values from a byte range; raises CodecError on malformed input.
class MessageReader {
public:
    MessageReader(const std::uint8_t *data, std::size_t size) : _data(data), _size(size) {}
    explicit MessageReader(const ByteBuffer &buffer) : MessageReader(buffer.data(), buffer.size()) {}
    EncodableValue readValue();
    std::uint8_t readByte();
    std::size_t readSize();
    bool atEnd() const { return _pos == _size; }
    std::size_t position() const { return _pos; }
    // Raises CodecError when bytes are left over.
    void expectEnd() const;

private:
    EncodableValue readValueAt(int depth);
    void need(std::size_t size) const;
    void skipAlignment(std::size_t alignment);
    const std::uint8_t *_data;
    std::size_t _size;
    std::size_t _pos = 0;
};

namespace standard_message_codec {
// One value as a whole message.
ByteBuffer encode(const EncodableValue &value);
// A whole message holding exactly one value; raises CodecError otherwise.
EncodableValue decode(const ByteBuffer &message);
} // namespace standard_message_codec

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool isValidUtf8(const char *data, std::size_t size);

} // namespace engine
