/*
 * Builds printer commands and returns them as hexadecimal text. Each one starts with kPrefix and a
 * verb and goes through verbCommand, which adds the line end. The text verbs carry quoted
 * arguments before that line end, while getKey and setKey append the id, length and value as
 * hexadecimal after it. Input that does not fit raises CommandError, so a caller gets a whole
 * command or none.
 */
#include "core/tool/command/custom_instruction.h"

#include "core/tool/command/hex_transfer.h"
#include "core/tool/log_utils.h"

#include <QStringList>

#include <algorithm>
#include <limits>
#include <string>

namespace custom_instruction {
namespace {

const QByteArray kPrefix = QByteArrayLiteral("\x1b\x1c& V1 ");
const QByteArray kEnd = QByteArrayLiteral("\r\n");

// A quoted argument: its UTF-8 bytes between double quotes. A double quote would end the text
// early and a control character (CR LF ends the command, ESC FS starts one) would change the
// command's framing, so both are refused.
QByteArray quoted(const QString &text, const char *what)
{
    // The test runs on characters before encoding. That is enough, because the UTF-8 bytes of a
    // character outside ASCII are all 0x80 or higher and cannot form a quote or control byte.
    for (QChar c : text) {
        if (c == u'"')
            throw CommandError(std::string("the ") + what + " holds a double quote, which would end the quoted text");
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            throw CommandError(std::string("the ") + what + " holds a control character (such as a line end), which "
                                                               "would change the command");
    }
    return '"' + text.toUtf8() + '"';
}

QString verbCommand(const QByteArray &verbAndArguments)
{
    return dataProcess(kPrefix + verbAndArguments + kEnd);
}

QString keyId(int id)
{
    if (id < 0 || id > 0xFFFF)
        throw CommandError("key id " + std::to_string(id) + " does not fit in two bytes");
    // The low byte goes first: 300 is 0x012C, so 2C comes before 01.
    return hex_transfer::decimalToLittleEndianHex(id, 2);
}

QString lengthByte(int length)
{
    if (length < 0 || length > 0xFF)
        throw CommandError("key length " + std::to_string(length) + " does not fit in one byte");
    return hex_transfer::intToHex(length);
}

bool isUnsignedDecimal(const QString &text)
{
    // Three characters at most keep the later toInt from overflowing; 999 passes here and is
    // refused by the 255 test. Signs and blanks, which toInt would accept, fail the digit test.
    if (text.isEmpty() || text.size() > 3)
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// a.b.c.d with four decimal parts of 0..255, as a list of parts in the given order.
QStringList ipParts(const QString &value)
{
    // Empty parts are kept by split, so "1.2.3." has four parts and is refused for its empty last
    // one.
    const QStringList parts = value.split(u'.');
    if (parts.size() != 4)
        throw CommandError("the address must have four parts a.b.c.d");
    for (const QString &part : parts)
        if (!isUnsignedDecimal(part) || part.toInt() > 255)
            throw CommandError("every part of the address must be a number from 0 to 255");
    return parts;
}

QString macBytes(const QString &value)
{
    const QStringList groups = value.split(u':');
    // Each group needs both digits, so "0" for "00" is refused. All the tests feed one flag, and
    // so a single error covers them.
    bool ok = groups.size() == 6;
    for (const QString &group : groups) {
        ok = ok && group.size() == 2;
        for (QChar c : group)
            ok = ok && ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'));
    }
    if (!ok)
        throw CommandError("the MAC address must be six groups of two hexadecimal digits joined by \":\"");
    return hex_transfer::formatterMacValue(value);
}

struct IntRange {
    int bytes;
    qint64 min;
    qint64 max;
};

IntRange intRange(int keyType)
{
    switch (keyType) {
    case KeyInt8: return {1, -128, 127};
    case KeyUInt8: return {1, 0, 0xFF};
    case KeyInt16: return {2, -32768, 32767};
    case KeyUInt16: return {2, 0, 0xFFFF};
    case KeyInt32: return {4, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
    // Serves KeyUInt32; integerBytes is called for the six integer types only.
    default: return {4, 0, std::numeric_limits<quint32>::max()};
    }
}

// Turns the typed number into the stored one with the scaler, then checks it against the key's
// range and encodes it in the key's width.
QString integerBytes(int keyType, int scalerType, qint64 scalerParam, const QString &value)
{
    bool ok = !value.isEmpty();
    // Tested by hand because toLongLong also accepts blanks around the number. A sign may only
    // come first and needs something after it: "-5" and "+5" pass, "-" and "5-" do not.
    for (int i = 0; ok && i < value.size(); ++i)
        ok = (value[i] >= u'0' && value[i] <= u'9') || (i == 0 && value.size() > 1 && (value[i] == u'-' || value[i] == u'+'));
    const IntRange range = intRange(keyType);
    const std::string rangeText = std::to_string(range.min) + ".." + std::to_string(range.max);
    if (!ok)
        throw CommandError("the value is not a whole decimal number");
    const qint64 shown = value.toLongLong(&ok, 10);
    if (!ok)
        throw CommandError("the value does not fit key type " + std::to_string(keyType) + " (" + rangeText + ")");

    // 128 bits hold any sum, difference or product of two 64-bit values, so the range test sees
    // the true result and not a wrapped one.
    __int128 stored = 0;
    const __int128 d = shown;
    const __int128 c = scalerParam;
    switch (scalerType) {
    case 0: stored = d; break;
    case 1: stored = d - c; break;
    case 2: stored = d + c; break;
    case 3: stored = d * c; break;
    case 4:
        if (scalerParam == 0)
            throw CommandError("the scaler divides by 0");
        // The fraction is dropped toward zero: 7 / 2 stores 3 and -7 / 2 stores -3.
        stored = d / c;
        break;
    default: throw CommandError("scaler type " + std::to_string(scalerType) + " is not one of 0 to 4");
    }
    // The range applies to the stored value, not the typed one. For KeyUInt8 with scaler type 3
    // and parameter 10, 25 is stored as 250 and passes, while 26 gives 260 and is refused.
    if (stored < range.min || stored > range.max)
        throw CommandError("the scaled value does not fit key type " + std::to_string(keyType) + " (" + rangeText + ")");
    return hex_transfer::decimalToLittleEndianHex(static_cast<qint64>(stored), range.bytes);
}

} // namespace

QString dataProcess(const QByteArray &command) { return hex_transfer::bytesToCommandHex(command); }

QString doCommand(const QString &name) { return verbCommand("do " + quoted(name, "name")); }

QString doSpecialCommand(const QString &a, const QString &b, const QString &c)
{
    return verbCommand("do " + quoted(a, "first text") + ' ' + quoted(b, "second text") + ' ' + quoted(c, "third text"));
}

QString getVal(const QString &name)
{
    const QString command = verbCommand("getval " + quoted(name, "name"));
    LogUtils::d(QStringLiteral("generate val command->") + command);
    return command;
}

QString setVal(const QString &name, const QString &value)
{
    return verbCommand("setval " + quoted(name, "name") + ' ' + quoted(value, "value"));
}

// Types of fixed width ignore the given length. A text read with length 0 asks for 32 bytes, while
// a text write keeps the 0; unlisted types pass the given length through.
int keyLength(int keyType, int givenLength, bool forRead)
{
    switch (keyType) {
    case KeyText: return forRead && givenLength == 0 ? 32 : givenLength;
    case KeyIpReversed: return 4;
    case KeyMac:
    case KeyMacAlt: return 6;
    case KeyInt8:
    case KeyUInt8: return 1;
    case KeyInt16:
    case KeyUInt16: return 2;
    case KeyInt32:
    case KeyUInt32:
    case KeyDotted: return 4;
    default: return givenLength;
    }
}

QString getKey(int id, int keyType, int length)
{
    // The appended parts are hexadecimal text already and must not go through dataProcess again.
    // For id 300 and KeyUInt16 they end in the id's two bytes and the length 02.
    const QString command = verbCommand("getkey") + QString::fromLatin1(byteParaLevel) + u' ' + keyId(id) + u' '
                            + lengthByte(keyLength(keyType, length, true));
    LogUtils::d(QStringLiteral("generate key command->") + command);
    return command;
}

QString setKey(int id, int length, int keyType, int scalerType, qint64 scalerParam, const QString &value)
{
    QString bytes;
    switch (keyType) {
    case KeyText: {
        // The limit counts UTF-8 bytes, not characters: "é" takes two.
        const qsizetype size = value.toUtf8().size();
        if (size > length)
            throw CommandError("the text is " + std::to_string(size) + " bytes long, the key holds " + std::to_string(length));
        bytes = hex_transfer::strToHexString(value, length);
        break;
    }
    // The parts are converted in the order typed, unlike KeyDotted below.
    case KeyIpReversed: bytes = hex_transfer::decimalValueToHex(ipParts(value).join(u'.')); break;
    case KeyMac:
    case KeyMacAlt: bytes = macBytes(value); break;
    case KeyDotted: {
        QStringList parts = ipParts(value);
        std::reverse(parts.begin(), parts.end());
        bytes = hex_transfer::decimalValueToHex(parts.join(u'.'));
        break;
    }
    case KeyInt8:
    case KeyUInt8:
    case KeyInt16:
    case KeyUInt16:
    case KeyInt32:
    case KeyUInt32: bytes = integerBytes(keyType, scalerType, scalerParam, value); break;
    // Writing refuses an unlisted type, though getKey accepts one with its given length.
    default: throw CommandError("key type " + std::to_string(keyType) + " cannot be written");
    }
    // For a text the length byte is the key's length, not that of the text: "abc" in a key of 10
    // sends 0A.
    return verbCommand("setkey") + QString::fromLatin1(byteParaLevel) + u' ' + keyId(id) + u' '
           + lengthByte(keyLength(keyType, length, false)) + u' ' + bytes;
}

} // namespace custom_instruction
