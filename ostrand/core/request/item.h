#pragma once
// One row of the device list: a stored device with its live connection state. The rows are
// owned by HttpApi::printerAllList and shared (the same objects) by the device-list tabs.
#include "orm/records.h"

#include <QString>

#include <memory>
#include <optional>

struct Item {
    int status = 0;        // 1 while the device is connected, else 0
    QString connectStatus; // status text of a connected device, "" otherwise
    bool checked = false;  // selection mark of the row
    std::optional<QString> printerId; // left absent: printer ids live in HttpApi::printerIdMap
    orm::TbDevice deviceRecord;

    // {"status", "connectStatus", "checked", "printerId" (null when absent), "deviceRecord"}.
    nlohmann::ordered_json toJson() const;
    // "sn:<sn>,version:<version>,serialNumber:<serial_number>", absent values empty.
    QString toString() const;
};

using ItemPtr = std::shared_ptr<Item>;
