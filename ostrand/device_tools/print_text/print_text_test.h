#pragma once
// Reading a configured parameter from a printer (above all its command set, the printer
// language it speaks) and the text test jobs of each printer language.
//
// The per-model configuration (system_config::batchPrinterConfig) describes how a parameter is
// read: an element of a "BasicSettingList" whose "ParamName" names it, with "FunctionType" 1
// (getkey: "KeyID", "KeyType", "KeyLength", "KeyScalerType", "KeyScalerParam") or 2 (getval:
// "ValID"), "KeyEncode" and the value table "HashList" ("HashValue" -> "HashName").
//
// Errors: a missing "BasicSettingConfig" block or "BasicSettingList" array, or an entry without
// the keys its function type needs, raises ConfigError. The device reads raise ReadError when
// the print service gives no reply (and the reply decoders' own errors pass through); callers
// catch them and keep their current choice. Job encoding raises promise::EncodingError for a
// character that the chosen encoding cannot hold (nothing is sent then).
//
// Everything runs on the GUI event loop.
#include "core/request/promise.h"
#include "ui_kit/select_widget.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>
#include <stdexcept>

namespace print_text_test {

class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class ReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The configured names of the parameters read here.
inline const QString commandSetParam = QStringLiteral("指令集");
inline const QString paperTypeParam = QStringLiteral("纸张类型");
inline const QString paperWidthParam = QStringLiteral("纸张宽度");

// The read recipe of one parameter. functionType 1: by key, 2: by value name, 0: no entry
// found (or a function type that cannot be read).
struct CommandType {
    explicit CommandType(QList<QPair<QString, QString>> map = {}) : commandMap(std::move(map)) {}

    int functionType = 0;
    int keyID = 0;
    int keyType = 0;
    int keyLength = 0;
    QString valID;
    int keyScalerType = 0;
    int keyScalerParam = 0;
    QString keyEncode = QStringLiteral("utf-8");
    // Raw value -> name, in the order of "HashList" (a repeated value keeps its place and takes
    // the later name).
    QList<QPair<QString, QString>> commandMap;

    // The name of a raw value; none when the table has no such value.
    std::optional<QString> nameOf(const QString &value) const;
    void setName(const QString &value, const QString &name);
};

// The encoding of the last text test: "uft-8" or "gbk" (these exact texts; the encoder takes
// GBK only for "gbk"). "gbk" until the first text test.
QString currentCharCodeType();

// The command-set recipe: the first "指令集" entry of the "BasicSettingConfig" block.
CommandType readPrinterCommandFromDll();
// The recipe of a parameter: the first entry of that name over every basic-settings block in
// use, in page order.
CommandType readPrinterCommandByParamNameFromDll(const QString &paramName);

// The read command as hexadecimal text (getkey or getval), empty for function type 0.
QString generateKeyOrValCommand(const CommandType &recipe);
// The value text of a reply's data, empty for function type 0.
QString decodeKeyOrVal(const QString &data, const CommandType &recipe);

// The printer's command set, upper-cased ("ZPL", "CPCL", "ESC", "TSPL", "EPL", ...); "AUTO"
// when the model has no readable command-set entry (nothing is sent then); empty when the
// read failed. A stale handle (reply code -6 or 5) is reopened once and the read sent again;
// a value that is not in the table is re-read once after draining the printer.
QCoro::Task<QString> readPrintCommandType(QString printerId);

// Reopens the printer that the print service knew as oldPrinterId (close, 100 ms, up to three
// opens 500 ms apart), stores its new printer id in HttpApi::printerIdMap and sends the read
// command to it. Gives that reply, or none when the device could not be found or reopened.
// Never raises.
QCoro::Task<promise::Reply> _reopenAndReadCommandType(QString oldPrinterId, QString command);

// A configured parameter: label = the value's name upper-cased (empty when the table has no
// name for it), value = the value text. A model without such an entry gives {"", "0"} and sends
// nothing. Raises ReadError when no reply or no data came.
QCoro::Task<SelItem> readValueByBasicParamCmd(QString printerId, QString paramName);

// Builds the text test job for the command set, encodes it (UTF-8 when utf8, else GBK; this
// becomes currentCharCodeType()) and sends it with "WriteData". The printer's answer is not
// looked at.
QCoro::Task<void> assignPrinterCommandByType(QString commandName, QString printerId, QString text, bool utf8,
                                             QString fontName, std::optional<QString> prefix,
                                             QString readPaperType = {});

// The job texts. The operator's text never breaks the printer language: ZPL field data with a
// caret or tilde is written as hexadecimal escapes (^FH), a double quote in TSPL text is
// \["], EPL text escapes quotes and backslashes and puts each line into an A command of its own.
QString printTextTestByZpl(const QString &text, bool utf8, const QString &fontName, const QString &prefix);
QString printTextTestByCPCL(const QString &text, bool utf8, const QString &fontName,
                            const QString &sPre = QStringLiteral("E_"));
QString printTextTestByTSPl(const QString &text, bool utf8, const QString &fontName, const QString &paperType,
                            const QString &sPre = {});
QString printTextTestByEcs(const QString &text);
QString printTextTestByEpl(const QString &text);
QString printTextTestByCustomize(const QString &text, bool utf8, const QString &fontName);

// "^FD" and the text as ZPL field data: with "^FH_" before it and "_", "^" and "~" as
// hexadecimal escapes when it holds a caret or a tilde (which would start a ZPL command).
QString zplFieldData(const QString &text);

// The font name without one drive prefix ("E:", "E_", "e:" or "e_", tried in that order).
QString processPrefixCharacters(const QString &fontName);

} // namespace print_text_test
