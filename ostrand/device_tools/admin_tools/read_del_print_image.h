#pragma once
// Stored images in the printer's own language.
//
// Label printers (ZPL, TSPL, EPL, CPCL) keep images as files: they are listed with the
// language's directory command and deleted and printed with its own commands. Receipt
// printers (ESC/POS) keep them as NV graphics addressed by two-byte key codes (GS ( L
// functions 64, 65, 66 and 69); this file builds those commands and reads the key list reply.
//
// The language text is compared exactly with "ZPL", "TSPL", "EPL" and "CPCL"; any other text
// lists nothing and sends nothing. Delete and print texts are encoded as the last text test
// chose (print_text_test::currentCharCodeType()) and sent with "WriteData" without reading a
// reply. A stored name that would end its command early (a double quote or a control character)
// is never put into a command: it is skipped with a log line.
//
// Everything runs on the GUI event loop; the coroutines never raise (a failed request gives an
// empty list or sends nothing).
#include "core/request/promise.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace read_del_print_image {

// The four label languages with directory, delete and print commands.
bool isGetImageSupportedStanderCommand(const QString &language);
// A name of an image file: its lower-case form contains grf, bmp, png, jpg, jpeg or gif.
bool checkImageNameIsValid(const QString &name);
// False for a name holding a double quote or a control character.
bool isSafeName(const QString &name);

// ---- label languages ----

// The directory commands.
QString zplDirectoryCommand();
QString tsplDirectoryCommand();
QString eplDirectoryCommand();
QString cpclDirectoryCommand();

// The stored names in a directory reply text, by language.
QStringList zplImageNames(const QString &text);
QStringList tsplImageNames(const QString &text);
QStringList eplImageNames(const QString &text);
QStringList cpclImageNames(const QString &text);

// The command texts (before encoding). deleteAll gives one text per request to send.
QStringList deleteAllTexts(const QString &language, const QStringList &names);
// None when the language has no command or the name cannot be sent.
std::optional<QString> deleteOneText(const QString &language, const QString &name);
std::optional<QString> printText(const QString &language, const QString &name);

// One directory query: the command's UTF-8 bytes with "WriteAndReadData_Value_Key" (type value,
// clear buffer 1); the reply's data as text (one trailing zero byte dropped, invalid UTF-8
// replaced). The empty text when no data came.
QCoro::Task<QString> receiveImageList(QString printerId, QString command);

QCoro::Task<QStringList> getImageByZPL(QString printerId);
QCoro::Task<QStringList> getImageByTSPL(QString printerId);
QCoro::Task<QStringList> getImageByEpl(QString printerId);
QCoro::Task<QStringList> getImageByCPCL(QString printerId);
QCoro::Task<QStringList> assignReadImageListCommandByType(QString language, QString printerId);

QCoro::Task<void> deleteAllImageCommandByType(QString language, QString printerId, QStringList names);
QCoro::Task<void> deleteSpecifyImageCommandByType(QString language, QString printerId, QString name);
QCoro::Task<void> assignPrintImageCommandByType(QString language, QString printerId, QString name);

// ---- ESC/POS NV graphics ----

// GS ( L fn 64 "KC": the key codes of the stored NV graphics (sent with
// "WriteAndReadDataExist").
QString posKeyListCommand();
// GS ( L fn 65 "CLR": delete every NV graphic.
QString posDeleteAllCommand();
// GS ( L fn 66 with the key code: delete one.
QString posDeleteOneCommand(const QString &keyCode);
// ESC a (0 left, 1 centre, anything else right), GS ( L fn 69 with the key code at scale 1 x 1,
// CR LF, GS V 66 0 (feed and cut).
QString posPrintCommand(const QString &keyCode, int position);
// The key code of an image number: the number padded to two digits, its first two characters
// as hexadecimal ("30 35" for 5).
QString coverImgID(int imageNumber);
// The key texts of a key list reply; none when the reply is not a key list (no reply, a code
// other than 0, no data, another header).
std::optional<QStringList> posKeyList(const promise::Reply &reply);

} // namespace read_del_print_image
