/*
 * Turns the connection settings of a device to be added into three forms: the JSON for opening it,
 * a JSON text that adds name, model and group, and the row to be stored.
 */
#include "devices/add_by_sn/add_printer_info.h"

namespace {

nlohmann::ordered_json optionalText(const std::optional<QString> &value)
{
    // An unset value stays in the JSON as null, so its key is present either way.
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
    // openParams fixes the model to "ANY". ordered_json keeps insertion order, so without the
    // erase the real model would stay in first place instead of following the name.
    out.erase("model");
    out["name"] = name.toStdString();
    out["model"] = model.toStdString();
    out["groupId"] = groupId;
    return QString::fromStdString(out.dump());
}

orm::TbDeviceCreateInput AddPrinterInfo::deviceRow(const QString &rowName, const QString &configName, const QString &sn,
                                                   const QString &version, const QString &showSn,
                                                   const std::optional<QString> &showModel) const
{
    orm::TbDeviceCreateInput row;
    row.groupId = groupId;
    row.name = rowName;
    row.status = 0;
    // The stored model is the configuration name passed in; the member model is not read here.
    row.model = configName;
    row.interface = interface;
    row.sn = sn;
    row.version = version;
    row.serialNumber = serialNumber;
    row.baudRate = baudRate;
    row.parityCheck = parityCheck;
    row.stopBit = stopBit;
    row.ip = ip;
    row.port = port;
    row.showSN = showSn;
    row.showModel = showModel;
    return row;
}
