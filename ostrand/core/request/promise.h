#pragma once
// The print-service operations. Each wrapper builds the request envelope
//
//     {"taskid": "123", "printerid": <id>, "funcname": <name>, "params": {...}, "custom": {}}
//
// (keys and params in a fixed order, JSON types kept), sends it through tryRequest (up to three
// HTTP attempts) and gives the decoded reply, or none when no reply came. Wrappers never raise
// for a transport failure; the only errors they raise are stated at the function.
//
// The printer id is the print service's id of an open device (HttpApi::printerIdMap; the empty
// text for a device that has none). Data parameters are hexadecimal text ("1b 40 0a").
//
// Wrappers that carry device data take a request_log::Secrecy: a caller that writes a password
// or key passes Secrecy::secret, and the data then never reaches a log in clear.
#include "core/request/http_response.h"
#include "core/request/request_log.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <stdexcept>

namespace promise {

using Json = nlohmann::ordered_json;
// A decoded reply, or none when the service could not be reached.
using Reply = std::optional<Json>;
using request_log::Secrecy;

// Raised by the text encoders for a character the chosen encoding cannot hold, and by
// printerOpen for a device description it cannot open.
class EncodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class DeviceDescriptionError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Sends one envelope: one HTTP request, and up to two more at once while none succeeded.
// Never raises.
QCoro::Task<HttpResponse> tryRequest(Json envelope, Secrecy secrecy = Secrecy::plain);

// Makes sure the print service runs: asks the host (AiChannel::getServiceStatus); when it does
// not, asks it to install and start it and asks again. Answers the last status; false on any
// error. Never raises.
QCoro::Task<bool> _ensureZunoServiceRunning();

// "PrinterOpen" (after the service check). The device is a map in the device record's JSON
// form (interface, serial_number, baud_rate, parity_check, stop_bit, sn, ip, port) or in the
// add-printer form (interface, serialNumber, baudRate, parityCheck, stopBit, control, sn, ip,
// port). Raises DeviceDescriptionError, before anything is sent, when `interface` is not an
// integer 0..3 or a serial device (1) has no port name.
QCoro::Task<Reply> printerOpen(Json device);

// True when the reply's "code" is the integer 0.
bool codeIsZero(const Json &reply);

// Hears of each reply of a repeated request (none: no reply came); answers whether to go on.
using ReplyWatch = std::function<bool(const Reply &)>;

// "PrinterClose" with trytime 2 (after the service check): up to six requests, 300 ms apart,
// until one answers code 0. Gives that reply, else the last one (or none). The watch, when
// given, hears of every reply and may end the retries early.
QCoro::Task<Reply> printerClose(QString printerId, ReplyWatch watch = {});

// "SetDelayTime" with time 20.
QCoro::Task<Reply> setDelayTime(QString printerId);

// "GetPrinterList" (after the service check) for a port type ("usb", or
// "net(label);net(pos)"), timeout 5000. Gives the reply only when its code is 0.
QCoro::Task<Reply> getPrinterList(QString type);

// "GetUseablePrinterList" (after the service check). Gives the reply's custom.printerlist when
// the code is 0 and the list is there, else none.
QCoro::Task<Reply> getUsablePrinterList();

// "WriteAndReadData_Value_Key": type "key" when type is 0, "value" otherwise.
QCoro::Task<Reply> getResponseData(QString printerId, QString data, int type, int clearBuffer,
                                   Secrecy secrecy = Secrecy::plain);

// "WriteAndReadDataExist" with clearbuffer 1, waitbeforereading 100, customwaittime 100.
QCoro::Task<Reply> getResponseDataOld(QString printerId, QString data, int tryTime = 3,
                                      Secrecy secrecy = Secrecy::plain);

// "WriteAndReadDataEOF" with empty data, trytime 10, clearbuffer 1.
QCoro::Task<Reply> getResponseDataEOF(QString printerId);

// "ReadDataExist": reads what the device has sent.
QCoro::Task<Reply> getReadData(QString printerId, int tryTime = 10);

// "WriteData"; num is the byte count (hex digits without white space, halved).
QCoro::Task<Reply> getWriteData(QString printerId, QString data, Secrecy secrecy = Secrecy::plain);

// "GetProcess": download progress. Gives the reply only when its code is 0.
QCoro::Task<Reply> getProcess(QString printerId);

// The named arguments of downLoadFile.
struct DownLoadOptions {
    int checkSpace = 0;
    QString desc;
    int preDownloadOrder = 0;
    int updateType = 0; // 1: the device does not reconnect after the download (reconnectype 0)
};

// "FileDownLoad" of a file with the nineteen download parameters. The service answers at once;
// progress is then polled with getProcess.
QCoro::Task<Reply> downLoadFile(QString printerId, QString type, QString method, QString path, int packageSize,
                                int prefixEnable, int preMethod, int downloadMethod, QString binParam,
                                QString afterCmd, DownLoadOptions options = {});

// "FileDownLoad" of type firmware, method diy.
QCoro::Task<Reply> loadMachineLoadingProgress(QString printerId, int downloadMethod, QString desc);

// "FileDownLoad" of an image to a receipt printer (task id "007", no custom member).
QCoro::Task<Reply> downLoadPosImageFile(QString printerId, QString path);

// "BroadcastSend" of a packet (hexadecimal text); timeout in ms.
QCoro::Task<Reply> broadcastSend(QString data, int timeout, Secrecy secrecy = Secrecy::plain);

// "BroadcastRecv" (task id "007", no custom member); timeout in ms.
QCoro::Task<Reply> broadcastRec(int dataType, int timeout);

// The text's bytes as two lower-case hex digits each, joined by single blanks: GBK when the
// encoding is exactly "gbk", UTF-8 otherwise. Raises EncodingError for a character GBK cannot
// hold (or a broken UTF-16 surrogate).
QString strToHexStr(const QString &text, const QString &encoding = QStringLiteral("gbk"));

// The same for a Windows code page: 866, 874, 932 (Shift-JIS), 936 (GBK), 949, 950 (Big5),
// 1254, 1256, 1258 (UTF-8); any other number Latin-1. Raises EncodingError for a character the
// code page cannot hold.
QString strToHexStrByCodePage(const QString &text, int codePage);

// The encoder name used for a code page ("cp866", "windows-874", ...).
const char *encodingForCodePage(int codePage);

} // namespace promise
