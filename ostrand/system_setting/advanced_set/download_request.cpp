/*
 * Turns one device's download data into the parameters of a "FileDownLoad" request and builds the
 * text that addresses a serial device. build() first settles the method, then looks for a table
 * row if the method is "diy", and either reads that row's configuration block or uses fixed
 * values. The typed readers raise ConfigError on a value of the wrong type, with optionalBool as
 * the exception. build() also writes a changed method or type back into the caller's map, so data
 * can change along with the returned request.
 */
#include "system_setting/advanced_set/download_request.h"

#include "core/request/http_api.h"
#include "core/tool/config/fuction_type.h"
#include "system_setting/advanced_set/update_kinds.h"

namespace download_request {
namespace {

bool sameText(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// What a diy kind sends and how strictly its configuration is read. The two defaults and
// downloadMethodOptional matter only when configuredDefaults is true.
struct KindRow {
    const char *kindText;
    const char *typeSent;
    bool configuredDefaults; // screen and Bluetooth kinds: optional keys with defaults
    int checkSpace;
    int preDownloadOrder;
    const char *desc;
    int preMethodDefault;
    const char *binParamDefault;
    // True lets an absent download_method count as 0; false makes the key required even in a row
    // with configuredDefaults.
    bool downloadMethodOptional;
};

// The diy rows, in the order they are tried.
constexpr KindRow kRows[] = {
    {update_kinds::firmware, "firmware", false, 0, 0, "", 0, "", false},
    {update_kinds::wifiFirmware, "wifi firmware", false, 0, 0, "", 0, "", false},
    {update_kinds::font, "font", false, 0, 0, "", 0, "", false},
    {update_kinds::webFile, "webfile", false, 1, 0, "USB", 0, "", false},
    {update_kinds::screenResource, "firmware", true, 1, 1, "USB", 7, "", false},
    {update_kinds::screenFirmware, "firmware", true, 1, 1, "USB", 6, "", false},
    {update_kinds::btFirmware, "firmware", true, 1, 0, "USB", 10, "file", true},
};

const Json &keyOf(const Json &block, const char *key) { return update_kinds::member(block, key); }

} // namespace

int requiredInt(const Json &block, const char *key)
{
    const Json &value = keyOf(block, key);
    if (!value.is_number_integer())
        throw ConfigError(std::string("the configuration value ") + key + " is missing or not a whole number");
    return value.get<int>();
}

int optionalInt(const Json &block, const char *key, int fallback)
{
    const Json &value = keyOf(block, key);
    // Null takes the fallback, while a value of another type raises, so a mistyped setting is not
    // silently replaced by the default.
    if (value.is_null())
        return fallback;
    if (!value.is_number_integer())
        throw ConfigError(std::string("the configuration value ") + key + " is not a whole number");
    return value.get<int>();
}

QString requiredText(const Json &block, const char *key)
{
    const Json &value = keyOf(block, key);
    if (!value.is_string())
        throw ConfigError(std::string("the configuration value ") + key + " is missing or not a text");
    return QString::fromStdString(value.get<std::string>());
}

QString optionalText(const Json &block, const char *key, const QString &fallback)
{
    const Json &value = keyOf(block, key);
    if (value.is_null())
        return fallback;
    if (!value.is_string())
        throw ConfigError(std::string("the configuration value ") + key + " is not a text");
    return QString::fromStdString(value.get<std::string>());
}

// Unlike the other optional readers this one does not raise on a wrong type: a value such as 1 or
// "true" in quotes gives the fallback.
bool optionalBool(const Json &block, const char *key, bool fallback)
{
    const Json &value = keyOf(block, key);
    return value.is_boolean() ? value.get<bool>() : fallback;
}

// Returns a copy of the block. The font and web file kinds come first because they read fileConfig
// and so work without updateParam; the other kinds give a null Json when it is empty.
Json sourceBlock(const QString &kindText, const std::optional<orm::UpdateParam> &updateParam, const Json &fileConfig)
{
    if (sameText(kindText, update_kinds::font))
        return keyOf(fileConfig, "FontParam");
    if (sameText(kindText, update_kinds::webFile))
        return keyOf(fileConfig, "WebFileDownloadParam");
    if (!updateParam)
        return Json();
    if (sameText(kindText, update_kinds::firmware))
        return updateParam->printerUpdateParam;
    if (sameText(kindText, update_kinds::wifiFirmware))
        return updateParam->wiFiUpdateParam;
    if (sameText(kindText, update_kinds::screenResource))
        return updateParam->screenReSourceUpdateParam;
    if (sameText(kindText, update_kinds::screenFirmware))
        return updateParam->screenFirmwareUpdateParam;
    if (sameText(kindText, update_kinds::btFirmware))
        return updateParam->bluetoothUpdateParam;
    return Json();
}

FileDownloadRequest build(QVariantMap &data, const std::optional<orm::UpdateParam> &updateParam,
                          const Json &fileConfig, const QString &comDesc)
{
    FileDownloadRequest request;
    QString type = data.value(QStringLiteral("type")).toString();
    QString method = data.value(QStringLiteral("method")).toString();
    const QString vidPid = data.value(QStringLiteral("vidPid")).toString();
    int updateType = 0;
    QString desc;
    bool rewritten = false;

    if (sameText(type, update_kinds::firmware)) {
        updateType = updateParam ? optionalInt(updateParam->printerUpdateParam, "Update_type", 0) : 0;
        // The rewrite precedes the row look-up, so the "diy" test below sees the new method.
        // rewritten is kept for the choice of the fixed values further down.
        if (sameText(method, fuction_type::functionType(10))) {
            method = fuction_type::functionType(2);
            data.insert(QStringLiteral("method"), method);
            rewritten = true;
        }
    }

    // Stays null for a method other than "diy" and for a diy type without a row; both take the
    // fixed values in the else branch.
    const KindRow *row = nullptr;
    if (sameText(method, QStringLiteral("diy"))) {
        for (const KindRow &candidate : kRows) {
            if (sameText(type, QString::fromLatin1(candidate.kindText))) {
                row = &candidate;
                break;
            }
        }
    }

    if (row) {
        const Json block = sourceBlock(type, updateParam, fileConfig);
        if (row->configuredDefaults) {
            request.packageSize = optionalInt(block, "PackageLength", 0);
            request.preMethod = optionalInt(block, "pre_method", row->preMethodDefault);
            // The configured number is sent one higher: 0 becomes 1, and a Bluetooth block without
            // the key gives 0 + 1 = 1. The screen kinds raise ConfigError without it.
            request.downloadMethod = (row->downloadMethodOptional ? optionalInt(block, "download_method", 0)
                                                                  : requiredInt(block, "download_method")) + 1;
            request.binParam = optionalText(block, "bin_param", QString::fromLatin1(row->binParamDefault));
        } else {
            request.packageSize = requiredInt(block, "PackageLength");
            request.preMethod = requiredInt(block, "pre_method");
            request.downloadMethod = requiredInt(block, "download_method") + 1;
            request.binParam = requiredText(block, "bin_param");
            request.afterCmd = requiredText(block, "after_cmd");
        }
        // Done after the block has been read, so a ConfigError leaves the type in data as it was.
        // A screen resource, for example, goes out as "firmware".
        type = QString::fromLatin1(row->typeSent);
        data.insert(QStringLiteral("type"), type);
        request.options.checkSpace = row->checkSpace;
        request.options.preDownloadOrder = row->preDownloadOrder;
        desc = QString::fromLatin1(row->desc);
    } else {
        request.packageSize = rewritten ? 2 : 0;
        request.preMethod = 0;
        request.downloadMethod = 1;
        if (rewritten)
            desc = QStringLiteral("USB,vid=%1,pid=0x7008,model=WQD9").arg(QLatin1String(makerUsbVendorId));
    }

    // The description is settled by rank: a serial description beats the vidPid text, which beats
    // the row's or the fixed one. A comDesc of "COM3,115200,N,8,1,n" is therefore sent whatever
    // was set before.
    if (!vidPid.isEmpty() && method == QLatin1String("dfu-standard"))
        desc = QStringLiteral("USB,") + vidPid;
    if (!comDesc.isEmpty())
        desc = comDesc;

    request.type = type;
    request.method = method;
    request.path = data.value(QStringLiteral("path")).toString();
    request.prefixEnable = 0;
    request.options.updateType = updateType;
    request.options.desc = desc;
    return request;
}

QString buildComDesc(qint64 deviceId)
{
    for (const ItemPtr &item : HttpApi::printerAllList) {
        if (!item || item->deviceRecord.id != deviceId)
            continue;
        const orm::TbDevice &device = item->deviceRecord;
        if (device.interface != 1)
            return {};
        // A path is cut to its last part: "/dev/ttyUSB0" gives "ttyUSB0", while "COM3" stays
        // whole.
        QString port = device.serialNumber.value_or(QString());
        if (const int slash = port.lastIndexOf(QLatin1Char('/')); slash >= 0)
            port = port.mid(slash + 1);
        // With 115200, "N" and "1" this gives "ttyUSB0,115200,N,8,1,n". Missing values leave 0 for
        // the baud rate and empty texts for the other two, as in "COM3,0,,8,,n".
        return QStringLiteral("%1,%2,%3,8,%4,n")
            .arg(port)
            .arg(device.baudRate.value_or(0))
            .arg(device.parityCheck.value_or(QString()), device.stopBit.value_or(QString()));
    }
    return {};
}

} // namespace download_request
