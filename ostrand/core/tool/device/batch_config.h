#pragma once
// Selecting the per-model configuration of the connected batch (system_config.h holds the rest).
namespace system_config {

// Selects the entry of the model of the first device of HttpApi::batchIdsList. An empty batch
// shows the toast "已连接的打印机列表为空" and keeps the selection; a model without an entry
// clears it with the toast "获取当前连接打印机配置失败1！". Raises
// device_list::DeviceLookupError when the first device has no row (or several).
void getBatchPrinterConfig();

} // namespace system_config
