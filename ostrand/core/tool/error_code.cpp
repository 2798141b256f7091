/*
 * Turns a result code into text for the operator in two steps: a constant table gives a
 * translation key, and translate() turns the key into words. errorCode searches both tables, while
 * errorCode715 uses neither because the message it gets is itself a key. Since the tables hold
 * keys and not finished texts, they are built once and do not depend on the language.
 */
#include "core/tool/error_code.h"

#include "core/tool/localization.h"

#include <cstdio>

namespace error_text {
namespace {
// Shortens the rows below: base + 12 is code 712, base + 46 is 746.
constexpr int base = libCustomCodeBegin;
}

const std::map<int, QString> &errorText()
{
    // Built on the first call and constant afterwards, so the returned reference stays valid. The
    // map keeps one row per code, so a duplicate added here would vanish without an error.
    static const std::map<int, QString> table{
        {601, "parFailure"},       {602, "strAnaFailure"},   {603, "anaException"},          {604, "requestMethodInvalid"},
        {605, "continueTraversal"}, {606, "systemMemory"},   {607, "parameterError"},        {608, "interfaceNotSupported"},
        {609, "UndefinedGeneralFailure"}, {699, "abnormal"}, {base + 1, "working"},          {base + 2, "begin"},
        {base + 3, "progress"},    {base + 4, "cancel"},      {base + 5, "restartFailed"},    {base + 6, "downFailed"},
        {base + 7, "fileContentEmpty"}, {base + 8, "receivedMissing"}, {base + 9, "respondFailed"}, {base + 10, "spaceNotEnough"},
        {base + 11, "fileDataError"}, {base + 12, "deviceNotFound"}, {base + 13, "illegalImage"}, {base + 14, "alreadyExists"},
        {base + 15, "errorPrint"}, {base + 16, "errorNofound"}, {base + 17, "alreadyExisted"}, {base + 31, "lengthError"},
        {base + 32, "crcCheckError"}, {base + 33, "timeout"},  {base + 34, "writeFail"},      {base + 35, "failed"},
        {base + 41, "typeError"},  {base + 42, "headerError"}, {base + 43, "crcError"},       {base + 44, "readError"},
        {base + 45, "checkError"}, {base + 46, "nameMis"},     {-1, "invalidParams"},         {-2, "noEnoughBuffer"},
        {-3, "invalidModelType"},  {-4, "noSupport"},         {-6, "badHandle"},             {-7, "noImplement"},
        {-8, "invalidModel"},      {-9, "noMemory"},          {-10, "noTarget"},             {-11, "invalidEnviron"},
        {-20, "openFileError"},    {-21, "loadImgError"},     {-22, "imgError"},             {-25, "imgBadSize"},
        {-30, "invalidData"},      {-31, "openLogError"},     {-101, "driverError"},         {-102, "driverStateError"},
        {-301, "setPortError"},    {-302, "nameLong"},        {-304, "osLow"},               {-308, "invalidHandle"},
        {-309, "noOpenPort"},      {-310, "portAlOpen"},      {-311, "openFail"},            {-312, "getError"},
        {-313, "setTypeError"},    {-321, "writeFailed"},     {-322, "writeTimeout"},        {-331, "configFailed"},
        {-332, "noDataRead"},      {-341, "flushFailed"},     {-351, "invalidBaud"},         {-352, "invalidHand"},
        {-353, "invalidParity"},   {-354, "invalidByteSize"}, {-355, "invalidStopBit"},      {-356, "invalidFlowCtrl"},
        {-361, "connectAbort"},    {-371, "invalidUsbPath"},  {-372, "noFoundUsb"},          {-373, "usbBusy"},
    };
    return table;
}

const std::map<int, QString> &errorUnknown()
{
    static const std::map<int, QString> table{{-7115, "printerExist"}};
    return table;
}

QString errorCode(int code)
{
    // Flushed at once, so the line appears even when the output is buffered.
    std::printf("异常code %d\n", code);
    std::fflush(stdout);
    // The first match wins. Code -7115 is not in errorText, is found in errorUnknown and gives the
    // text for "printerExist"; code 0 is in neither and falls through to "unknown".
    for (const auto *table : {&errorText(), &errorUnknown()})
        if (const auto it = table->find(code); it != table->end())
            return translate(it->second);
    return QStringLiteral("unknown");
}

// Through errorCode, 715 would give only the general "errorPrint" text, whatever the message says.
QString errorCode715(const QString &message)
{
    if (message == QStringLiteral("ERROR_ALREADY_EXIST"))
        return translate(QStringLiteral("errorAlreadyExist"));
    return translate(message);
}

} // namespace error_text
