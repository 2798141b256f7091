#include "core/tool/device/printer_list.h"

#include "core/request/promise.h"

namespace printer_list {

QCoro::Task<void> getConnectPrinterList()
{
    const promise::Reply printers = co_await promise::getUsablePrinterList();
    if (!printers || !printers->is_array())
        co_return;
    for (const auto &entry : *printers) {
        if (!entry.is_object())
            continue;
        const auto guid = entry.find("guid");
        if (guid == entry.end() || !guid->is_string())
            continue;
        co_await promise::printerClose(QString::fromStdString(guid->get<std::string>()));
    }
}

} // namespace printer_list
