#pragma once
// The per-model configuration as the pages read it.
//
// systemConfig(): the merged document (DataConverter). initSystemConfig() starts reading it at
// start-up on a thread of its own; the first call of systemConfig() waits for that reading and
// takes the document, which never changes afterwards.
// batchPrinterConfig(): the entry of the model in use, or none (never selected, or the last
// selection failed). Every selection replaces it; logout does not clear it.
//
// The accessors read one member of the selected entry and answer a copy (the selection may
// change while a caller waits), or the default given below when the member or the selection is
// missing. Nothing here raises except getBasicConfigList() (a page whose "IsEnable" is not a
// truth value). All of it is used from the UI event loop.
//
// Selecting the entry of the first device of the batch (getBatchPrinterConfig) needs the
// shared device state and lives with the device tools (core/tool/device/batch_config.h).
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace system_config {

using Json = nlohmann::ordered_json;

// The merged document; an empty object before initSystemConfig().
const Json &systemConfig();
// Starts reading DataConverter::instance().jsonData(), which systemConfig() then answers.
void initSystemConfig();
// Replaces the document (tests, and tools that build a document of their own).
void setSystemConfig(Json document);

// The selected model entry.
const std::optional<Json> &batchPrinterConfig();
// Replaces the selection (the selection functions; tests).
void setBatchPrinterConfig(std::optional<Json> entry);

// The first entry of document["ModelList"] whose "ModelName" equals model exactly
// (case-sensitive); none when there is none. A repeated name is not an error: the first wins.
std::optional<Json> findModelEntry(const Json &document, const QString &model);
// True when some entry of document["ModelList"] has that "ModelName".
bool hasModelEntry(const Json &document, const QString &model);

// Selects the entry of model in systemConfig(). Found: batchPrinterConfig() = the entry and
// true. Not found: batchPrinterConfig() = none, the toast failureToast (shown as written) and
// false.
bool selectModel(const QString &model, const QString &failureToast);

// Selects the entry of a model chosen without a connected printer; on failure the toast
// "获取当前连接打印机配置失败2！".
void getBatchPrinterConfigWithoutConnect(const QString &model);

// Accessors of the selected entry (member -> default when missing).
Json getBasicConfig();       // "BasicSettingConfig" -> {} (prints "batchPrinterConfig is null" without a selection)
Json getPortConfig();        // "ConnectSettingConfig" -> {}
Json getPrinterInfoConfig(); // "PrinterInfoConfig" -> []
Json getUpdateConfig();      // "UpdateParam" -> []
Json getFunctionConfig();    // "FunctionParam" -> {}
Json getFileConfig();        // "FileParam" -> []
Json getFileParamConfig();   // "FileParam" -> {}

// Basic-settings page n: 0 is "BasicSettingConfig", n >= 1 is "BasicSettingConfig<n>";
// a missing page gives {}.
Json getBasicConfigByIndex(int page);

// The basic-settings pages offered: 0 when "BasicSettingConfig" exists (its "IsEnable" is not
// consulted), then n = 1..30 while "BasicSettingConfig<n>" exists, each kept when its
// "IsEnable" is true (a missing or false "IsEnable" skips the page). Ascending. Throws
// std::runtime_error when a page's "IsEnable" is present but not a truth value.
std::vector<int> getBasicConfigList();

} // namespace system_config
