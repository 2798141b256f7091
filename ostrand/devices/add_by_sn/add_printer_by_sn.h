#pragma once
// Adding the USB devices of the print service by their serial numbers (SN): each listed device
// is opened by its SN, identified (model, configuration name, firmware version, the SN it
// reports itself), closed again, compared with the rows of HttpApi::printerAllList and stored as
// a tb_device row in the given group. Nothing stays open afterwards.
//
// Service functions: every failure of one device ends as a message of that device (or, for a
// store row that cannot be created, a log line); the other devices of a run go on. Nothing
// here raises. Run on the GUI thread; the store client is orm::DataBaseInfo::prisma().
#include "devices/add_by_sn/add_printer_info.h"
#include "ui_kit/info_list.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace addPrinterBySn {

// One device of the print service's USB list, or (err) the one entry of a failed listing.
struct UsbListEntry {
    QString sn;
    QString name;    // "" when the service gave none
    bool err = false;
    QString errText; // the message of a failed listing
};

// A stored device: its SN and the model (configuration name) it is stored under; "" when the
// service reported it as existing without naming it.
struct SnModel {
    QString sn;
    QString model;
    bool operator==(const SnModel &) const = default;
};

// The result of one add and of a whole run.
struct InfoItemShowModelType {
    QList<InfoItem> messages;    // one per device that was not stored, and for a failed listing
    bool showSelectModel = false; // the caller should show the model picker
    QStringList sns;             // SNs stored now or found stored already
    QList<SnModel> snModels;     // the same devices with their stored model
};

// "GetPrinterList" of type "usb": the entries with a non-empty text "sn". No reply: the single
// entry {err, errText = "errorServiceText" translated}.
QCoro::Task<QList<UsbListEntry>> getDeviceSnList();

// Adds every listed USB device into info.groupId, all at once; joins their results in list
// order (showSelectModel only when every device asks for the picker). No device listed: the
// message ("err", "cannotConnectPrint"); a failed listing: ("", its text).
QCoro::Task<InfoItemShowModelType> addPrinterBySnAndUsb(bool showModelType, AddPrinterInfo info);

// Adds one device (multi: the run has more than one device). With showModelType and a single
// device the picked info.model is used instead of asking the device.
QCoro::Task<InfoItemShowModelType> addPrinterBySn(bool showModelType, AddPrinterInfo info, QString sn, QString name,
                                                  bool multi);

// The text a device is named by in messages: the ShowSN of its stored row (within the group
// when one is given) when it has one, else the SN.
QCoro::Task<QString> getDisplaySn(QString sn, std::optional<qint64> groupId = std::nullopt);

} // namespace addPrinterBySn
