/*
 * Converts numbers, text and bytes to and from blank-separated hexadecimal pieces, keeping no
 * state between calls. The writers collect pieces in a list and join them, so no blank trails;
 * bytesToCommandHex differs and ends each byte with one. The readers split at each blank and pass
 * the pieces through pieceValue, which turns a bad piece into 0 instead of failing. On the writing
 * side, decimalValueToHex checks its parts and throws.
 */
#include "core/tool/command/hex_transfer.h"

#include <QStringList>

#include <stdexcept>

namespace hex_transfer {
namespace {

// A piece read as hexadecimal, or 0 when it is not one (empty, stray characters, too long).
qint64 pieceValue(const QString &piece)
{
    bool ok = false;
    const qint64 value = piece.toLongLong(&ok, 16);
    if (!ok)
        return 0;
    // toLongLong accepts a sign and a "0x" prefix; a reply piece is digits only.
    for (QChar c : piece)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return 0;
    return value;
}

bool isDecimalInteger(const QString &text)
{
    int start = 0;
    if (text.startsWith(u'-') || text.startsWith(u'+'))
        start = 1;
    // Catches the empty text (0 == 0) and a lone sign (1 == 1), which the loop below would let
    // through.
    if (text.size() == start)
        return false;
    for (int i = start; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    return true;
}

} // namespace

QString decimalToLittleEndianHex(qint64 value, int n)
{
    QStringList bytes;
    const auto bits = static_cast<quint64>(value);
    for (int i = 0; i < n; ++i) {
        // Shifting by 64 bits or more is undefined, so from the ninth byte on the sign is extended
        // by hand. With n = 2, -2 gives "fe ff".
        const unsigned byte = i < 8 ? static_cast<unsigned>((bits >> (8 * i)) & 0xFF) : (value < 0 ? 0xFF : 0);
        bytes << QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0'));
    }
    return bytes.join(u' ');
}

QString intToHex(qint64 value)
{
    // Two digits are a minimum, not a byte limit: 10 gives "0A", but 300 gives "12C".
    return QString::number(value, 16).toUpper().rightJustified(2, u'0');
}

QString formatterMacValue(const QString &text)
{
    QString result = text;
    result.replace(u':', u' ');
    return result;
}

QString decimalValueToHex(const QString &text)
{
    const QStringList parts = text.split(u'.');
    QStringList hex;
    for (auto it = parts.crbegin(); it != parts.crend(); ++it) {
        // The digit check refuses surrounding blanks, which toLongLong would ignore; the
        // conversion then reuses ok to report a number beyond 64 bits.
        bool ok = isDecimalInteger(*it);
        const qint64 value = ok ? it->toLongLong(&ok, 10) : 0;
        if (!ok)
            throw std::invalid_argument("\"" + it->toStdString() + "\" is not a decimal number");
        hex << intToHex(value);
    }
    return hex.join(u' ');
}

QString strToHexString(const QString &text, std::optional<int> length)
{
    QByteArray bytes = text.toUtf8();
    // The length only pads and never cuts: "AB" gives "41 42 00 00" for 4 and still "41 42" for 1.
    if (length && *length > bytes.size())
        bytes.append(QByteArray(*length - bytes.size(), '\0'));
    QStringList hex;
    hex.reserve(bytes.size());
    for (char byte : bytes)
        hex << QStringLiteral("%1").arg(static_cast<unsigned char>(byte), 2, 16, QLatin1Char('0'));
    return hex.join(u' ');
}

QString bytesToCommandHex(const QByteArray &bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    QString text;
    text.reserve(bytes.size() * 3);
    for (char c : bytes) {
        // Where char is signed, a byte from 80 up is negative and would index before the digit
        // table.
        const auto byte = static_cast<unsigned char>(c);
        text += QLatin1Char(digits[byte >> 4]);
        text += QLatin1Char(digits[byte & 0x0F]);
        text += u' ';
    }
    return text;
}

QString hexToString(const QString &hex)
{
    QString text = hex;
    // The size test keeps at least one character in front of the dropped zero byte. Only one goes:
    // "41 42 00 00" leaves "41 42 00" to be decoded.
    if (text.size() >= 4 && text.endsWith(QStringLiteral(" 00")))
        text.chop(3);
    return QString::fromUtf8(hexToUin8List(text));
}

QByteArray hexToUin8List(const QString &hex)
{
    QByteArray bytes;
    // An empty text still splits into one empty piece and gives one zero byte; a trailing blank
    // adds one in the same way.
    for (const QString &piece : hex.split(u' '))
        bytes.append(static_cast<char>(pieceValue(piece) & 0xFF));
    return bytes;
}

std::vector<qint64> stringToHexList(const QString &hex)
{
    std::vector<qint64> values;
    for (const QString &piece : hex.split(u' '))
        values.push_back(pieceValue(piece));
    return values;
}

std::vector<qint64> stringRemoveEndList(const std::vector<qint64> &values)
{
    auto end = values.end();
    // The begin test must come first, or an all-zero list would be read before its start. Inner
    // zeros stay: 5, 0, 7, 0 gives 5, 0, 7.
    while (end != values.begin() && *(end - 1) == 0)
        --end;
    return {values.begin(), end};
}

std::vector<qint64> removeTrailingZerosFromHexString(const QString &hex)
{
    return stringRemoveEndList(stringToHexList(hex));
}

} // namespace hex_transfer
