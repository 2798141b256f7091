/*
 * Turns value trees into tagged bytes and back. Writing visits the variant and recurses through
 * writeValue for list items and map entries, appending to the caller's buffer. Reading moves one
 * offset forward through a borrowed byte range; need checks that bytes are there before they are
 * touched, and a failed check throws. Padding before doubles is counted from the start of the
 * buffer on both sides, so a message must be read from the same origin it was written at.
 */
#include "engine/codec/standard_message_codec.h"

#include "engine/codec/codec_error.h"

#include <bit>
#include <cstring>
#include <limits>

namespace engine {

namespace {

// The encoding is little-endian whatever the machine is.
template <typename T>
void putLittleEndian(ByteBuffer &out, T value)
{
    // Going through a byte array avoids aliasing and alignment trouble and serves double as well
    // as the integers.
    std::uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) {
        for (std::size_t i = 0; i < sizeof(T); ++i)
            out.push_back(bytes[sizeof(T) - 1 - i]);
    } else {
        out.insert(out.end(), bytes, bytes + sizeof(T));
    }
}

// The caller must already have checked that sizeof(T) bytes are there; the pointer need not be
// aligned.
template <typename T>
T fromLittleEndian(const std::uint8_t *bytes)
{
    std::uint8_t ordered[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i)
        ordered[i] = std::endian::native == std::endian::big ? bytes[sizeof(T) - 1 - i] : bytes[i];
    T value;
    std::memcpy(&value, ordered, sizeof(T));
    return value;
}

} // namespace

bool isValidUtf8(const char *data, std::size_t size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    std::size_t i = 0;
    while (i < size) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        char32_t code;
        // The high bits of the lead byte give the sequence length, the low bits start the code
        // point. A stray continuation byte such as 0x80 matches no pattern and is refused.
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + length > size)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: for E2 82 AC the code goes from 0x2 to 0x82 to
            // 0x20AC.
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        // Indexed by sequence length: the smallest code point that needs that many bytes. C0 80
        // yields 0, which is below 0x80, so it is refused as overlong.
        static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kMinimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// ---- writing ----

void MessageWriter::writeBytes(const void *data, std::size_t size)
{
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    _out.insert(_out.end(), bytes, bytes + size);
}

void MessageWriter::alignTo(std::size_t alignment)
{
    // A double as the whole message has its type byte at offset 0, seven zeros, then the payload
    // at offset 8.
    while (_out.size() % alignment != 0)
        _out.push_back(0);
}

void MessageWriter::writeSize(std::size_t size)
{
    // 254 and 255 are markers, so the one-byte form ends at 253. In hex, 254 becomes FE FE 00 and
    // 65536 becomes FF 00 00 01 00.
    if (size < 254) {
        writeByte(static_cast<std::uint8_t>(size));
    } else if (size <= 0xFFFF) {
        writeByte(254);
        putLittleEndian(_out, static_cast<std::uint16_t>(size));
    } else {
        writeByte(255);
        putLittleEndian(_out, static_cast<std::uint32_t>(size));
    }
}

void MessageWriter::writeValue(const EncodableValue &value)
{
    // Being local to a member function, the visitor may use the writer's private helpers and
    // buffer.
    struct Visitor {
        MessageWriter &w;
        void operator()(std::monostate) { w.writeByte(wire::kNull); }
        void operator()(bool b) { w.writeByte(b ? wire::kTrue : wire::kFalse); }
        void operator()(std::int32_t v)
        {
            w.writeByte(wire::kInt32);
            putLittleEndian(w._out, v);
        }
        void operator()(std::int64_t v)
        {
            w.writeByte(wire::kInt64);
            putLittleEndian(w._out, v);
        }
        void operator()(double v)
        {
            w.writeByte(wire::kFloat64);
            w.alignTo(8);
            putLittleEndian(w._out, v);
        }
        void operator()(const std::string &s)
        {
            w.writeByte(wire::kString);
            w.writeSize(s.size());
            w.writeBytes(s.data(), s.size());
        }
        void operator()(const ByteBuffer &bytes)
        {
            w.writeByte(wire::kByteList);
            w.writeSize(bytes.size());
            w.writeBytes(bytes.data(), bytes.size());
        }
        void operator()(const EncodableList &list)
        {
            w.writeByte(wire::kList);
            w.writeSize(list.size());
            for (const auto &item : list)
                w.writeValue(item);
        }
        void operator()(const EncodableMap &map)
        {
            w.writeByte(wire::kMap);
            w.writeSize(map.size());
            // Entries go out in stored order with duplicates kept, so maps that differ only in
            // order give different bytes.
            for (const auto &[key, item] : map) {
                w.writeValue(key);
                w.writeValue(item);
            }
        }
    };
    std::visit(Visitor{*this}, value.variant());
}

// ---- reading ----

void MessageReader::need(std::size_t size) const
{
    // _pos never passes _size, so the subtraction cannot wrap, whereas adding a large size to _pos
    // could.
    if (size > _size - _pos)
        throw CodecError("message truncated at offset " + std::to_string(_pos));
}

std::uint8_t MessageReader::readByte()
{
    need(1);
    return _data[_pos++];
}

void MessageReader::skipAlignment(std::size_t alignment)
{
    // The outer modulo turns a full step into none: at offset 9 the pad is 7, at offset 16 it is 8
    // % 8 = 0.
    const std::size_t pad = (alignment - _pos % alignment) % alignment;
    need(pad);
    _pos += pad;
}

std::size_t MessageReader::readSize()
{
    const std::uint8_t first = readByte();
    if (first < 254)
        return first;
    if (first == 254) {
        need(2);
        const auto size = fromLittleEndian<std::uint16_t>(_data + _pos);
        _pos += 2;
        return size;
    }
    need(4);
    const auto size = fromLittleEndian<std::uint32_t>(_data + _pos);
    _pos += 4;
    return size;
}

void MessageReader::expectEnd() const
{
    if (!atEnd())
        throw CodecError(std::to_string(_size - _pos) + " bytes left over after the value");
}

EncodableValue MessageReader::readValue()
{
    return readValueAt(0);
}

// depth counts the containers around the value: one inside 256 of them is still read, one inside
// 257 is refused before its type byte.
EncodableValue MessageReader::readValueAt(int depth)
{
    if (depth > wire::kMaxDepth)
        throw CodecError("values nested too deep");
    // Kept for the error messages, because _pos has moved on by the time they are built.
    const std::size_t typeOffset = _pos;
    const std::uint8_t type = readByte();
    switch (type) {
    case wire::kNull:
        return {};
    case wire::kTrue:
        return true;
    case wire::kFalse:
        return false;
    case wire::kInt32: {
        need(4);
        const auto v = fromLittleEndian<std::int32_t>(_data + _pos);
        _pos += 4;
        return v;
    }
    case wire::kInt64: {
        need(8);
        const auto v = fromLittleEndian<std::int64_t>(_data + _pos);
        _pos += 8;
        return v;
    }
    case wire::kFloat64: {
        // Must come after the type byte and before the payload check, mirroring the order in which
        // the writer pads.
        skipAlignment(8);
        need(8);
        const auto v = fromLittleEndian<double>(_data + _pos);
        _pos += 8;
        return v;
    }
    case wire::kString: {
        const std::size_t size = readSize();
        need(size);
        std::string s(reinterpret_cast<const char *>(_data + _pos), size);
        if (!isValidUtf8(s.data(), s.size()))
            throw CodecError("string at offset " + std::to_string(typeOffset) + " is not UTF-8");
        _pos += size;
        return s;
    }
    case wire::kByteList: {
        const std::size_t size = readSize();
        need(size);
        ByteBuffer bytes(_data + _pos, _data + _pos + size);
        _pos += size;
        return bytes;
    }
    case wire::kList: {
        const std::size_t count = readSize();
        need(count); // every value takes at least one byte
        EncodableList list;
        // The check above bounds this reservation by the number of bytes left in the message.
        list.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            list.push_back(readValueAt(depth + 1));
        return list;
    }
    case wire::kMap: {
        const std::size_t count = readSize();
        // An entry takes at least two bytes, one for the key and one for the item, so 7 bytes left
        // allow at most 3 entries. Dividing the remainder avoids an overflow from doubling count.
        if (count > (_size - _pos) / 2)
            throw CodecError("message truncated at offset " + std::to_string(_pos));
        EncodableMap map;
        map.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            // Two separate statements fix the reading order; as arguments of one call, key and
            // item could be read in either order.
            EncodableValue key = readValueAt(depth + 1);
            EncodableValue item = readValueAt(depth + 1);
            map.emplace_back(std::move(key), std::move(item));
        }
        return map;
    }
    default:
        throw CodecError("unknown type byte " + std::to_string(type) + " at offset " + std::to_string(typeOffset));
    }
}

namespace standard_message_codec {

ByteBuffer encode(const EncodableValue &value)
{
    ByteBuffer out;
    MessageWriter(out).writeValue(value);
    return out;
}

EncodableValue decode(const ByteBuffer &message)
{
    MessageReader reader(message);
    EncodableValue value = reader.readValue();
    reader.expectEnd();
    return value;
}

} // namespace standard_message_codec

} // namespace engine
