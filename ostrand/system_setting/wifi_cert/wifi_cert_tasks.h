#pragma once
// The per-device work of the Wi-Fi enterprise certificate page: sending the three PEM texts,
// one PEM text, or the server settings (user name, password, domain, encryption type) to one
// printer of the batch. Each task always ends with a result: every failed item becomes one
// row (its translated label and the service's message); an empty list means success. A
// missing reply counts as a failure with an empty message. Nothing here raises.
//
// Secrets: PEM texts, the password and the other setting values travel as secret requests
// and never reach a log.
#include "core/tool/device/async_task.h"
#include "ui_kit/info_list.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <optional>

namespace wifi_cert {

using Json = nlohmann::ordered_json;
using TaskParams = SinglePrinterTaskParams;
using TaskResult = SinglePrinterTaskCommonResult<InfoItem>;

// Device command names of the three certificates.
inline constexpr const char *clientKeyCommand = "wifi_client_key";
inline constexpr const char *clientCertCommand = "wifi_client_cert";
inline constexpr const char *rootCaCommand = "wifi_root_ca";

// Server-setting keys (text keys of 32 bytes).
inline constexpr int usernameKeyId = 160;
inline constexpr int passwordKeyId = 125;
inline constexpr int domainKeyId = 161;
// Each server setting is a text key of this many bytes (UTF-8, padded with zero bytes).
inline constexpr int serverSettingLength = 32;

// The label key of a command name: "clientKey", "clientCert", "rootCA"; another name unchanged.
QString pemCmdLabel(const QString &commandName);

// data: "clientKey", "clientCert", "rootCA" (PEM texts). Sends the certificate, the key and
// the CA, always all three, and lists the failed ones in that order.
QCoro::Task<TaskResult> singlePrinterWriteCertificateTask(TaskParams params);
// data: "fileData" (PEM text), "doCommandCode" (command name).
QCoro::Task<TaskResult> singlePrinterWriteSinglePemTask(TaskParams params);
// data: "username", "password", "domain" (untrimmed; a value empty after trimming is not
// sent). Then, with an encryption-type item, the item "secretType" = modeType; then do
// "save_param_zone" whatever happened before.
QCoro::Task<TaskResult> singlePrinterWriteServerSetupTask(TaskParams params, int modeType,
                                                         std::optional<Json> encryptionTypeFieldSource);

} // namespace wifi_cert
