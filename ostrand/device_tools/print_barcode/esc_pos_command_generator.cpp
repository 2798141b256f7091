/*
 * Builds a print job by appending to one byte buffer, so the order of calls is the order the
 * printer receives.
 */
#include "device_tools/print_barcode/esc_pos_command_generator.h"

#include <stdexcept>

void EscPosCommandGenerator::appendValue(std::initializer_list<int> values)
{
    // The second modulo step handles negatives, whose C++ remainder is negative: -1 gives 255, and
    // 300 gives 44.
    for (const int v : values)
        _bytes.append(char(((v % 256) + 256) % 256));
}

void EscPosCommandGenerator::appendBytes(const QByteArray &bytes)
{
    _bytes.append(bytes);
}

void EscPosCommandGenerator::appendText(const Encoder &encoder, const QString &text)
{
    // The encoder runs before anything is appended, so if it throws, this call leaves the buffer
    // unchanged.
    _bytes.append(encoder(text));
    appendValue({0x0d, 0x0a});
}

void EscPosCommandGenerator::setLeftMargin(int dots)
{
    // Low byte first: 360 dots become 0x68 0x01. Bits above the sixteenth are dropped.
    appendValue({0x1d, 0x4c, dots & 0xff, (dots >> 8) & 0xff});
}

void EscPosCommandGenerator::feedLines(int n)
{
    for (int i = 0; i < n; ++i)
        appendValue({0x00, 0x0a});
}

QByteArray EscPosCommandGenerator::ascii(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() > 0x7f)
            throw std::invalid_argument("a character outside ASCII in barcode data");
        out.append(char(c.unicode()));
    }
    return out;
}

QByteArray EscPosCommandGenerator::utf8(const QString &text)
{
    // Checked first because toUtf8() would substitute a replacement character instead of failing.
    if (!QStringView(text).isValidUtf16())
        throw std::invalid_argument("a broken UTF-16 surrogate in barcode data");
    return text.toUtf8();
}
