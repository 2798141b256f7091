#pragma once
// The device list's module state, which outlives the page: the ticked devices and the messages
// of the running or last connect or disconnect. Both belong to one login: a page made under
// another store client (every login makes its own) starts without them. Also the
// page-independent parts of the list: building the rows and tabs from the store's rows, and the
// tick rules. GUI thread only.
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

// Forgets the ticks and messages when they were made under another login (another store
// client) than the current one, and takes the current one as theirs.
void keepForThisLogin();
// Forgets the ticks and messages (the end of a login).
void forgetLogin();

// Replaces HttpApi::printerAllList by the rows of the loaded devices (connected rows first, then
// the newest update time; a connected row's status text from HttpApi::printerIdStatusMap, or
// "connected") and answers one tab per group with its rows (the same objects). Its log lines
// go to the application log in one write.
QList<Group> buildRows(const device_rows::DeviceList &loaded);

// A tap on a device's tick box: unticks it (and drops it from the batch), or ticks it (and
// appends it to the batch when it is connected). The caller announces the batch size.
void toggleDeviceSelection(const ItemPtr &item);

// The shown value of the select-all box: groups given, every one with devices, all ticked.
bool allSelected(const QList<Group> &shown);
// Ticking or unticking the select-all box over the devices of the shown groups. The caller
// announces the batch size.
void selectAll(const QList<Group> &shown, bool ticked);
// For each tab, how many of its devices are ticked.
QList<int> tickedPerTab(const QList<Group> &tabs);
// The ticked devices that have a row of the logged-in account (HttpApi::printerAllList), in
// tick order; the ticks without one are put in *missing when given.
QList<qint64> tickedRows(QList<qint64> *missing = nullptr);

// The row of the logged-in account for a device id (HttpApi::printerAllList), none when there
// is none.
ItemPtr findPrinterInfoById(qint64 deviceId);

// The row's status column text (a translation key or a status text, translated when shown):
// "noConnected" for a row that is not connected, else its status text.
QString statusText(const Item &item);
// The interface column: "USB" (0), "COM" (1), "IP: " and the address otherwise.
QString interfaceText(const orm::TbDevice &device);
// The model and serial-number columns: the shown forms when not empty.
QString modelText(const orm::TbDevice &device);
QString serialText(const orm::TbDevice &device);

} // namespace device_list
