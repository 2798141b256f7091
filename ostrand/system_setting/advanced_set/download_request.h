#pragma once
// The "FileDownLoad" request of one device's download, by kind of file: a kind whose method is
// "diy" takes its parameters from the model's configuration, every other method is sent with
// fixed values. Also the serial description a serial device is addressed with.
#include "core/request/promise.h"
#include "orm/update_param.h"

#include <QString>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

namespace download_request {

using Json = nlohmann::ordered_json;

// The maker's USB vendor id as the descriptor of the WQD9 firmware method names it.
inline constexpr const char *makerUsbVendorId = "0x2E3C";

// A required configuration key is missing or of the wrong type: the request cannot be built.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The parameters of promise::downLoadFile.
struct FileDownloadRequest {
    QString type;
    QString method;
    QString path;
    int packageSize = 0;
    int prefixEnable = 0;
    int preMethod = 0;
    int downloadMethod = 1;
    QString binParam;
    QString afterCmd;
    promise::DownLoadOptions options;
};

// The request for one device. data holds "type", "method", "path" and optionally "vidPid"; the
// firmware method rewrite and the screen and Bluetooth kinds rewrite its "type" and "method".
// comDesc: the device's serial description ("" for other devices). Raises ConfigError.
FileDownloadRequest build(QVariantMap &data, const std::optional<orm::UpdateParam> &updateParam,
                          const Json &fileConfig, const QString &comDesc);

// The source block of a kind text ("" for none): the diy rows of the request table.
Json sourceBlock(const QString &kindText, const std::optional<orm::UpdateParam> &updateParam, const Json &fileConfig);

// "COM3,115200,N,8,1,n" for a serial device row (interface 1) of HttpApi::printerAllList; the
// empty text for another interface or a device without a row.
QString buildComDesc(qint64 deviceId);

// Typed reads of a configuration block. Required ones raise ConfigError.
int requiredInt(const Json &block, const char *key);
int optionalInt(const Json &block, const char *key, int fallback);
QString requiredText(const Json &block, const char *key);
QString optionalText(const Json &block, const char *key, const QString &fallback);
bool optionalBool(const Json &block, const char *key, bool fallback);

} // namespace download_request
