/*
 * Asks a printer for its version, serial number, model name or machine code. The configured reads
 * take an item from the model's PrinterInfoConfig and let getDeviceInfo() build a key or value
 * command from it; the others send fixed command texts. The reply's data text then goes through
 * the decoding that belongs to the command. A null reply becomes empty text, while a reply of the
 * wrong shape is thrown as ReplyError to the awaiting caller. getShowVersionTag() sends nothing
 * and only matches names.
 */
#include "core/tool/device/read_data.h"

#include "core/request/promise.h"
#include "core/tool/command/custom_instruction.h"
#include "core/tool/command/hex_transfer.h"
#include "core/tool/config/data_converter.h"
#include "core/tool/config/sort_print_dll.h"
#include "core/tool/config/system_config.h"
#include "core/tool/log_utils.h"

#include <QStringDecoder>

namespace read_data {
namespace {

using Json = nlohmann::ordered_json;

// Passed to promise::getResponseData() with the command. It does not decide the decoder: the fixed
// model and machine code value commands go out with kKeyRead, yet their answers are decoded by
// readValData().
constexpr int kKeyRead = 0;
constexpr int kValueRead = 1;

QString describe(const promise::Reply &reply)
{
    return reply ? QString::fromStdString(reply->dump()) : QStringLiteral("null");
}

// The reply's "data" text; a reply without one is an error.
QString replyData(const Json &reply)
{
    // On a reply that is no object find() gives end(), so an array or a number ends in the same
    // error.
    const auto data = reply.find("data");
    if (data == reply.end() || !data->is_string())
        throw ReplyError("the reply has no data text: " + reply.dump());
    return QString::fromStdString(data->get<std::string>());
}

template <typename T>
T field(const Json &item, const char *name)
{
    const auto it = item.find(name);
    if (it == item.end())
        throw ReplyError(std::string("the configured item has no ") + name + ": " + item.dump());
    // The type check is the library's: an int field given as 4.7 is cut to 4 without an error,
    // while IsEnable written as 1 instead of true raises.
    try {
        return it->get<T>();
    } catch (const nlohmann::json::exception &) {
        throw ReplyError(std::string("the configured item's ") + name + " has the wrong type: " + item.dump());
    }
}

// The model's PrinterInfoConfig item, or none when the model has no entry.
std::optional<Json> identityItem(const QString &model, const char *member)
{
    // Searches the whole document and not the selected entry, so a device can be read whatever
    // model is selected at the moment.
    const auto entry = system_config::findModelEntry(DataConverter::instance().jsonData(), model);
    if (!entry)
        return std::nullopt;
    const auto info = entry->find("PrinterInfoConfig");
    if (info == entry->end() || !info->is_object() || !info->contains(member))
        return Json::object(); // read as an item without its fields: an error at getDeviceInfo
    // The const operator[] requires the member to exist, which the contains() check above ensures.
    return (*info)[member];
}

QCoro::Task<QString> readVersionLogged(QString model, QString printerId, QString tag)
{
    LogUtils::d("***" + tag + "***  Start. Param model is " + model);
    const auto item = identityItem(model, "PrinterVersion");
    if (!item) {
        LogUtils::d("********" + tag + "******** no " + model + " in configAll.read sn fail then return ");
        co_return QString();
    }
    LogUtils::d("***" + tag + "***  Start read Version printerId " + printerId);
    // An item that is disabled or of another kind gives none, and a missing reply gives empty
    // text; both end as empty text here, so callers can't tell them apart.
    const QString version = (co_await getDeviceInfo(*item, printerId)).value_or(QString());
    LogUtils::d("********" + tag + "********End read Version. version > " + version + " printerId > " + printerId);
    co_return version;
}

// Takes the id by reference, so the caller must keep it alive until the task ends. Both callers
// await it directly with a parameter held in their own coroutine frame.
QCoro::Task<QString> modelByKey(const QString &printerId)
{
    const promise::Reply reply =
        co_await promise::getResponseData(printerId, QString::fromLatin1(modelKeyCommand), kKeyRead, 1);
    co_return reply ? readKeyData(custom_instruction::KeyText, replyData(*reply)) : QString();
}

} // namespace

QCoro::Task<std::optional<QString>> getDeviceInfo(Json item, QString printerId)
{
    LogUtils::d(QStringLiteral("*** getDeviceInfo ***  get Device Info Start"));
    // All six fields are read before IsEnable is looked at, so a disabled item without a ValID
    // still raises, and a key item needs a ValID it won't use.
    const int keyId = field<int>(item, "KeyID");
    const int keyType = field<int>(item, "KeyType");
    const int keyLength = field<int>(item, "KeyLength");
    const QString valId = QString::fromStdString(field<std::string>(item, "ValID"));
    const bool enabled = field<bool>(item, "IsEnable");
    const int functionType = field<int>(item, "FunctionType");

    if (enabled && functionType == 1) {
        const promise::Reply reply =
            co_await promise::getResponseData(printerId, custom_instruction::getKey(keyId, keyType, keyLength), kKeyRead, 1);
        LogUtils::d("********getDeviceInfo1********:" + describe(reply) + " printerId >" + printerId);
        co_return reply ? readKeyData(keyType, replyData(*reply)) : QString();
    }
    if (enabled && functionType == 2) {
        const promise::Reply reply =
            co_await promise::getResponseData(printerId, custom_instruction::getVal(valId), kValueRead, 1);
        LogUtils::d("********getDeviceInfo2******** getDeviceInfo2:" + describe(reply) + " printerId >" + printerId);
        co_return reply ? readValData(replyData(*reply)) : QString();
    }
    LogUtils::d(QStringLiteral("*** getDeviceInfo ***  get Device Info end"));
    // None means that no request was sent, unlike the empty text of a request without a reply.
    co_return std::nullopt;
}

QCoro::Task<QString> readVersion(QString model, QString printerId)
{
    co_return co_await readVersionLogged(model, printerId, QStringLiteral("getVersion"));
}

QCoro::Task<SnVersion> getSnVersion(QString model, QString printerId)
{
    SnVersion result;
    result.version = co_await readVersionLogged(model, printerId, QStringLiteral("getSnVersion"));
    co_return result;
}

QCoro::Task<QString> readPrintSnByCmd(QString model, QString printerId)
{
    LogUtils::d("*** readSNByCmd ***  Start. Param model is " + model + ",printerId is" + printerId);
    const auto item = identityItem(model, "PrinterSN");
    if (!item) {
        LogUtils::d("********readSNByCmd******** no " + model + " in configAll.read sn fail then return ");
        co_return QString();
    }
    const QString sn = (co_await getDeviceInfo(*item, printerId)).value_or(QString());
    LogUtils::d("*** readSNByCmd ***  Start read sn. printerId " + printerId + ",sn" + sn);
    co_return sn;
}

QCoro::Task<QString> getShowVersionTag(QString model)
{
    LogUtils::d(QStringLiteral("***getShowVersionTag*** match with configAll Start "));
    // An entry of its own wins over a group; the group lookup runs only for models the document
    // does not list.
    if (system_config::hasModelEntry(DataConverter::instance().jsonData(), model)) {
        LogUtils::d("********getShowVersionTag******** end.There has specified model configuration " + model);
        co_return model;
    }
    LogUtils::d("********getShowVersionTag******** There is no specified model configuration " + model);
    const QString group = sortPrintDll::getCommonConfigName(model);
    LogUtils::d("********getShowVersionTag******** match with configAll end.  Read the generic configuration document named-> "
                + group);
    co_return group;
}

QCoro::Task<QString> getDeviceModelTypeInfo(QString printerId)
{
    LogUtils::d(QStringLiteral("*** getDeviceModelTypeInfo *** Start"));
    QString name = co_await modelByKey(printerId);
    // The second request goes out only after an empty name, whether from a missing reply or from
    // the decoder. A first reply without data text throws out of modelByKey() and never reaches
    // this fallback.
    if (name.isEmpty()) {
        const promise::Reply reply =
            co_await promise::getResponseData(printerId, QString::fromLatin1(modelValueCommand), kKeyRead, 1);
        LogUtils::d("*** getDeviceModelTypeInfo *** get machine model by key is null,start use val,res is"
                    + describe(reply));
        name = reply ? readValData(replyData(*reply)) : QString();
    }
    LogUtils::d("*** getDeviceModelTypeInfo *** analysis device model data is:" + name);
    LogUtils::d(QStringLiteral("*** getDeviceModelTypeInfo *** end"));
    co_return name;
}

QCoro::Task<QString> cloudGetDeviceModelTypeInfo(QString printerId)
{
    LogUtils::d(QStringLiteral("*** getDeviceModelTypeInfo *** Start"));
    QString name = co_await modelByKey(printerId);
    LogUtils::d("*** getDeviceModelTypeInfo *** read machine type by key,result is" + name);
    if (name.isEmpty()) {
        LogUtils::d(QStringLiteral("*** getDeviceModelTypeInfo *** read machine type by type2"));
        const promise::Reply reply =
            co_await promise::getResponseData(printerId, QString::fromLatin1(escPosNameCommand), kKeyRead, 1);
        LogUtils::d("*** getDeviceModelTypeInfo *** read machine type by type2,res: " + describe(reply));
        const std::vector<qint64> values =
            reply ? hex_transfer::removeTrailingZerosFromHexString(replyData(*reply)) : std::vector<qint64>{};
        QByteArray bytes;
        for (qint64 value : values) {
            // Without this check the cast would keep only the low byte: 0x141 would become 0x41
            // and put a false "A" into the name.
            if (value < 0 || value > 0xFF)
                throw ReplyError("the name answer holds a value that is not a byte");
            bytes.append(static_cast<char>(value));
        }
        // Only one leading 0x5F is dropped. Since 0x5F is also the underscore, later ones stay
        // part of the name: 5F 41 5F 42 gives "A_B".
        const bool framed = !bytes.isEmpty() && static_cast<unsigned char>(bytes[0]) == 0x5F;
        if (framed)
            bytes.remove(0, 1);
        // Stateless makes a sequence cut off at the end count as an error instead of being kept
        // for a next chunk. decode() converts lazily, so hasError() is asked only after the
        // assignment to name has done the work.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        name = utf8.decode(bytes);
        if (utf8.hasError())
            throw ReplyError("the name answer is not UTF-8 text");
        if (!values.empty())
            LogUtils::d((framed ? QStringLiteral("read machine type start with 0x5f,Parse is ")
                                : QStringLiteral("read machine type start without 0x5f,Parse is "))
                        + name);
    }
    LogUtils::d("*** getDeviceModelTypeInfo *** analysis device model data is:" + name);
    LogUtils::d(QStringLiteral("*** getDeviceModelTypeInfo *** end"));
    co_return name;
}

QCoro::Task<QString> getMachineCode(QString printerId)
{
    LogUtils::d("*** getMachineCode *** Start,printerId is" + printerId);
    const promise::Reply reply =
        co_await promise::getResponseData(printerId, QString::fromLatin1(machineCodeCommand), kKeyRead, 1);
    LogUtils::d("*** getMachineCode *** get machine code by val,res is" + describe(reply));
    // There is no second request here: without a reply the code is simply empty.
    const QString code = reply ? readValData(replyData(*reply)) : QString();
    LogUtils::d("*** getMachineCode *** analysis device model data is:" + code);
    LogUtils::d(QStringLiteral("*** getMachineCode *** end"));
    co_return code;
}

} // namespace read_data
