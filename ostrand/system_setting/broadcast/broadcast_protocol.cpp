/*
 * Turns search answers into device records and settings into hexadecimal packets, then checks the
 * replies to those packets. A serial number goes through snHex once; the result feeds both
 * packetHead, which starts each packet, and sendCodeTag, which gives the reply to expect.
 * buildPacket adds the packet number, the command and the checksum to the head. Nothing is stored
 * between calls, so the caller must pass the same serial text and packet number to buildPacket and
 * replyMatches.
 */
#include "system_setting/broadcast/broadcast_protocol.h"

#include "core/tool/command/custom_instruction.h"

#include <QStringList>

namespace broadcast_protocol {

namespace {

// Reads a required member; a missing one and one of another type raise the same error, which names
// the member.
QString textMember(const Json &entry, const char *name)
{
    const auto it = entry.find(name);
    if (it == entry.end() || !it->is_string())
        throw DeviceFormatError(std::string("broadcast device without a text ") + name);
    return QString::fromStdString(it->get<std::string>());
}

bool isBlank(QChar c)
{
    return c.isSpace();
}

} // namespace

Device Device::fromMap(const Json &entry)
{
    if (!entry.is_object())
        throw DeviceFormatError("broadcast device entry is not an object");
    Device d;
    d.sn = textMember(entry, "SN");
    d.ip = textMember(entry, "IP");
    d.mask = textMember(entry, "mask");
    d.gateway = textMember(entry, "gateway");
    const auto port = entry.find("port");
    // A text port is taken without quotes, and another value through its JSON form: the number
    // 9100 becomes "9100". A missing port stays empty.
    if (port != entry.end())
        d.port = port->is_string() ? QString::fromStdString(port->get<std::string>()) : QString::fromStdString(port->dump());
    const auto dhcp = entry.find("dhcp");
    // The type is tested before the read because get raises on a value that is not text. A missing
    // or differently spelled value counts as off.
    d.dhcp = dhcp != entry.end() && dhcp->is_string() && dhcp->get<std::string>() == "DHCP";
    const auto type = entry.find("type");
    d.netType = type != entry.end() && type->is_string() && type->get<std::string>() == "WIFI" ? 2 : 1;
    return d;
}

Json Device::toMap() const
{
    return Json{{"ip", ip.toStdString()}, {"sn", sn.toStdString()}};
}

QString Device::toJson() const
{
    return QString::fromStdString(toMap().dump());
}

QString getKeyByNetOrWifi(int netType, int item, const QString &value)
{
    // An empty value yields no command at all, so callers have to skip the step and not send the
    // result.
    if (value.isEmpty())
        return QString();
    const bool wired = netType == 1;
    switch (item) {
    case dhcpItem:
        return custom_instruction::setKey(wired ? 100 : 130, 1, custom_instruction::KeyInt8, 0, 1, value);
    case addressItem:
        return custom_instruction::setKey(wired ? 101 : 129, 4, custom_instruction::KeyDotted, 0, 1, value);
    case maskItem:
        return custom_instruction::setKey(wired ? 102 : 134, 4, custom_instruction::KeyDotted, 0, 1, value);
    case gatewayItem:
        return custom_instruction::setKey(wired ? 103 : 133, 4, custom_instruction::KeyDotted, 0, 1, value);
    default:
        return QString();
    }
}

QString calculateCode(const QString &fields)
{
    // Example: "ff 05" sums to 260, modulo 256 is 4, shifted right is 2, giving "02". The result
    // never exceeds 127, so it fits two digits.
    unsigned sum = 0;
    for (const QString &part : fields.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        sum += part.toUInt(nullptr, 16);
    return getPackNoHex(int((sum % 256) >> 1));
}

QString getPackNoHex(int packNo)
{
    return QString::number(packNo, 16).rightJustified(2, QLatin1Char('0'));
}

QString snHex(const QString &sn)
{
    QStringList parts;
    // The cast keeps bytes above 0x7F positive where char is signed; without it they would be
    // formatted as negative numbers.
    for (const char byte : sn.toUtf8())
        parts.append(getPackNoHex(static_cast<unsigned char>(byte)));
    return parts.join(QLatin1Char(' '));
}

// For the serial number "A1" the hexadecimal text is "41 31" and the head "63 66 67 22 41 31 22".
QString packetHead(const QString &snHexText)
{
    return QStringLiteral("63 66 67 22 ") + snHexText + QStringLiteral(" 22");
}

QString buildPacket(const QString &head, int packNo, const QString &command)
{
    // The checksum covers exactly this text, so each field must be in place before it is
    // calculated.
    const QString fields = head + QLatin1Char(' ') + getPackNoHex(packNo) + QLatin1Char(' ') + command.simplified();
    return fields + QLatin1Char(' ') + calculateCode(fields);
}

QList<int> sendCodeTag(const QString &snHexText, int packNo)
{
    // For "41 31" and packet number 9 the tag is 9, 65, 49.
    QList<int> tag{packNo};
    for (const QString &part : snHexText.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        tag.append(int(part.toUInt(nullptr, 16)));
    return tag;
}

bool replyMatches(const Json &reply, const QString &snHexText, int packNo)
{
    if (!reply.is_object() || !reply.contains("code") || reply["code"] != 0)
        return false;
    const auto data = reply.find("data");
    if (data == reply.end() || !data->is_string())
        return false;
    const QString text = QString::fromStdString(data->get<std::string>());
    QList<int> codes;
    for (const QChar c : text) {
        if (c.unicode() > 0x7F)
            return false;
        codes.append(c.unicode());
    }
    // The tag itself may start with a packet number that reads as white space (9 to 13), so
    // only the white space around the tag is dropped, never a part of it.
    const QList<int> tag = sendCodeTag(snHexText, packNo);
    // Tries each position at which the whole tag still fits. With the tag 9, 65, 49 and the data
    // 10, 9, 65, 49, 13, 10 it matches at position 1, and the 10, 13 and 10 left over are white
    // space, so the reply is accepted.
    for (qsizetype start = 0; start + tag.size() <= codes.size(); ++start) {
        if (codes.mid(start, tag.size()) != tag)
            continue;
        // Other text beside the tag rejects this position, so a longer serial number that merely
        // contains the expected one is no match.
        bool blankAround = true;
        for (qsizetype i = 0; i < codes.size() && blankAround; ++i)
            if (i < start || i >= start + tag.size())
                blankAround = isBlank(QChar(codes.at(i)));
        if (blankAround)
            return true;
    }
    return false;
}

} // namespace broadcast_protocol
