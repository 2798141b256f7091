/*
 * Builds the UTF-8 texts of encoding failures from UTF-16 input. A failing index is first widened
 * to the whole character, then quoted and placed in the message. Surrogates are paired both in the
 * conversion and in the widening, so a valid pair is not split. The functions return exceptions
 * and leave the throwing to the caller.
 */
#include "message_text.h"

namespace tolvex::message_text {

namespace {

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Each continuation byte carries six bits, the lead byte the rest: U+00E9 becomes C3 A9.
void appendCodePoint(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::string utf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            // Each half supplies ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            appendCodePoint(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
            // Skips the low half, which would otherwise be emitted again as U+FFFD.
            ++i;
        } else if (isHighSurrogate(c) || isLowSurrogate(c)) {
            appendCodePoint(out, 0xFFFD);
        } else {
            appendCodePoint(out, c);
        }
    }
    return out;
}

std::string quoted(std::u16string_view text) {
    std::string out(1, '"');
    out += utf8(text);
    out += '"';
    return out;
}

// `index` must be below data.size(); it may point at either half of a pair.
std::u16string_view characterAt(std::u16string_view data, std::size_t index) {
    if (isHighSurrogate(data[index]) && index + 1 < data.size() && isLowSurrogate(data[index + 1]))
        return data.substr(index, 2);
    if (isLowSurrogate(data[index]) && index > 0 && isHighSurrogate(data[index - 1]))
        return data.substr(index - 1, 2);
    return data.substr(index, 1);
}

BarcodeException unableToEncode(std::u16string_view what, const std::string& name) {
    return BarcodeException("Unable to encode " + quoted(what) + " to " + name + " Barcode");
}

BarcodeException unableToEncodeCharacter(std::u16string_view data, std::size_t index,
                                         const std::string& name) {
    return unableToEncode(characterAt(data, index), name);
}

} // namespace tolvex::message_text
