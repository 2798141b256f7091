/*
 * Turns each printer operation into a JSON envelope, sends it to the print service and gives back
 * the decoded reply. Every request takes the same path: a params object is put into an envelope,
 * send() passes it to tryRequest(), and that calls HttpClient up to three times. A failed request
 * comes back as an empty Reply and not as an exception. Some operations also empty the Reply when
 * its code is not zero, while others hand it on for the caller to judge. The operations that open,
 * close or list printers first try to get the service running.
 */
#include "core/request/promise.h"

#include "core/channel/ai_channel.h"
#include "core/request/http_client.h"
#include "core/tool/log_utils.h"
#include "core/tool/timing.h"

#include <QDateTime>
#include <QFileInfo>

#include <chrono>

namespace promise {
namespace {

using request_log::describe;

constexpr const char *commonTaskId = "123";
constexpr const char *unattendedTaskId = "007";

std::string text(const QString &value) { return value.toStdString(); }

// The printer id is an empty string for requests that concern no particular printer, such as
// PrinterOpen and the printer lists.
Json envelope(const QString &printerId, const char *funcname, Json params)
{
    Json out = Json::object();
    out["taskid"] = commonTaskId;
    out["printerid"] = text(printerId);
    out["funcname"] = funcname;
    out["params"] = std::move(params);
    out["custom"] = Json::object();
    return out;
}

// The two requests that go without a custom member and with the task id "007".
Json unattendedEnvelope(const QString &printerId, const char *funcname, Json params)
{
    // Starts from the common envelope, so a change to its other members reaches these two requests
    // as well.
    Json out = envelope(printerId, funcname, std::move(params));
    out["taskid"] = unattendedTaskId;
    out.erase("custom");
    return out;
}

// An object with one member (built outside the coroutines: g++ 12 cannot keep a braced JSON
// initialiser with a string literal in a coroutine frame).
Json single(const char *key, int value)
{
    Json out = Json::object();
    out[key] = value;
    return out;
}

QString now() { return QDateTime::currentDateTime().toString(QString::fromUtf8("yyyy-MM-dd HH:mm:ss.zzz")); }

void log(const QString &line) { LogUtils::d(line); }

// The value of the first of the keys that is present and not null.
const Json *firstPresent(const Json &map, std::initializer_list<const char *> keys)
{
    // A null counts as absent: {"baudRate": null, "baud_rate": 9600} gives 9600. The pointer
    // refers into map, so it holds only while map lives unchanged.
    for (const char *key : keys) {
        const auto it = map.find(key);
        if (it != map.end() && !it->is_null())
            return &*it;
    }
    return nullptr;
}

// The value keeps its JSON type: a number stays a number, and only a missing or null one becomes
// the empty string.
Json valueOrEmpty(const Json &map, std::initializer_list<const char *> keys)
{
    const Json *value = firstPresent(map, keys);
    return value ? *value : Json("");
}

// Gives an empty string when the name is missing or not a string, which openType() turns into an
// error. "/dev/ttyUSB0" becomes "ttyUSB0", while "COM3" has no "tty" in it and stays as it is.
QString serialPortName(const Json &device)
{
    const Json *name = firstPresent(device, {"serialNumber", "serial_number"});
    if (!name || !name->is_string())
        return {};
    QString port = QString::fromStdString(name->get<std::string>());
    if (port.contains(QString::fromUtf8("tty")))
        port.remove(QString::fromUtf8("/dev/"));
    return port;
}

// Picks the connection type sent as "type": 0 gives "USB", 1 the serial port's own name, 2 and 3
// "NET". Anything else raises DeviceDescriptionError, including a number written as text or as
// 1.0.
QString openType(const Json &device)
{
    const auto it = device.find("interface");
    if (it == device.end() || !it->is_number_integer())
        throw DeviceDescriptionError("the device description has no integer \"interface\"");
    switch (it->get<long long>()) {
    case 0:
        return QString::fromUtf8("USB");
    case 1: {
        const QString port = serialPortName(device);
        if (port.isEmpty())
            throw DeviceDescriptionError("a serial device needs a port name (serialNumber or serial_number)");
        return port;
    }
    case 2:
    case 3:
        return QString::fromUtf8("NET");
    default:
        throw DeviceDescriptionError("unknown interface " + std::to_string(it->get<long long>()));
    }
}

// Counts the bytes that hex text stands for, leaving out white space: "1B 40" has four digits and
// gives 2. An odd last digit is dropped by the division, so "1B4" gives 1.
int byteCount(const QString &hex)
{
    int digits = 0;
    for (const QChar c : hex)
        if (!c.isSpace())
            ++digits;
    return digits / 2;
}

// For log lines only. Replies to secret requests need their secrecy passed in, as the default is
// plain.
QString replyText(const Reply &reply, Secrecy secrecy = Secrecy::plain)
{
    return reply ? describe(*reply, secrecy) : QString::fromUtf8("null");
}

} // namespace

// Strict about the type: the string "0", 0.0 and a missing code all count as not zero. A reply
// that is not an object has no code to find, so it gives false too.
bool codeIsZero(const Json &reply)
{
    const auto it = reply.find("code");
    return it != reply.end() && it->is_number_integer() && it->get<long long>() == 0;
}

// Makes at most three calls, one first and two repeats, as long as the response has no result.
// Only the missing result leads to a repeat; a reply with a non-zero code is returned at once.
// There is no pause between the calls.
QCoro::Task<HttpResponse> tryRequest(Json envelope, Secrecy secrecy)
{
    try {
        // The envelope is passed without being moved, because the repeats send it again. An
        // exception from this first call goes to the outer handlers and ends in an empty response
        // without repeats.
        HttpResponse last = co_await HttpClient::instance().request(envelope, secrecy);
        int calls = 1;
        while (!last.result && calls < 3) {
            log("*** tryRequest ***  meet exception,try time start");
            log(QString::fromUtf8("*** tryRequest ***meet exception，try count:") + QString::number(calls - 1));
            // An exception in a repeat uses up one call and leaves last as it was, so the loop can
            // go on.
            try {
                last = co_await HttpClient::instance().request(envelope, secrecy);
            } catch (const std::exception &e) {
                request_log::print(QString::fromUtf8("请求异常 ") + QString::fromUtf8(e.what()));
            }
            ++calls;
            log("*** tryRequest *** meet exception,try time end");
        }
        co_return last;
    } catch (const std::exception &e) {
        request_log::print(QString::fromUtf8("请求异常 ") + QString::fromUtf8(e.what()));
    } catch (...) {
        request_log::print(QString::fromUtf8("请求异常 unknown error"));
    }
    co_return HttpResponse{};
}

namespace {
// Sends an envelope and gives the decoded reply, or none.
QCoro::Task<Reply> send(Json env, Secrecy secrecy = Secrecy::plain)
{
    HttpResponse response = co_await tryRequest(std::move(env), secrecy);
    // tryRequest() has used up its calls by now, so an empty Reply is final for this envelope.
    if (!response.result)
        co_return std::nullopt;
    co_return std::move(response.data);
}
} // namespace

// Asks for the status, tries an installation when the service is not running, and asks once more,
// so true means that the last status query said so. Exceptions are logged and become false. The
// operations here do not read the answer and send their request either way.
QCoro::Task<bool> _ensureZunoServiceRunning()
{
    try {
        const bool running = co_await AiChannel::instance().getServiceStatus();
        if (running)
            co_return true;
        log("*** _ensureZunoServiceRunning *** ZUNO service not running, try InstallService");
        co_await AiChannel::instance().InstallService();
        co_return co_await AiChannel::instance().getServiceStatus();
    } catch (const std::exception &e) {
        log(QString::fromUtf8("*** _ensureZunoServiceRunning *** error: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        log("*** _ensureZunoServiceRunning *** error: unknown error");
    }
    co_return false;
}

// A device description that openType() rejects raises DeviceDescriptionError to the awaiting
// caller before anything is sent. This is separate from a failed request, which gives an empty
// Reply.
QCoro::Task<Reply> printerOpen(Json device)
{
    co_await _ensureZunoServiceRunning();
    log(QString::fromUtf8("*** printerOpen ***  打印机连接获取的数据 ") + describe(device, Secrecy::plain));
    const QString type = openType(device);
    log(QString::fromUtf8("desc:") + type);

    Json params = Json::object();
    params["model"] = "ANY";
    params["desc"] = "";
    params["type"] = text(type);
    // Both spellings of a key are accepted, the camel case one first. Missing settings are sent as
    // empty strings, so the request has the same members for every kind of device.
    params["baunrate"] = valueOrEmpty(device, {"baudRate", "baud_rate"});
    params["party"] = valueOrEmpty(device, {"parityCheck", "parity_check"});
    params["databit"] = "";
    params["stopbit"] = valueOrEmpty(device, {"stopBit", "stop_bit"});
    params["control"] = valueOrEmpty(device, {"control"});
    params["sn"] = valueOrEmpty(device, {"sn"});
    params["ip"] = valueOrEmpty(device, {"ip"});
    params["port"] = valueOrEmpty(device, {"port"});

    Json env = envelope(QString(), "PrinterOpen", std::move(params));
    log(QString::fromUtf8("*** printerOpen ***  params:") + describe(env, Secrecy::plain));
    Reply reply = co_await send(std::move(env));
    log("*** printerOpen ***  end");
    co_return reply;
}

// Repeats until the code is zero, six requests are out or the watch answers false. Five pauses of
// 300 ms lie between six requests, 1.5 s in all. As each send() can itself make three calls, up to
// 18 calls may go out. After a failure the last reply is returned, which may be empty.
QCoro::Task<Reply> printerClose(QString printerId, ReplyWatch watch)
{
    constexpr int maxRequests = 6;
    constexpr std::chrono::milliseconds pause{300};

    co_await _ensureZunoServiceRunning();
    log(QString::fromUtf8("*** printerClose ***  Start printer close. printerId is:") + printerId);
    Reply reply;
    for (int sent = 1;; ++sent) {
        reply = co_await send(envelope(printerId, "PrinterClose", single("trytime", 2)));
        // The watch sees every reply, including an empty one and the successful one. Its answer
        // matters only after a failure, because the success check comes first.
        const bool goOn = !watch || watch(reply);
        if (reply && codeIsZero(*reply)) {
            log(QString::fromUtf8("*** printerClose ***  success. printerId:") + printerId);
            co_return reply;
        }
        // Tested before the pause, so nobody waits 300 ms after the last request.
        if (sent == maxRequests || !goOn)
            break;
        log(QString::fromUtf8("*** printerClose ***  retry %1/5 failed, waiting... printerId:").arg(sent) + printerId);
        co_await timing::sleep(pause);
    }
    log(QString::fromUtf8("*** printerClose ***  end (after retries). printerId:") + printerId);
    co_return reply;
}

QCoro::Task<Reply> setDelayTime(QString printerId)
{
    log(QString::fromUtf8("SetDelayTime ---> Start printer id") + printerId);
    Reply reply = co_await send(envelope(printerId, "SetDelayTime", single("time", 20)));
    if (!reply)
        log("SetDelayTime ---> null");
    log(QString::fromUtf8("SetDelayTime ---> end printer id") + printerId);
    co_return reply;
}

// Unlike setDelayTime(), this empties the Reply on a non-zero code, so a caller that gets one can
// take the code as zero. The service's own error text does not reach the caller.
QCoro::Task<Reply> getPrinterList(QString type)
{
    co_await _ensureZunoServiceRunning();
    log("***getPrinterList*** Start read getPrinterList");
    Json params = Json::object();
    params["type"] = text(type);
    params["timeout"] = 5000;
    Reply reply = co_await send(envelope(QString(), "GetPrinterList", std::move(params)));
    if (!reply) {
        log("GetPrinterList ---> null");
        co_return std::nullopt;
    }
    if (!codeIsZero(*reply)) {
        log("***getPrinterList*** End read getPrinterList");
        co_return std::nullopt;
    }
    co_return reply;
}

// Gives only the list inside the reply, not the reply itself: {"code": 0, "custom":
// {"printerlist": [...]}} comes back as [...]. An empty list is a present Reply and so differs
// from a failure.
QCoro::Task<Reply> getUsablePrinterList()
{
    co_await _ensureZunoServiceRunning();
    Reply reply = co_await send(envelope(QString(), "GetUseablePrinterList", Json::object()));
    if (!reply) {
        log("GetUseablePrinterList ---> null");
        co_return std::nullopt;
    }
    if (!codeIsZero(*reply))
        co_return std::nullopt;
    // find() is used at each level because a missing member must give an empty Reply. A null list
    // counts as missing; the type of any other value is not checked.
    const auto custom = reply->find("custom");
    if (custom == reply->end() || !custom->is_object())
        co_return std::nullopt;
    const auto list = custom->find("printerlist");
    if (list == custom->end() || list->is_null())
        co_return std::nullopt;
    co_return *list;
}

// The reply is handed on whatever its code. The secrecy goes both to the log line of the envelope
// and to send(), since data is part of the params.
QCoro::Task<Reply> getResponseData(QString printerId, QString data, int type, int clearBuffer, Secrecy secrecy)
{
    const QString head = QString::fromUtf8("*** getResponseData ***   WriteAndReadData_Value_Key");
    Json params = Json::object();
    params["data"] = text(data);
    params["clearbuffer"] = clearBuffer;
    // Only 0 means "key"; every other number means "value".
    params["type"] = type == 0 ? "key" : "value";
    Json env = envelope(printerId, "WriteAndReadData_Value_Key", std::move(params));

    log("requestTime is 3");
    log(head + QString::fromUtf8(" begin"));
    log(head + QString::fromUtf8(" printerId ") + printerId + QString::fromUtf8(" params") + describe(env, secrecy));
    Reply reply = co_await send(std::move(env), secrecy);
    if (!reply)
        log(head + QString::fromUtf8(" response data is null"));
    log(head + QString::fromUtf8(" printerId ") + printerId + QString::fromUtf8(" end"));
    co_return reply;
}

// Uses another service function than getResponseData(), and clears the buffer on every call
// instead of leaving that to the caller.
QCoro::Task<Reply> getResponseDataOld(QString printerId, QString data, int tryTime, Secrecy secrecy)
{
    Json params = Json::object();
    params["data"] = text(data);
    params["trytime"] = tryTime;
    params["clearbuffer"] = 1;
    params["waitbeforereading"] = 100;
    params["customwaittime"] = 100;
    co_return co_await send(envelope(printerId, "WriteAndReadDataExist", std::move(params)), secrecy);
}

// Sends empty data, so the call is about what the printer has to say.
QCoro::Task<Reply> getResponseDataEOF(QString printerId)
{
    Json params = Json::object();
    params["data"] = "";
    params["trytime"] = 10;
    params["clearbuffer"] = 1;
    Reply reply = co_await send(envelope(printerId, "WriteAndReadDataEOF", std::move(params)));
    log(reply ? QString::fromUtf8("WriteAndReadDataEOF ---> ") + replyText(reply) : QString::fromUtf8("WriteAndReadDataEOF ---> null"));
    co_return reply;
}

// Sends no data member at all, only the number of tries.
QCoro::Task<Reply> getReadData(QString printerId, int tryTime)
{
    Reply reply = co_await send(envelope(printerId, "ReadDataExist", single("trytime", tryTime)));
    log(QString::fromUtf8("getReadData ---> ") + replyText(reply));
    co_return reply;
}

QCoro::Task<Reply> getWriteData(QString printerId, QString data, Secrecy secrecy)
{
    Json params = Json::object();
    params["data"] = text(data);
    // The count is worked out from the same hex text that is sent as data, spaces included in the
    // text but not in the count. "1B 40 0A" goes out with num 3.
    params["num"] = byteCount(data);
    Reply reply = co_await send(envelope(printerId, "WriteData", std::move(params)), secrecy);
    log(QString::fromUtf8("*** WriteData ***  ---> ") + replyText(reply, secrecy));
    co_return reply;
}

// As with getPrinterList(), a present Reply has code zero; no reply and a refusal look the same to
// the caller.
QCoro::Task<Reply> getProcess(QString printerId)
{
    Reply reply = co_await send(envelope(printerId, "GetProcess", Json::object()));
    if (!reply) {
        log("GetProcess ---> null");
        co_return std::nullopt;
    }
    if (!codeIsZero(*reply))
        co_return std::nullopt;
    co_return reply;
}

// Whether the file exists is only logged; the request is sent in both cases. The reply is returned
// unjudged, so the caller has to look at its code.
QCoro::Task<Reply> downLoadFile(QString printerId, QString type, QString method, QString path, int packageSize,
                                int prefixEnable, int preMethod, int downloadMethod, QString binParam,
                                QString afterCmd, DownLoadOptions options)
{
    log((QFileInfo::exists(path) ? QString::fromUtf8("downLoadFile文件存在") : QString::fromUtf8("downLoadFile文件不存在")) + path);
    Json params = Json::object();
    params["type"] = text(type);
    params["method"] = text(method);
    params["path"] = text(path);
    params["packagesize"] = packageSize;
    params["checkspace"] = options.checkSpace;
    params["desc"] = text(options.desc);
    params["dfu"] = "";
    params["mixedwhite"] = 0;
    params["halfton"] = 0;
    params["reserve"] = 0;
    params["walign"] = 0;
    params["halign"] = 0;
    params["prefixEnable"] = prefixEnable;
    params["predownload_order"] = options.preDownloadOrder;
    // An updateType of 1 sends 0, and every other value sends 2.
    params["reconnectype"] = options.updateType == 1 ? 0 : 2;
    params["pre_method"] = preMethod;
    params["download_method"] = downloadMethod;
    params["bin_param"] = text(binParam);
    params["after_cmd"] = text(afterCmd);
    Json env = envelope(printerId, "FileDownLoad", std::move(params));
    log(QString::fromUtf8("download params -> ") + describe(env, Secrecy::plain));
    log(QString::fromUtf8("download file updateType -> ") + QString::number(options.updateType));
    co_return co_await send(std::move(env));
}

// Calls the same service function as downLoadFile(), but with four params and no path, so the
// params alone tell the two requests apart.
QCoro::Task<Reply> loadMachineLoadingProgress(QString printerId, int downloadMethod, QString desc)
{
    Json params = Json::object();
    params["type"] = "firmware";
    params["method"] = "diy";
    params["desc"] = text(desc);
    params["download_method"] = downloadMethod;
    Json env = envelope(printerId, "FileDownLoad", std::move(params));
    log(QString::fromUtf8("download params -> ") + describe(env, Secrecy::plain));
    Reply reply = co_await send(std::move(env));
    if (!reply)
        log("FileDownLoad ---> null");
    co_return reply;
}

// Type, method and package size are fixed here, and the package size is the text "1k", where
// downLoadFile() sends a number. The envelope is the one without custom.
QCoro::Task<Reply> downLoadPosImageFile(QString printerId, QString path)
{
    Json params = Json::object();
    params["type"] = "image";
    params["method"] = "common";
    params["desc"] = "USB";
    params["path"] = text(path);
    params["packagesize"] = "1k";
    params["checkspace"] = 1;
    Json env = unattendedEnvelope(printerId, "FileDownLoad", std::move(params));
    log(QString::fromUtf8("downLoadPosImageFile params -> ") + describe(env, Secrecy::plain));
    Reply reply = co_await send(std::move(env));
    if (!reply)
        log("downLoadPosImageFile ---> null");
    co_return reply;
}

// Goes to no particular printer, so the printer id is empty. The log lines around the request give
// its start and end times but not the data, which may be secret.
QCoro::Task<Reply> broadcastSend(QString data, int timeout, Secrecy secrecy)
{
    Json params = Json::object();
    params["data"] = text(data);
    params["timeout"] = timeout;
    log(QString::fromUtf8("broadcastSend WriteAndReadDataExist begin：") + now());
    Reply reply = co_await send(envelope(QString(), "BroadcastSend", std::move(params)), secrecy);
    log(QString::fromUtf8("broadcastSend WriteAndReadDataExist end：") + now());
    if (!reply)
        log("response.data == null");
    co_return reply;
}

// The receiving side of broadcastSend(), as a request of its own: it uses the unattended envelope,
// while broadcastSend() uses the common one. An empty Reply means that no call gave a result.
QCoro::Task<Reply> broadcastRec(int dataType, int timeout)
{
    Json params = Json::object();
    params["timeout"] = timeout;
    params["datatype"] = dataType;
    log(QString::fromUtf8("broadcastRec WriteAndReadDataExist begin：") + now());
    Reply reply = co_await send(unattendedEnvelope(QString(), "BroadcastRecv", std::move(params)));
    log(QString::fromUtf8("broadcastRec WriteAndReadDataExist end：") + now());
    if (!reply)
        log("response.data == null");
    co_return reply;
}

} // namespace promise
