/*
 * Turns the hexadecimal text of a device reply into shown text, and converts the numbers of two
 * special keys between decimal and hexadecimal. Text replies are decoded by hexToString and then
 * filtered for control characters. Integer replies have their bytes reversed and joined, are read
 * as an unsigned number, get their sign from countDataSum and end in the scaler. Malformed
 * integers throw ReplyError, while a bad piece in a dotted address reads as 0. No state is kept,
 * so calls may come in any order.
 */
#include "core/tool/command/read_data.h"

#include "core/tool/command/hex_transfer.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace read_data {
namespace {

bool isControl(QChar c) { return c.unicode() <= 0x19 || c.unicode() == 0x7F; }

bool isHexDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    return true;
}

qint64 parseSigned(const QString &text, int base)
{
    QString digits = text;
    bool negative = false;
    if (digits.startsWith(u'-') || digits.startsWith(u'+')) {
        negative = digits.startsWith(u'-');
        // The sign is taken off once, so a second one, as in "--5", meets the digit check and is
        // refused.
        digits.remove(0, 1);
    }
    bool ok = base == 16 ? isHexDigits(digits) : !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) {
        return c >= u'0' && c <= u'9';
    });
    // The conversion reports overflow through the same ok. The magnitude therefore fits a positive
    // qint64 and negating it below cannot overflow; the lowest 64-bit value is refused.
    const qint64 value = ok ? digits.toLongLong(&ok, base) : 0;
    if (!ok)
        throw ReplyError("\"" + text.toStdString() + "\" is not a number in base " + std::to_string(base));
    return negative ? -value : value;
}

QString joinedDecimal(QByteArray bytes, bool reversed)
{
    if (reversed)
        std::reverse(bytes.begin(), bytes.end());
    QStringList parts;
    for (char byte : bytes)
        parts << QString::number(static_cast<unsigned char>(byte));
    return parts.join(u'.');
}

qint64 scaled(qint64 v, std::optional<int> scalerType, std::optional<qint64> scalerParam)
{
    // Both must be present even for type 0, which then ignores the parameter.
    if (!scalerType || !scalerParam)
        throw ReplyError("an integer key needs its scaler type and parameter");
    const qint64 c = *scalerParam;
    qint64 result = 0;
    bool overflow = false;
    switch (*scalerType) {
    case 0: return v;
    // The builtins return true when the exact result does not fit, which avoids the undefined
    // behaviour of a plain signed overflow.
    case 1: overflow = __builtin_add_overflow(v, c, &result); break;
    case 2: overflow = __builtin_sub_overflow(v, c, &result); break;
    case 3:
        if (c == 0)
            throw ReplyError("the scaler divides by 0");
        // The lowest 64-bit value divided by -1 is one more than the highest, so the division must
        // be skipped, not checked afterwards.
        overflow = c == -1 && v == std::numeric_limits<qint64>::min();
        result = overflow ? 0 : v / c; // integer division truncates toward zero
        break;
    case 4: overflow = __builtin_mul_overflow(v, c, &result); break;
    default: throw ReplyError("scaler type " + std::to_string(*scalerType) + " is not one of 0 to 4");
    }
    // A scaler parameter from the configuration must not take the shown value out of range.
    if (overflow)
        throw ReplyError("the scaled value is out of range");
    return result;
}

} // namespace

QString removeControlCharacters(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : text)
        if (!isControl(c))
            result += c;
    return result;
}

QString readValData(const QString &hex)
{
    if (hex.isEmpty() || hex == QStringLiteral("00"))
        return {};
    QString text = removeControlCharacters(hex_transfer::hexToString(hex));
    // Tested after the filter, so an underscore behind a control character still counts as
    // leading. Only one goes: "__AB" gives "_AB".
    if (text.startsWith(u'_'))
        text.remove(0, 1);
    return text;
}

qint64 countDataSum(int keyType, qint64 v)
{
    // Expects the unsigned number read from the bytes: for type 101, c8 arrives as 200 and becomes
    // -56.
    switch (keyType) {
    case 101: return v >= 128 ? v - 256 : v;
    case 102:
    case 104:
    case 106: return v;
    case 103: return v >= 0x8000 ? v - 0x10000 : v;
    case 105: return v >= 0x80000000LL ? v - 0x100000000LL : v;
    default: return v > 0x7FFF ? v - 0x10000 : v;
    }
}

QString readKeyData(int keyType, const QString &hex, std::optional<int> scalerType, std::optional<qint64> scalerParam)
{
    if (hex.isEmpty())
        return {};
    switch (keyType) {
    case 1: return removeControlCharacters(hex_transfer::hexToString(hex));
    case 2: return joinedDecimal(hex_transfer::hexToUin8List(hex), true);
    case 3:
    // The pieces are passed on as received, with their letter case and without a digit check.
    case 4: return hex.split(u' ').join(u':');
    case 108: return joinedDecimal(hex_transfer::hexToUin8List(hex), false);
    default: break;
    }
    // The least significant byte comes first, so "d2 04" joins to "04d2", which is 1234. Each
    // piece needs both its digits: "5 01" would join to "015" and lose a place.
    QStringList pieces = hex.split(u' ');
    std::reverse(pieces.begin(), pieces.end());
    const QString digits = pieces.join(QString());
    if (!isHexDigits(digits))
        throw ReplyError("the reply \"" + hex.toStdString() + "\" is not hexadecimal bytes");
    // Up to eight bytes fit; longer numbers are not integer keys.
    if (digits.size() > 16)
        throw ReplyError("the reply \"" + hex.toStdString() + "\" is too long for an integer key");
    // The checks above leave 1 to 16 hexadecimal digits, so this conversion cannot fail and needs
    // no ok flag.
    const quint64 raw = digits.toULongLong(nullptr, 16);
    // Eight bytes with the top bit set would turn negative in the cast below, before countDataSum
    // could apply the key's own sign rule.
    if (raw > static_cast<quint64>(std::numeric_limits<qint64>::max()))
        throw ReplyError("the reply \"" + hex.toStdString() + "\" is too large for an integer key");
    const qint64 v = countDataSum(keyType, static_cast<qint64>(raw));
    return QString::number(scaled(v, scalerType, scalerParam));
}

QString showKeyDecimalToHex(int keyId, const QString &text)
{
    if (keyId != 700 && keyId != 701)
        return text;
    // Four digits are a minimum: 70000 gives "11170".
    return QString::number(parseSigned(text, 10), 16).rightJustified(4, u'0');
}

QString setKeyHexToDecimal(int keyId, const QString &text)
{
    if (keyId != 700 && keyId != 701)
        return text;
    // Either letter case is read, but a "0x" prefix fails the digit check and throws.
    return QString::number(parseSigned(text, 16));
}

} // namespace read_data
