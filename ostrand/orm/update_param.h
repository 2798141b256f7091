#pragma once
// The firmware-update block of a model's configuration (the object under "UpdateParam"), as
// the update pages read it. The inner blocks are kept as they are (name to value).
#include "orm/records.h"

namespace orm {

struct UpdateParam {
    bool isEnable = false;            // "IsEnable"
    qint64 functionType = 0;          // "FunctionType"
    Json printerUpdateParam;          // "PrinterUpdateParam"
    Json wiFiUpdateParam;             // "WiFiUpdateParam"
    Json screenReSourceUpdateParam;   // "ScreenReSourceUpdateParam": {} when missing or null
    Json screenFirmwareUpdateParam;   // "ScreenFirmwareUpdateParam": {} when missing or null
    Json bluetoothUpdateParam;        // "BluetoothUpdateParam": {} when missing or null

    // Raises RecordTypeError when "IsEnable" is not a truth value, "FunctionType" not a number,
    // or "PrinterUpdateParam" / "WiFiUpdateParam" not an object (missing ones included), or an
    // optional block is neither an object nor null.
    static UpdateParam fromJson(const Json &j);
    // The seven keys in the order above.
    Json toJson() const;
};

} // namespace orm
