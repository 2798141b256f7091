#pragma once
// Reading a printer's resolution (dots per inch) by the model's configuration: the item of the
// first basic-settings page whose ParamName, upper-cased, is "DPI" says how (a key read of key
// 253, two bytes least significant first, or the named value "dpi").
#include <QCoro/QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace system_menu {

// The DPI item of the selected model configuration (system_config::batchPrinterConfig), or
// none when there is no configuration, no first page or no such item.
std::optional<nlohmann::ordered_json> dpiItem();

// The resolution of one printer (the print service's printer id) as decimal text; "0" when the
// printer answered with empty data; "" when the configuration has no DPI item (nothing is
// sent) or the read failed. Never raises.
QCoro::Task<QString> readDpiByConfig(QString printerId);

} // namespace system_menu
