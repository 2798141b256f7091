#pragma once
// The add-printer data: what the operator chose for a new device (the group, which is also its
// interface, and the port settings of that interface). The device list creates it, the
// add-printer dialog edits it in place and hands it back as its result, and the adds by serial
// number read it.
#include "orm/inputs.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

struct AddPrinterInfo {
    QString name;                        // name of the new row (typed by the operator)
    QString model;                       // picked model, later the configuration name in use
    qint64 groupId = 0;                  // id of the chosen tb_group row
    qint64 interface = 0;                // 0 USB, 1 COM, 2 Ethernet, 3 Broadcast
    std::optional<QString> serialNumber; // serial port name (COM)
    qint64 baudRate = 0;                 // (COM)
    std::optional<QString> parityCheck;  // parity code (COM)
    std::optional<QString> stopBit;      // stop bits (COM)
    std::optional<QString> control;      // flow-control code (COM)
    std::optional<QString> ip;           // (Ethernet)
    std::optional<QString> port;         // TCP port (Ethernet)

    // The "PrinterOpen" description in the add-printer form: {"model": "ANY", "interface",
    // "serialNumber", "baudRate", "parityCheck", "stopBit", "control", "ip", "port"}, an unset
    // field written as null.
    nlohmann::ordered_json openParams() const;

    // The same as JSON text, for log lines ("data:" and the dialog's result).
    QString toString() const;

    // The tb_device row (status 0) of a device of this choice named `rowName` and identified as
    // configured model `configName`: its group, interface and port settings, with what the
    // device reported of itself.
    orm::TbDeviceCreateInput deviceRow(const QString &rowName, const QString &configName, const QString &sn,
                                       const QString &version, const QString &showSn,
                                       const std::optional<QString> &showModel) const;
};
