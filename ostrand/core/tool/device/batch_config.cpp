/*
 * Turns the first id of the batch into a model name through its device row and hands that to
 * selectModel(), which replaces or clears the selection.
 */
#include "core/tool/device/batch_config.h"

#include "core/request/device_list.h"
#include "core/request/http_api.h"
#include "core/tool/config/system_config.h"
#include "core/tool/toast_service.h"

namespace system_config {

void getBatchPrinterConfig()
{
    if (HttpApi::batchIdsList.isEmpty()) {
        ToastService::showToast(QStringLiteral("已连接的打印机列表为空"));
        return;
    }
    const ItemPtr row = device_list::getPrinterInfoById(HttpApi::batchIdsList.first());
    selectModel(row->deviceRecord.model, QStringLiteral("获取当前连接打印机配置失败1！"));
}

} // namespace system_config
