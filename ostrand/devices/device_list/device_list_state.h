#pragma once
// The device list's module state, which outlives the page (and a logout): the ticked devices
// and the messages of the running or last connect or disconnect. Also the page-independent
// parts of the list: building the rows and tabs from the store's rows, and the tick rules.
// GUI thread only.
#include "core/request/device_list.h"
#include "devices/device_group.h"
#include "orm/device_rows.h"
#include "ui_kit/info_list.h"

#include <QList>

namespace device_list {

// The ticked devices in the order they were ticked; may hold devices that are not connected.
extern QList<qint64> _selectedIds;
// Messages collected by the running or last connect or disconnect, shown in one result dialog.
extern QList<InfoItem> dialogTextList;

// Replaces HttpApi::printerAllList by the rows of the loaded devices (connected rows first, then
// the newest update time; a connected row's status text from HttpApi::printerIdStatusMap, or
// "connected") and answers one tab per group with its rows (the same objects).
QList<Group> buildRows(const device_rows::DeviceList &loaded);

// A tap on a device's tick box: unticks it (and drops it from the batch), or ticks it (and
// appends it to the batch when it is connected). Then the batch size is announced.
void toggleDeviceSelection(const ItemPtr &item);

// The shown value of the select-all box: groups given, every one with devices, all ticked.
bool allSelected(const QList<Group> &shown);
// Ticking or unticking the select-all box over the devices of the shown groups; then the batch
// size is announced.
void selectAll(const QList<Group> &shown, bool ticked);

// The row's status column text (a translation key or a status text, translated when shown):
// "noConnected" for a row that is not connected, else its status text.
QString statusText(const Item &item);
// The interface column: "USB" (0), "COM" (1), "IP: " and the address otherwise.
QString interfaceText(const orm::TbDevice &device);
// The model and serial-number columns: the shown forms when not empty.
QString modelText(const orm::TbDevice &device);
QString serialText(const orm::TbDevice &device);

} // namespace device_list
