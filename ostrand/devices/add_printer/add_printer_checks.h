#pragma once
// The checks of the add-printer dialog that need no widget: the address of an Ethernet device,
// whether a serial or Ethernet device is in the group already (asked of the store, which another
// copy of the program may have changed), and how a broadcast reply is stored.
#include "devices/add_by_sn/add_printer_info.h"
#include "orm/records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

namespace add_printer_checks {

// A reply member as text: a string as it is, an integer in decimal, anything else "".
QString jsonText(const nlohmann::ordered_json &object, const char *key);

// The translation key of what is wrong with an Ethernet address: "invalidIpAddress" (not four
// decimal numbers 0-255), "invalidPort" (not a whole number 1-65535); "" when both are usable.
QString addressProblem(const QString &ip, const QString &port);

// Whether the group holds the device already: for Ethernet a row with the same address and
// port, for a serial device a row on the same serial port. Raises orm::StoreError.
QCoro::Task<bool> storedInGroup(AddPrinterInfo info);

// The outcome of storing one broadcast search.
struct BroadcastStored {
    int stored = 0;               // rows created or updated in place
    QStringList elsewhere;        // names of matching devices stored in another group, not taken over
};

// Stores the entries of a broadcast list whose "name" is the model, into the group: a row of
// the group with the same model, address and port is updated in place; a device stored in
// another group stays there (named in `elsewhere`); any other entry becomes a new row. Each
// stored row writes its operation-log line. Raises orm::StoreError.
QCoro::Task<BroadcastStored> storeBroadcast(nlohmann::ordered_json entries, QString model, qint64 groupId);

} // namespace add_printer_checks
