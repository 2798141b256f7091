/*
 * Finds out which command language a printer speaks and sends it a test text in that language. For
 * a read, a configuration entry becomes a CommandType recipe; the recipe yields the query, decodes
 * the answer and turns the decoded value into a name through its commandMap. A printer whose
 * handle has gone bad is closed and reopened on the way, which changes its id in
 * HttpApi::printerIdMap. For a write, the language name selects one of the job builders, and the
 * finished job is encoded, turned into hex and sent. The encoding chosen last is kept in one
 * variable shared by all printers.
 */
#include "device_tools/print_text/print_text_test.h"

#include "core/request/http_api.h"
#include "core/tool/command/custom_instruction.h"
#include "core/tool/command/read_data.h"
#include "core/tool/config/system_config.h"
#include "core/tool/error_hooks.h"
#include "core/tool/log_utils.h"
#include "core/tool/timing.h"

#include <QStringList>

#include <chrono>
#include <string>

namespace print_text_test {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

// Shared by the whole process and not kept per printer: assignPrinterCommandByType overwrites it
// before its write, so it stays changed even if that write fails.
QString gCharCodeType = QStringLiteral("gbk");

constexpr int openAttempts = 3;

// Takes strings without the quotes that dump() would add, so the text "5" and the number 5 both
// become 5. Hash values may therefore be written either way in the configuration.
QString jsonText(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

QString replyText(const promise::Reply &reply)
{
    return reply ? QString::fromStdString(reply->dump()) : QStringLiteral("null");
}

// -1 stands for a null reply and for a missing or non-integer code. The callers compare with
// particular codes, none of them -1, so such a reply matches none of their cases.
int replyCode(const promise::Reply &reply)
{
    if (!reply || !reply->contains("code") || !(*reply)["code"].is_number_integer())
        return -1;
    return (*reply)["code"].get<int>();
}

// The reply's data text; none when the member is missing or not text.
std::optional<QString> replyData(const promise::Reply &reply)
{
    if (!reply || !reply->is_object())
        return std::nullopt;
    const auto it = reply->find("data");
    if (it == reply->end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// The kind test is passed as a pointer to member, so one function serves integers, texts and
// lists. The error text reads entry["ParamName"] on a const object, which requires that key to
// exist; findInBlock has checked it before recipeOf gets here. The result refers into entry and
// must not outlive it.
const Json &member(const Json &entry, const char *key, bool (Json::*kind)() const noexcept, const char *kindName)
{
    const auto it = entry.find(key);
    if (it == entry.end() || !((*it).*kind)())
        throw ConfigError(std::string("parameter \"") + jsonText(entry["ParamName"]).toStdString() + "\": \"" + key +
                          "\" is missing or not " + kindName);
    return *it;
}
int intMember(const Json &entry, const char *key)
{
    return member(entry, key, &Json::is_number_integer, "an integer").get<int>();
}
QString textMember(const Json &entry, const char *key)
{
    return jsonText(member(entry, key, &Json::is_string, "a text"));
}

// The recipe of one configuration entry.
CommandType recipeOf(const Json &entry)
{
    CommandType recipe;
    recipe.functionType = intMember(entry, "FunctionType");
    if (recipe.functionType == 1) {
        recipe.keyID = intMember(entry, "KeyID");
        recipe.keyType = intMember(entry, "KeyType");
        recipe.keyLength = intMember(entry, "KeyLength");
        recipe.keyScalerType = intMember(entry, "KeyScalerType");
        recipe.keyScalerParam = intMember(entry, "KeyScalerParam");
        recipe.keyEncode = textMember(entry, "KeyEncode");
    } else if (recipe.functionType == 2) {
        recipe.valID = textMember(entry, "ValID");
        recipe.keyEncode = textMember(entry, "KeyEncode");
    } else {
        // Other function types need no key or value members and get no names, so a sparse entry is
        // accepted here without a ConfigError.
        return recipe;
    }
    for (const Json &hash : member(entry, "HashList", &Json::is_array, "a list")) {
        if (!hash.is_object() || !hash.contains("HashValue") || !hash.contains("HashName"))
            throw ConfigError("parameter \"" + jsonText(entry["ParamName"]).toStdString() +
                              "\": a \"HashList\" element without \"HashValue\" and \"HashName\"");
        // A repeated HashValue replaces the earlier name, so the last one in the list wins.
        recipe.setName(jsonText(hash["HashValue"]), jsonText(hash["HashName"]));
    }
    return recipe;
}

// The first entry named paramName in the block's "BasicSettingList"; none when it has none.
std::optional<CommandType> findInBlock(const Json &block, const QString &paramName, const QString &blockName)
{
    // A malformed block raises, while a block that merely lacks the parameter returns none;
    // callers can thus tell a broken configuration from an absent setting.
    if (!block.is_object() || !block.contains("BasicSettingList") || !block["BasicSettingList"].is_array())
        throw ConfigError("the basic settings block " + blockName.toStdString() + " has no \"BasicSettingList\"");
    const std::string wanted = paramName.toStdString();
    for (const Json &entry : block["BasicSettingList"]) {
        // Nameless entries are skipped and just the matching one is parsed, so a bad entry for
        // another parameter does no harm to this lookup.
        if (entry.is_object() && entry.contains("ParamName") && entry["ParamName"].is_string() &&
            entry["ParamName"].get<std::string>() == wanted)
            return recipeOf(entry);
    }
    return std::nullopt;
}

QStringList textLines(const QString &text)
{
    QString unified = text;
    // CRLF must be replaced before the lone CR. In the other order "a\r\nb" would become three
    // lines with an empty one in the middle. Empty text still gives one empty line, so the
    // builders have at least one line to place.
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unified.replace(QLatin1Char('\r'), QLatin1Char('\n')); // a lone CR ends a line too (it ends a command)
    return unified.split(QLatin1Char('\n'));
}

// The reply travels with the id it came from, because follow-up reads must go to the reopened
// printer and not to the old id.
struct ReopenedRead {
    promise::Reply reply;
    QString printerId;
};

// Closes the printer, opens it again and repeats the command on the new id. Every failure inside
// ends as a log line and an empty result, so callers need no try block. The arguments are taken by
// value because they are used after suspensions, when a caller's own strings might be gone.
QCoro::Task<std::optional<ReopenedRead>> reopenAndRead(QString oldPrinterId, QString command)
{
    try {
        std::optional<qint64> deviceId;
        // The map runs from device id to printer id, so finding the device of a printer id takes a
        // search through the values.
        for (auto it = HttpApi::printerIdMap.cbegin(); it != HttpApi::printerIdMap.cend(); ++it) {
            if (it.value() == oldPrinterId) {
                deviceId = it.key();
                break;
            }
        }
        if (!deviceId) {
            LogUtils::d(QStringLiteral("reopen read instruction: printerId not in printerIdMap"));
            co_return std::nullopt;
        }
        ItemPtr row;
        // The loop goes on after a hit on purpose: a second row with the same id raises, since it
        // would be unclear which device to open.
        for (const ItemPtr &item : HttpApi::printerAllList) {
            if (item && item->deviceRecord.id == *deviceId) {
                if (row)
                    throw ReadError("more than one device row with id " + std::to_string(*deviceId));
                row = item;
            }
        }
        if (!row)
            throw ReadError("no device row with id " + std::to_string(*deviceId));
        // The record is copied to JSON before the close. The lookups that can raise are also done
        // by now, so a failed lookup leaves the printer open.
        const Json device = row->deviceRecord.toJson();

        // The close reply is logged and not tested; the open is attempted whatever it says.
        const promise::Reply closeRes = co_await promise::printerClose(oldPrinterId);
        LogUtils::d(QStringLiteral("reopen read instruction closeRes is: ") + replyText(closeRes));
        co_await timing::sleep(100ms);

        promise::Reply openRes;
        bool opened = false;
        // At most three opens with a 500 ms pause between them, so the pauses add up to 1 s at
        // worst. No pause follows the last attempt.
        for (int attempt = 1; attempt <= openAttempts; ++attempt) {
            openRes = co_await promise::printerOpen(device);
            LogUtils::d(QStringLiteral("reopen read instruction openRes is: ") + replyText(openRes));
            const int code = replyCode(openRes);
            // 715 is accepted as an open printer just like 0, but the reply must still carry a
            // printer id further down.
            if (openRes && (code == 0 || code == 715)) {
                opened = true;
                break;
            }
            if (attempt < openAttempts)
                co_await timing::sleep(500ms);
        }
        if (!opened) {
            LogUtils::d(QStringLiteral("reopen read instruction fail,connectCount >%1").arg(openAttempts));
            co_return std::nullopt;
        }
        const auto idIt = openRes->find("printerid");
        if (idIt == openRes->end() || !idIt->is_string() || idIt->get<std::string>().empty())
            throw ReadError("the open reply carries no printer id");
        const QString newPrinterId = QString::fromStdString(idIt->get<std::string>());
        co_await promise::setDelayTime(newPrinterId);
        // The new id is stored before the read, so later lookups find the reopened printer even if
        // this read fails.
        HttpApi::printerIdMap.insert(*deviceId, newPrinterId);
        promise::Reply reply = co_await promise::getResponseDataOld(newPrinterId, command, 10);
        co_return ReopenedRead{std::move(reply), newPrinterId};
    } catch (...) {
        LogUtils::d(QStringLiteral("reopen read instruction fail: ") + error_hooks::describeCurrentException());
        co_return std::nullopt;
    }
}

} // namespace

// Compares the texts exactly, so "1" and "01" are different values. A name that is present but
// empty is returned as such, and callers must test for it separately.
std::optional<QString> CommandType::nameOf(const QString &value) const
{
    for (const auto &[raw, name] : commandMap) {
        if (raw == value)
            return name;
    }
    return std::nullopt;
}

// Replaces the name in place when the value is known and appends otherwise, which keeps values
// unique and in the order they were first seen.
void CommandType::setName(const QString &value, const QString &name)
{
    for (auto &entry : commandMap) {
        if (entry.first == value) {
            entry.second = name;
            return;
        }
    }
    commandMap.append({value, name});
}

QString currentCharCodeType()
{
    return gCharCodeType;
}

// Raises when the model has no settings block, but an absent parameter gives a default recipe.
CommandType readPrinterCommandFromDll()
{
    const Json block = system_config::getBasicConfig();
    if (!block.is_object() || block.empty())
        throw ConfigError("the model has no \"BasicSettingConfig\"");
    return findInBlock(block, commandSetParam, QStringLiteral("BasicSettingConfig")).value_or(CommandType());
}

CommandType readPrinterCommandByParamNameFromDll(const QString &paramName)
{
    // Pages are tried in list order and the first one holding the parameter wins. Page 0 has the
    // plain block name, while page 2 is reported as "BasicSettingConfig2". A page without its
    // setting list raises and ends the search.
    for (const int page : system_config::getBasicConfigList()) {
        const QString blockName = page == 0 ? QStringLiteral("BasicSettingConfig")
                                            : QStringLiteral("BasicSettingConfig%1").arg(page);
        if (auto recipe = findInBlock(system_config::getBasicConfigByIndex(page), paramName, blockName))
            return *recipe;
    }
    return CommandType();
}

// An empty result means there is nothing to ask the printer; both readers test for it before
// sending.
QString generateKeyOrValCommand(const CommandType &recipe)
{
    switch (recipe.functionType) {
    case 1:
        return custom_instruction::getKey(recipe.keyID, recipe.keyType, recipe.keyLength);
    case 2:
        return custom_instruction::getVal(recipe.valID);
    default:
        return {};
    }
}

// Needs the same recipe that produced the command, since the key type and the scaler decide how
// the reply data is read.
QString decodeKeyOrVal(const QString &data, const CommandType &recipe)
{
    switch (recipe.functionType) {
    case 1:
        return read_data::readKeyData(recipe.keyType, data, recipe.keyScalerType, recipe.keyScalerParam);
    case 2:
        return read_data::readValData(data);
    default:
        return {};
    }
}

// Passes on the reply alone. The new printer id is not returned, but it is already in
// HttpApi::printerIdMap.
QCoro::Task<promise::Reply> _reopenAndReadCommandType(QString oldPrinterId, QString command)
{
    const std::optional<ReopenedRead> read = co_await reopenAndRead(std::move(oldPrinterId), std::move(command));
    if (!read)
        co_return std::nullopt;
    co_return read->reply;
}

// Gives "AUTO" when the recipe yields no command, the upper-case name when the value is known, and
// an empty string when the printer's answer can't be used. No reply at all to the first read
// raises ReadError instead.
QCoro::Task<QString> readPrintCommandType(QString printerId)
{
    const CommandType recipe = readPrinterCommandFromDll();
    const QString command = generateKeyOrValCommand(recipe);
    if (command.trimmed().isEmpty()) {
        LogUtils::d(QStringLiteral("readPrintCommandType：Command type is auto"));
        co_return QStringLiteral("AUTO");
    }
    LogUtils::d(QStringLiteral("read instruction set from printer Start,printerId is: ") + printerId +
                QStringLiteral(" \r\n,read Command type is ") + command);
    promise::Reply reply = co_await promise::getResponseDataOld(printerId, command, 10);
    if (!reply)
        throw ReadError("the print service gave no reply to the command-set read");

    // The printer id the device answers on now: a reopen hands out a new one.
    QString currentId = printerId;
    const int code = replyCode(reply);
    // These two codes lead to a reopen. With other codes the reply goes straight to the data check
    // below.
    if (code == -6 || code == 5) {
        LogUtils::d(QStringLiteral("read instruction badHandle,try reopen printer,printerId is: ") + printerId);
        const std::optional<ReopenedRead> reopened = co_await reopenAndRead(printerId, command);
        // When the reopen fails or its read has no reply, the first reply and the old id stay in
        // use.
        if (reopened && reopened->reply) {
            reply = reopened->reply;
            currentId = reopened->printerId;
        }
    }
    LogUtils::d(QStringLiteral("read instruction ,respond res is: ") + replyText(reply));

    const std::optional<QString> data = replyData(reply);
    if (!data) {
        LogUtils::d(QStringLiteral("read instruction fail,respond data is null"));
        co_return QString();
    }
    QString value = decodeKeyOrVal(*data, recipe);
    std::optional<QString> name = recipe.nameOf(value);
    // An unknown value and a blank name are treated alike: one extra read on the current id, then
    // the command is sent once more.
    if (!name || name->isEmpty()) {
        LogUtils::d(QStringLiteral("read instruction invalid data:") + value +
                    QStringLiteral(",clear buffer and retry once"));
        co_await promise::getReadData(currentId, 1);
        const promise::Reply again = co_await promise::getResponseDataOld(currentId, command, 10);
        // If the second reply has no data, value keeps the first decoded text, which the failure
        // log then reports.
        if (const std::optional<QString> againData = replyData(again)) {
            value = decodeKeyOrVal(*againData, recipe);
            name = recipe.nameOf(value);
        }
    }
    if (name && !name->isEmpty()) {
        LogUtils::d(QStringLiteral("read instruction end,commandName is ") + *name);
        // Upper case matters because assignPrinterCommandByType compares names exactly: "zpl" in
        // the configuration has to arrive there as "ZPL".
        co_return name->toUpper();
    }
    LogUtils::d(QStringLiteral("read instruction fail,commandType ") + value + QStringLiteral(" not in commandMap"));
    co_return QString();
}

// Reads once, with no reopen and no retry, unlike readPrintCommandType. Missing data raises
// ReadError. A value that the recipe has no name for comes back with an empty name beside the raw
// value, so the caller can still show it.
QCoro::Task<SelItem> readValueByBasicParamCmd(QString printerId, QString paramName)
{
    const CommandType recipe = readPrinterCommandByParamNameFromDll(paramName);
    const QString command = generateKeyOrValCommand(recipe);
    if (command.trimmed().isEmpty()) {
        LogUtils::d(QStringLiteral("fail to read parameters by basicSetting：return value is null"));
        co_return SelItem{QString(), QStringLiteral("0")};
    }
    const promise::Reply reply = co_await promise::getResponseDataOld(printerId, command, 10);
    const std::optional<QString> data = replyData(reply);
    if (!data)
        throw ReadError("no data in the reply to the read of \"" + paramName.toStdString() + "\"");
    const QString value = decodeKeyOrVal(*data, recipe);
    co_return SelItem{recipe.nameOf(value).value_or(QString()).toUpper(), value};
}

// Names must match exactly. Whatever is not listed, including the "AUTO" and the empty string that
// readPrintCommandType can return, gets the customize job. For CPCL and TSPL a missing prefix
// selects the builder's default argument, whereas a given but empty prefix is passed on as empty;
// ZPL treats both as empty.
QCoro::Task<void> assignPrinterCommandByType(QString commandName, QString printerId, QString text, bool utf8,
                                             QString fontName, std::optional<QString> prefix, QString readPaperType)
{
    QString job;
    if (commandName == QLatin1String("ZPL"))
        job = printTextTestByZpl(text, utf8, fontName, prefix.value_or(QString()));
    else if (commandName == QLatin1String("CPCL"))
        job = prefix ? printTextTestByCPCL(text, utf8, fontName, *prefix) : printTextTestByCPCL(text, utf8, fontName);
    else if (commandName == QLatin1String("ESC"))
        job = printTextTestByEcs(text);
    else if (commandName == QLatin1String("TSPL"))
        job = prefix ? printTextTestByTSPl(text, utf8, fontName, readPaperType, *prefix)
                     : printTextTestByTSPl(text, utf8, fontName, readPaperType);
    else if (commandName == QLatin1String("EPL"))
        job = printTextTestByEpl(text);
    else
        job = printTextTestByCustomize(text, utf8, fontName);

    gCharCodeType = utf8 ? QStringLiteral("uft-8") : QStringLiteral("gbk");
    const QString hex = promise::strToHexStr(job, gCharCodeType);
    // The reply is not looked at, so completion means that the request ended and not that the
    // printer accepted the job.
    co_await promise::getWriteData(printerId, hex);
}

QString printTextTestByZpl(const QString &text, bool utf8, const QString &fontName, const QString &prefix)
{
    const QStringList lines = textLines(text);
    // The storage prefix is removed from the name because the caller's prefix is put in front
    // again; with "E:" as prefix, "E:A.TTF" stays "E:A.TTF" and isn't doubled.
    const QString font = processPrefixCharacters(fontName);
    QString job = QStringLiteral("^XA\r\n");
    if (utf8)
        job += QStringLiteral("^CI28\r\n");
    // The label length grows with the text: three lines give 54 * 3 + 100 = 262 dots, with the
    // lines starting at 10, 64 and 118.
    job += QStringLiteral("^LL") + QString::number(54 * lines.size() + 100);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        job += QStringLiteral("^FO0,") + QString::number(10 + 54 * i) + QStringLiteral("^A@N,50,50,") + prefix + font +
               zplFieldData(lines[i]) + QStringLiteral("^FS\r\n");
    }
    job += QStringLiteral("^XZ\r\n");
    return job;
}

// A caret or tilde in the text would start a ZPL command, so such text is sent with ^FH, which
// makes the underscore introduce a hex code. Text with neither goes out as it is, and its
// underscores stay literal because ^FH is not set.
QString zplFieldData(const QString &text)
{
    if (!text.contains(QLatin1Char('^')) && !text.contains(QLatin1Char('~')))
        return QStringLiteral("^FD") + text;
    QString escaped = text;
    // The underscore has to be escaped first, or the ones added for ^ and ~ would be escaped
    // again. "a_b^" becomes "a_5Fb_5E".
    escaped.replace(QLatin1Char('_'), QStringLiteral("_5F"));
    escaped.replace(QLatin1Char('^'), QStringLiteral("_5E"));
    escaped.replace(QLatin1Char('~'), QStringLiteral("_7E"));
    return QStringLiteral("^FH_^FD") + escaped;
}

QString printTextTestByCPCL(const QString &text, bool utf8, const QString &fontName, const QString &sPre)
{
    Q_UNUSED(utf8) // the same job for both encodings
    const QStringList lines = textLines(text);
    const QString font = processPrefixCharacters(fontName);
    QString job = QStringLiteral("! 0 200 200 320 1\r\n");
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Lines start at 32, 62, 92 and so on. The label height in the header line stays 320
        // however many lines there are.
        job += QStringLiteral("T ") + sPre + font + QStringLiteral(" 24 0 ") + QString::number(32 + 30 * i) +
               QLatin1Char(' ') + lines[i] + QStringLiteral("\r\n");
    }
    job += QStringLiteral("FORM\r\nPRINT\r\n");
    return job;
}

QString printTextTestByTSPl(const QString &text, bool utf8, const QString &fontName, const QString &paperType,
                            const QString &sPre)
{
    Q_UNUSED(utf8) // the encoding alone decides; the job is the same
    QString job;
    // The paper type arrives as its Chinese display text: black mark paper gets BLINE, label paper
    // a 2 mm gap, and anything else a zero gap, which TSPL uses for continuous paper.
    if (paperType == QStringLiteral("黑标纸"))
        job = QStringLiteral("SIZE 100mm,60mm\r\nBLINE 2mm,0mm\r\n");
    else if (paperType == QStringLiteral("标签纸"))
        job = QStringLiteral("SIZE 100mm,60mm\r\nGAP 2mm,0mm\r\n");
    else
        job = QStringLiteral("SIZE 100mm,60mm\r\nGAP 0mm,0mm\r\n");
    job += QStringLiteral("CLS\r\n");
    // Just blanks are trimmed here; a prefix such as "E:" inside the name is kept, unlike in the
    // ZPL and CPCL builders.
    const QString font = sPre + fontName.trimmed();
    const QStringList lines = textLines(text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A bare quote would end the TEXT argument early, so it is written as \["]. Lines start at
        // 120, 170, 220 and so on.
        job += QStringLiteral("TEXT 20,") + QString::number(120 + 50 * i) + QStringLiteral(",\"") + font +
               QStringLiteral("\",0,1,1,\"") + QString(lines[i]).replace(QLatin1Char('"'), QStringLiteral("\\[\"]")) +
               QStringLiteral("\"\r\n");
    }
    job += QStringLiteral("PRINT 1,1\r\n");
    return job;
}

QString printTextTestByEcs(const QString &text)
{
    // ESC @ resets the printer, so earlier formatting doesn't affect the test. The text keeps its
    // own line ends, and the four added ones feed the paper past the last line.
    return QStringLiteral("\x1b@") + text + QStringLiteral("\r\n\r\n\r\n\r\n");
}

QString printTextTestByEpl(const QString &text)
{
    // A line end would end the A command and leave the rest to be read as commands.
    const QStringList lines = textLines(text);
    QString job = QStringLiteral("N\r\n");
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // Backslashes are doubled before quotes are escaped. The other way round, the backslash
        // added for a quote would itself be doubled and the quote would end the text again.
        line.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        job += QStringLiteral("A300,") + QString::number(10 + 50 * i) + QStringLiteral(",0,1,2,2,N,\"") + line +
               QStringLiteral("\"\r\n");
    }
    return job + QStringLiteral("P1\r\n");
}

// Sends the whole text as a single ZPL field without splitting it into lines, and names a
// character set in both cases: ^CI28 for UTF-8, ^CI14 otherwise.
QString printTextTestByCustomize(const QString &text, bool utf8, const QString &fontName)
{
    return QStringLiteral("^XA\r\n") + (utf8 ? QStringLiteral("^CI28") : QStringLiteral("^CI14")) +
           QStringLiteral("\r\n^A@N,50,50,") + processPrefixCharacters(fontName) +
           QStringLiteral("\r\n^FO100,100\r\n") + zplFieldData(text) + QStringLiteral("^FS\r\n^XZ\r\n");
}

QString processPrefixCharacters(const QString &fontName)
{
    // At most one prefix is removed, so "E:E:A" becomes "E:A". Names with another drive letter,
    // such as "R:A", pass unchanged.
    for (const char *prefix : {"E:", "E_", "e:", "e_"}) {
        if (fontName.startsWith(QLatin1String(prefix)))
            return fontName.mid(2);
    }
    return fontName;
}

} // namespace print_text_test
