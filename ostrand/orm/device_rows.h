#pragma once
// The stored side of the device list: the groups an account sees and their devices, as the
// device list shows them (groups in the order the store returns them, devices newest connect
// first). The rows with their live connection state (Item) are built from this by the
// print-service side. Raises orm::StoreError.
#include "orm/app_prisma_client.h"
#include "orm/records.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <memory>

namespace device_rows {

struct GroupDevices {
    orm::TbGroup group;
    // Indexes into DeviceList::devices of the group's devices, in list order.
    QList<qsizetype> devices;
};

// Lets rows go: a long list whose last holder this is is released on a thread of its own, in
// the background; a short or still shared list at once. Each load replaces the list before it,
// and freeing thousands of records (each with its texts) would hold up the thread that lets the
// old list go, the GUI thread.
void releaseRows(QList<orm::TbDevice> &&rows);

struct DeviceList {
    // Every device of the account's groups, by update_time (newest first; never connected last;
    // equal times in the order of their ids).
    QList<orm::TbDevice> devices;
    // One entry per group the account sees, also when it has no devices.
    QList<GroupDevices> groups;

    DeviceList() = default;
    DeviceList(const DeviceList &) = default;
    DeviceList(DeviceList &&) noexcept = default;
    DeviceList &operator=(const DeviceList &other) { return *this = DeviceList(other); }
    DeviceList &operator=(DeviceList &&other)
    {
        releaseRows(std::move(devices));
        devices = std::move(other.devices);
        groups = std::move(other.groups);
        return *this;
    }
    ~DeviceList() { releaseRows(std::move(devices)); }
};

// Reads the account's groups and devices from the client.
QCoro::Task<DeviceList> load(std::shared_ptr<orm::AppPrismaClient> client, orm::User account);

// Sorts the devices into the groups (a device whose group is not listed appears in none).
QList<GroupDevices> group(const QList<orm::TbGroup> &groups, const QList<orm::TbDevice> &devices);

} // namespace device_rows
