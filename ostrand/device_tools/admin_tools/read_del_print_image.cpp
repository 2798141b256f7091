/*
 * Builds the commands that list, delete and print images stored in a printer, and reads the
 * replies. The text builders and reply parsers do not talk to the printer; the coroutines around
 * them do. A listing goes from the language choice through receiveImageList to the parser of that
 * language. A delete or print goes from a text builder to sendText, which encodes the text as hex
 * and writes it; a builder that returns no text means nothing is sent. The ESC/POS builders stand
 * apart: they return hex text directly.
 */
#include "device_tools/admin_tools/read_del_print_image.h"

#include "device_tools/print_text/print_text_test.h"

#include "core/tool/command/hex_transfer.h"
#include "core/tool/log_utils.h"

namespace read_del_print_image {

namespace {

const QString crlf = QStringLiteral("\r\n");

// Adds the quotes without escaping anything, so a name has to pass isSafeName first; a quote
// inside it would end the argument early.
QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The first blank-separated word of a line that passes the test, trimmed.
QString firstWord(const QString &line, bool (*test)(const QString &))
{
    // Splitting on single blanks yields empty words where blanks repeat. They fail both tests used
    // here, so "  A.GRF  12" still gives "A.GRF".
    for (const QString &word : line.split(QLatin1Char(' '))) {
        if (test(word))
            return word.trimmed();
    }
    return QString();
}

// The CPCL listing also accepts PCX, which checkImageNameIsValid does not know.
bool namesImageOrPcx(const QString &word)
{
    return checkImageNameIsValid(word) || word.toUpper().contains(QLatin1String("PCX"));
}

QStringList linesOf(QString text)
{
    // CR LF is folded to LF first, so that lines do not keep a stray CR at their end. The text is
    // taken by value because replace changes it in place.
    return text.replace(crlf, QStringLiteral("\n")).split(QLatin1Char('\n'));
}

QString dataOf(const promise::Reply &reply)
{
    // No reply, no data and data of another type all end as the same empty text, so callers need a
    // single check.
    if (reply && reply->contains("data") && (*reply)["data"].is_string())
        return QString::fromStdString((*reply)["data"].get<std::string>());
    return QString();
}

// The name without its last four characters (the extension of an EPL file); none when shorter.
std::optional<QString> eplBase(const QString &name)
{
    if (name.size() < 4)
        return std::nullopt;
    // The cut counts characters and does not look for a dot: "LOGO.PCX" gives "LOGO".
    return name.left(name.size() - 4);
}

std::optional<QString> unsafe(const QString &name)
{
    // Only the length is logged, which keeps control characters out of the log. The empty result
    // lets a builder log and refuse in one return statement.
    LogUtils::d(QStringLiteral("stored image name of %1 characters not sent: it holds a quote or a control character")
                    .arg(name.size()));
    return std::nullopt;
}

QCoro::Task<void> sendText(QString printerId, QString text)
{
    QString data;
    try {
        const QString encoding = print_text_test::currentCharCodeType() == QLatin1String("gbk") ? QStringLiteral("gbk")
                                                                                                : QStringLiteral("utf-8");
        // The whole text is converted before anything is written, so a name that the chosen
        // encoding cannot hold sends nothing instead of half a command.
        data = promise::strToHexStr(text, encoding);
    } catch (const promise::EncodingError &e) {
        LogUtils::d(QStringLiteral("stored image command not sent: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    co_await promise::getWriteData(printerId, data);
}

} // namespace

// The builders rely on this gate: after it they test three languages and treat what remains as
// CPCL. A language added here needs its own branch in deleteOneText and printText.
bool isGetImageSupportedStanderCommand(const QString &language)
{
    return language == QLatin1String("ZPL") || language == QLatin1String("TSPL") || language == QLatin1String("EPL")
           || language == QLatin1String("CPCL");
}

bool checkImageNameIsValid(const QString &name)
{
    const QString lower = name.toLower();
    // A plain substring search without a dot, so it works on a whole directory line as well as on
    // a single name.
    for (const char *ext : {"grf", "bmp", "png", "jpg", "jpeg", "gif"})
        if (lower.contains(QLatin1String(ext)))
            return true;
    return false;
}

bool isSafeName(const QString &name)
{
    // CR and LF fall under the control characters; either would start a new command line inside
    // the name. Blanks and non-ASCII letters pass.
    for (const QChar c : name)
        if (c == QLatin1Char('"') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

// ---- directory ----

QString zplDirectoryCommand() { return QStringLiteral("^XA\r\n^HWE:*.*\r\n^XZ\r\n"); }
// Sent without a line end, unlike the other three directory commands.
QString tsplDirectoryCommand() { return QStringLiteral("~!F"); }
QString eplDirectoryCommand() { return QStringLiteral("UG\r\n"); }
QString cpclDirectoryCommand() { return QStringLiteral("! U1 DIR\r\n"); }

QStringList zplImageNames(const QString &text)
{
    QStringList names;
    if (text.isEmpty())
        return names;
    for (const QString &line : text.split(crlf)) {
        if (!checkImageNameIsValid(line))
            continue;
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // Drops the drive in front of the name, because the delete and print commands add "E:"
        // themselves. "* E:LOGO.GRF 1234" becomes "LOGO.GRF 1234" and then "LOGO.GRF".
        const QString rest = colon < 0 ? line : line.mid(colon + 1);
        const QString name = firstWord(rest, checkImageNameIsValid);
        // The line may have passed the test through text before its colon; then no word after it
        // fits and the line is skipped.
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

QStringList tsplImageNames(const QString &text)
{
    QStringList names;
    if (text.trimmed().isEmpty())
        return names;
    QString rest = text;
    // The last two characters are taken as the end of the reply and removed before the split:
    // "A.BMP\rB.BMP\r\n" gives "A.BMP" and "B.BMP".
    if (rest.size() >= 2)
        rest.chop(2);
    for (const QString &part : rest.split(QLatin1Char('\r')))
        if (checkImageNameIsValid(part))
            names.append(part);
    return names;
}

QStringList eplImageNames(const QString &text)
{
    QStringList names;
    if (text.trimmed().isEmpty())
        return names;
    // The line is kept whole, not cut into words; eplBase later takes the last four characters off
    // it.
    for (const QString &line : linesOf(text))
        if (!line.trimmed().isEmpty() && line.toUpper().contains(QLatin1String("PCX")))
            names.append(line);
    return names;
}

QStringList cpclImageNames(const QString &text)
{
    QStringList names;
    if (text.trimmed().isEmpty())
        return names;
    for (const QString &line : linesOf(text)) {
        if (line.trimmed().isEmpty() || !namesImageOrPcx(line))
            continue;
        // Takes the name out of a line that carries more columns: "LOGO.PCX 2048" gives
        // "LOGO.PCX".
        const QString name = firstWord(line, namesImageOrPcx);
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

QCoro::Task<QString> receiveImageList(QString printerId, QString command)
{
    const QString data = promise::strToHexStr(command, QStringLiteral("uft-8"));
    const promise::Reply reply = co_await promise::getResponseData(printerId, data, 1, 1);
    co_return hex_transfer::hexToString(dataOf(reply));
}

// This and the next three functions pair a directory command with its own parser, because the
// languages lay out their replies differently.
QCoro::Task<QStringList> getImageByZPL(QString printerId)
{
    const QString text = co_await receiveImageList(printerId, zplDirectoryCommand());
    co_return zplImageNames(text);
}

QCoro::Task<QStringList> getImageByTSPL(QString printerId)
{
    const QString text = co_await receiveImageList(printerId, tsplDirectoryCommand());
    co_return tsplImageNames(text);
}

QCoro::Task<QStringList> getImageByEpl(QString printerId)
{
    const QString text = co_await receiveImageList(printerId, eplDirectoryCommand());
    co_return eplImageNames(text);
}

QCoro::Task<QStringList> getImageByCPCL(QString printerId)
{
    const QString text = co_await receiveImageList(printerId, cpclDirectoryCommand());
    co_return cpclImageNames(text);
}

QCoro::Task<QStringList> assignReadImageListCommandByType(QString language, QString printerId)
{
    if (language == QLatin1String("ZPL"))
        co_return co_await getImageByZPL(printerId);
    if (language == QLatin1String("TSPL"))
        co_return co_await getImageByTSPL(printerId);
    if (language == QLatin1String("EPL"))
        co_return co_await getImageByEpl(printerId);
    if (language == QLatin1String("CPCL"))
        co_return co_await getImageByCPCL(printerId);
    co_return QStringList();
}

// ---- delete and print ----

QStringList deleteAllTexts(const QString &language, const QStringList &names)
{
    // ZPL puts all names into one format, EPL uses one wildcard command, and TSPL and CPCL need
    // one text per name.
    QStringList texts;
    if (language == QLatin1String("ZPL")) {
        QString text = QStringLiteral("^XA\r\n");
        for (const QString &name : names) {
            if (isSafeName(name))
                text += QStringLiteral("^IDE:") + name + crlf;
            else
                unsafe(name);
        }
        // The frame is returned even when no name was added, so ZPL always gives exactly one text.
        texts.append(text + QStringLiteral("^XZ\r\n"));
    } else if (language == QLatin1String("EPL")) {
        // The wildcard does not depend on the names, so this text is built for an empty list too.
        texts.append(QStringLiteral("GK") + quoted(QStringLiteral("*")) + crlf);
    } else if (language == QLatin1String("TSPL") || language == QLatin1String("CPCL")) {
        for (const QString &name : names)
            if (const std::optional<QString> text = deleteOneText(language, name))
                texts.append(*text);
    }
    return texts;
}

std::optional<QString> deleteOneText(const QString &language, const QString &name)
{
    // The language is tested before the name, so an unsupported language returns without the log
    // line about the name.
    if (!isGetImageSupportedStanderCommand(language))
        return std::nullopt;
    if (!isSafeName(name))
        return unsafe(name);
    if (language == QLatin1String("ZPL"))
        return QStringLiteral("^XA\r\n^IDE:") + name + QStringLiteral("\r\n^XZ\r\n");
    if (language == QLatin1String("TSPL"))
        return QStringLiteral("KILL E") + quoted(name) + crlf;
    if (language == QLatin1String("EPL")) {
        const std::optional<QString> base = eplBase(name);
        if (!base)
            return std::nullopt;
        return QStringLiteral("GK") + quoted(*base) + crlf;
    }
    // Only CPCL gets this far. The name is not quoted here; a blank separates it from the line
    // end.
    return QStringLiteral("! U1 DEL ") + name + QStringLiteral(" \r\n");
}

std::optional<QString> printText(const QString &language, const QString &name)
{
    if (!isGetImageSupportedStanderCommand(language))
        return std::nullopt;
    if (!isSafeName(name))
        return unsafe(name);
    if (language == QLatin1String("ZPL"))
        return QStringLiteral("^XA^PW1000^LL480^PON^FO100,100^XGE:") + name + QStringLiteral("^FS^XZ\r\n\r\n\r\n\r\n");
    // CLS clears the image buffer before PUTBMP, so nothing drawn earlier is printed along with
    // the image.
    if (language == QLatin1String("TSPL"))
        return QStringLiteral("SIZE ") + QStringLiteral("100") + QStringLiteral("mm,") + QStringLiteral("80")
               + QStringLiteral("mm\r\nDIRECTION 1,0\r\nCLS\r\nPUTBMP ") + QStringLiteral("0,0,") + quoted(name)
               + QStringLiteral("\r\nPRINT 1,1\r\n");
    if (language == QLatin1String("EPL")) {
        const std::optional<QString> base = eplBase(name);
        if (!base)
            return std::nullopt;
        return QStringLiteral("GG0,0,") + quoted(*base) + QStringLiteral("\r\nP1\r\n");
    }
    // The "!<" tells the PCX command to take the image from a stored file instead of from data
    // that follows.
    return QStringLiteral("! 0 200 200 559 1\r\nPW 799\r\nPCX 10 10 !<") + name
           + QStringLiteral(" \r\nFORM\r\nPRINT\r\n");
}

QCoro::Task<void> deleteAllImageCommandByType(QString language, QString printerId, QStringList names)
{
    // All texts are ready before the first is sent; each write is awaited, so the requests keep
    // their order.
    const QStringList texts = deleteAllTexts(language, names);
    for (const QString &text : texts)
        co_await sendText(printerId, text);
}

QCoro::Task<void> deleteSpecifyImageCommandByType(QString language, QString printerId, QString name)
{
    // A refused name ends the coroutine just as a sent command does; the caller is not told which
    // happened.
    const std::optional<QString> text = deleteOneText(language, name);
    if (text)
        co_await sendText(printerId, *text);
}

QCoro::Task<void> assignPrintImageCommandByType(QString language, QString printerId, QString name)
{
    const std::optional<QString> text = printText(language, name);
    if (text)
        co_await sendText(printerId, *text);
}

// ---- ESC/POS NV graphics ----

QString posKeyListCommand() { return QStringLiteral("1d 28 4c 04 00 30 40 4b 43"); }
// The two bytes after "1d 28 4c" are the length of the rest, low byte first: "05 00" counts 30 41
// 43 4c 52.
QString posDeleteAllCommand() { return QStringLiteral("1d 28 4c 05 00 30 41 43 4c 52"); }

QString posDeleteOneCommand(const QString &keyCode)
{
    // The length of 4 covers 30 42 and two key bytes, so keyCode must be exactly two hex pairs, as
    // coverImgID returns them.
    return QStringLiteral("1d 28 4c 04 00 30 42 ") + keyCode;
}

QString posPrintCommand(const QString &keyCode, int position)
{
    // The alignment comes first because it applies to what is printed after it. In the graphic
    // command the length of 6 covers 30 45, two key bytes and the two scale bytes.
    const QString align = position == 0   ? QStringLiteral("1b 61 30")
                          : position == 1 ? QStringLiteral("1b 61 31")
                                          : QStringLiteral("1b 61 32");
    return align + QStringLiteral(" 1d 28 4c 06 00 30 45 ") + keyCode + QStringLiteral(" 01 01 0d 0a 1d 56 42 00");
}

QString coverImgID(int imageNumber)
{
    // The width is a minimum, so reading two characters is valid for small numbers as well: 7
    // becomes "07" and then "30 37". Numbers from 0 to 99 give distinct codes.
    const QString digits = QStringLiteral("%1").arg(imageNumber, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1 %2")
        .arg(digits.at(0).unicode(), 2, 16, QLatin1Char('0'))
        .arg(digits.at(1).unicode(), 2, 16, QLatin1Char('0'));
}

std::optional<QStringList> posKeyList(const promise::Reply &reply)
{
    if (!reply || !reply->contains("code") || (*reply)["code"] != 0)
        return std::nullopt;
    const QString data = dataOf(reply);
    if (!data.startsWith(QLatin1String("37 72 40")))
        return std::nullopt;
    const QStringList tokens = data.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList keys;
    // The header matched but no key pair follows: that is a valid list without graphics, so it is
    // empty rather than none.
    if (tokens.size() <= 4)
        return keys;
    // Keys are pairs of bytes after the three header bytes, and the bound keeps the last byte out.
    // "37 72 40 30 31 30 32 00" has 8 tokens: i = 3 gives "01", i = 5 gives "02", and i = 7 stops.
    for (qsizetype i = 3; i + 1 < tokens.size() && i < tokens.size() - 2; i += 2)
        keys.append(QString::fromUtf8(hex_transfer::hexToUin8List(tokens[i] + QLatin1Char(' ') + tokens[i + 1])));
    return keys;
}

} // namespace read_del_print_image
