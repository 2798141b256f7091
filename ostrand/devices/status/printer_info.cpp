/*
 * Decodes a printer's status reply, hexadecimal bytes separated by spaces, into translated text.
 * The number of parts selects the form, and each examined byte is tested against a table of bit
 * masks that gives at most one condition. The conditions are joined with ", ", and none at all
 * reads as normal. Malformed bytes raise StatusDecodeError, which statusTextOf() catches and
 * analysisPrinterStatusValue() lets through; an empty text from decodeStatusReply() means that the
 * part count fits no form.
 */
#include "devices/status/printer_info.h"

#include "core/request/request_log.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"

#include <initializer_list>
#include <utility>

namespace printer_info {

namespace {

// One byte's conditions in test order: the bit mask and its translation key.
using BitRows = std::initializer_list<std::pair<int, const char *>>;

// The tables of the short form are read active low: a clear bit reports the condition. The row
// order is the priority, because the first applying row wins.
const BitRows status5Byte0 = {{0x02, "uncover"}, {0x08, "labelEnd"}, {0x10, "printing"},
                              {0x20, "highTemp"}, {0x40, "tofError"}, {0x80, "pause"}};
const BitRows status5Byte1 = {{0x01, "labelCalibrate"}, {0x02, "ribbonEnd"}, {0x08, "writeError"},
                              {0x10, "labelSeizing"},   {0x20, "taken"},     {0x40, "carbonOut"},
                              {0x80, "labelWillEnd"}};
const BitRows status5Byte2 = {{0x01, "cuterError"}};

// The tables of the long form are read active high: a set bit reports the condition.
const BitRows status20Byte17 = {{0x01, "labelCalibrate"}, {0x02, "cuterError"}, {0x04, "formError"},
                                {0x08, "writeError"},     {0x10, "illegalCommand"}, {0x20, "uncover"},
                                {0x40, "carbonOut"}};
const BitRows status20Byte18 = {{0x01, "highTemp"}, {0x02, "standby"},      {0x04, "printing"},
                                {0x08, "tofError"}, {0x10, "labelEnd"},     {0x20, "ribbonEnd"},
                                {0x40, "labelSeizing"}, {0x80, "labelJump"}};

// Throws instead of assuming 0, because 0 has a meaning in both forms: every condition in the
// active-low one, none in the active-high one.
int hexByte(const QStringList &parts, int index)
{
    if (index >= parts.size())
        throw StatusDecodeError("status reply has " + std::to_string(parts.size()) + " parts, byte "
                                + std::to_string(index) + " is missing");
    bool ok = false;
    const int value = parts[index].toInt(&ok, 16);
    if (!ok || value < 0)
        throw StatusDecodeError("status byte " + std::to_string(index) + " is not a hexadecimal number: "
                                + parts[index].toStdString());
    return value;
}

// The text of the first row whose bit is set (activeHigh) or clear (active low); "" for none.
QString firstApplying(int value, const BitRows &rows, bool activeHigh)
{
    // With status5Byte0 active low, 0xED has the bits 0x02 and 0x10 clear, yet only "uncover" is
    // reported since it stands first. 0xFF reports nothing.
    for (const auto &[mask, key] : rows) {
        const bool set = (value & mask) != 0;
        if (set == activeHigh)
            return translate(QString::fromLatin1(key));
    }
    return {};
}

// The applying texts joined by ", ": each without the separator its translation ends with.
QString joined(std::initializer_list<QString> texts)
{
    QStringList parts;
    for (QString text : texts) {
        // Strips repeatedly, so a translation ending in a comma and a space loses both. Without
        // this the joined text would carry doubled separators.
        while (!text.isEmpty() && (text.endsWith(u',') || text.endsWith(u'，') || text.endsWith(u' ')))
            text.chop(1);
        if (!text.isEmpty())
            parts.append(text);
    }
    return parts.join(QStringLiteral(", "));
}

QString finish(const QString &text)
{
    LogUtils::d(QStringLiteral("printerStatus:") + text);
    // An empty text becomes "normal" here, which lets callers take an empty decode result as an
    // unknown form.
    return text.isEmpty() ? translate(QStringLiteral("normal")) : text;
}

} // namespace

QString setPrinterErrorStatus5(const QStringList &parts)
{
    const int b0 = hexByte(parts, 0);
    const int b1 = hexByte(parts, 1);
    const int b2 = hexByte(parts, 2);
    // "FD FF FE 00 00" gives the texts of "uncover" (bit 0x02 of the first byte clear) and
    // "cuterError" (bit 0x01 of the third clear). The last two parts are not examined.
    return finish(joined({firstApplying(b0, status5Byte0, false), firstApplying(b1, status5Byte1, false),
                          firstApplying(b2, status5Byte2, false)}));
}

QString setPrinterErrorStatus20(const QStringList &parts)
{
    const int b17 = hexByte(parts, 17);
    const int b18 = hexByte(parts, 18);
    // Parts count from 0. 20 in part 17 and 04 in part 18 give the texts of "uncover" and
    // "printing".
    return finish(joined({firstApplying(b17, status20Byte17, true), firstApplying(b18, status20Byte18, true)}));
}

QString decodeStatusReply(const QString &data)
{
    // Empty parts are kept and counted, so the bytes must be separated by exactly one space.
    const QStringList parts = data.split(u' ');
    switch (parts.size()) {
    case 20:
        return setPrinterErrorStatus20(parts);
    case 5:
        return setPrinterErrorStatus5(parts);
    case 10:
        // Only the first five of the ten parts are decoded; the rest is ignored.
        return setPrinterErrorStatus5(parts.mid(0, 5));
    default:
        return {};
    }
}

QString analysisPrinterStatusValue(const QString &data)
{
    const int count = int(data.split(u' ').size());
    QString result = decodeStatusReply(data);
    if (count == 20)
        request_log::print(QStringLiteral("analysisStatusResult 20:->") + result);
    else if (count == 5 || count == 10)
        request_log::print(QStringLiteral("analysisStatusResult 5:->") + result);
    // Compares translated texts, so both sides must come from the same language. A printer without
    // any condition is reported as connected.
    if (result == translate(QStringLiteral("normal")))
        result = translate(QStringLiteral("connected"));
    return result;
}

QString statusTextOf(const QString &data)
{
    QString decoded;
    QString why;
    // Both kinds of failure, a bad byte and an unfitting part count, end in one log line and the
    // same unknown text.
    try {
        decoded = decodeStatusReply(data);
        if (decoded.isEmpty())
            why = QStringLiteral("%1 parts fit no status form").arg(data.split(u' ').size());
    } catch (const StatusDecodeError &e) {
        why = QString::fromUtf8(e.what());
    }
    if (!decoded.isEmpty())
        return decoded;
    // The reply is cut to 120 characters to keep the log line short.
    LogUtils::d(QStringLiteral("status reply cannot be decoded (") + why + QStringLiteral("): ") + data.left(120));
    return translate(QStringLiteral("unknownStatus"));
}

QString firstStatus(const QString &decoded)
{
    // Relies on the ", " that joined() puts between conditions: "A, B" gives "A", and a single
    // condition comes back whole.
    const qsizetype comma = decoded.indexOf(u',');
    return comma < 0 ? decoded : decoded.left(comma);
}

} // namespace printer_info
