#pragma once
// Opening and closing the device list's devices at the print service, and the store look-ups
// of the one-key USB connect. These are the only writers (with reconnect) that add a device to
// the shared connection state: an opened device gets its printer id, its status text and its
// place in HttpApi::connectIdsList and HttpApi::batchIdsList.
//
// Messages of an action are appended to device_list::dialogTextList. GUI thread only.
#include "core/request/item.h"
#include "devices/add_by_sn/add_printer_by_sn.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace device_list {

// Opens one row's device and commits it to the shared state, unless the open was given up
// meanwhile (its pending entry removed: the device was deleted, or the operator logged out),
// in which case the new printer is closed again. Failures end as messages; never raises.
// A device whose open is already running is left to that open (nothing happens).
QCoro::Task<void> openAsyncTask(ItemPtr row);
// Whether an open of the device is running.
bool isOpening(qint64 deviceId);

// The first status text of a just opened printer: "connected" when it reports nothing
// (or normal), "" when the read failed (with the toast "readStatus" + "readFileFail").
// Closes the loading overlay either way.
QCoro::Task<QString> readPrinterStatus(QString printerId);

// Closes one connected row's device. Raises DeviceLookupError when the device has no entry in
// HttpApi::printerIdMap (an error of the whole close action).
QCoro::Task<void> closeAsyncTask(ItemPtr row);

// The id of the tb_group row of type 0 with the smallest id among the logged-in account's own
// groups; -1 when there is none (or nobody is logged in). Raises orm::StoreError.
QCoro::Task<qint64> getFirstUsbGroupId();

// The ids of the USB rows of group G whose sn is among the SNs of M and whose model matches
// the model given with that SN (an empty model matches any), in the order read. Raises
// orm::StoreError.
QCoro::Task<QList<qint64>> findDeviceIdsBySnList(QList<addPrinterBySn::SnModel> snModels, qint64 groupId);

} // namespace device_list
