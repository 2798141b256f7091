#include "devices/add_by_sn/add_printer_info.h"

namespace {

nlohmann::ordered_json optionalText(const std::optional<QString> &value)
{
    return value ? nlohmann::ordered_json(value->toStdString()) : nlohmann::ordered_json(nullptr);
}

} // namespace

nlohmann::ordered_json AddPrinterInfo::openParams() const
{
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    params["model"] = "ANY";
    params["interface"] = interface;
    params["serialNumber"] = optionalText(serialNumber);
    params["baudRate"] = baudRate;
    params["parityCheck"] = optionalText(parityCheck);
    params["stopBit"] = optionalText(stopBit);
    params["control"] = optionalText(control);
    params["ip"] = optionalText(ip);
    params["port"] = optionalText(port);
    return params;
}

QString AddPrinterInfo::toString() const
{
    nlohmann::ordered_json out = openParams();
    out.erase("model");
    out["name"] = name.toStdString();
    out["model"] = model.toStdString();
    out["groupId"] = groupId;
    return QString::fromStdString(out.dump());
}
