#include "orm/update_param.h"

namespace orm {
namespace {

Json requiredObject(const Json &j, const char *key)
{
    const Json &value = json_read::required(j, key);
    if (!value.is_object())
        throw RecordTypeError(std::string("type '") + value.type_name() + "' is not a map for \"" + key + "\"");
    return value;
}

Json optionalObject(const Json &j, const char *key)
{
    const auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return Json::object();
    if (!it->is_object())
        throw RecordTypeError(std::string("type '") + it->type_name() + "' is not a map for \"" + key + "\"");
    return *it;
}

} // namespace

UpdateParam UpdateParam::fromJson(const Json &j)
{
    json_read::requireObject(j, "UpdateParam");
    UpdateParam p;
    const Json &enable = json_read::required(j, "IsEnable");
    if (!enable.is_boolean())
        throw RecordTypeError(std::string("type '") + enable.type_name() + "' is not a subtype of type 'bool' for \"IsEnable\"");
    p.isEnable = enable.get<bool>();
    p.functionType = json_read::reqInt(j, "FunctionType");
    p.printerUpdateParam = requiredObject(j, "PrinterUpdateParam");
    p.wiFiUpdateParam = requiredObject(j, "WiFiUpdateParam");
    p.screenReSourceUpdateParam = optionalObject(j, "ScreenReSourceUpdateParam");
    p.screenFirmwareUpdateParam = optionalObject(j, "ScreenFirmwareUpdateParam");
    p.bluetoothUpdateParam = optionalObject(j, "BluetoothUpdateParam");
    return p;
}

Json UpdateParam::toJson() const
{
    Json out = Json::object();
    out["IsEnable"] = isEnable;
    out["FunctionType"] = functionType;
    out["PrinterUpdateParam"] = printerUpdateParam;
    out["WiFiUpdateParam"] = wiFiUpdateParam;
    out["ScreenReSourceUpdateParam"] = screenReSourceUpdateParam;
    out["ScreenFirmwareUpdateParam"] = screenFirmwareUpdateParam;
    out["BluetoothUpdateParam"] = bluetoothUpdateParam;
    return out;
}

} // namespace orm
