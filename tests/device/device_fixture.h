#pragma once
// Devices of the simulated print service as the app knows them: a device row in
// HttpApi::printerAllList for each simulated device, opened at the service and selected like
// the device list does it. Built on the print-service test set-up (simulator, port file,
// shortened waits).
#include "core/request/http_api.h"
#include "support/idle.h"
#include "core/request/promise.h"
#include "core/tool/toast_service.h"
#include "orm/app_prisma_client.h"
#include "orm/creat_prisma.h"
#include "orm/current_user.h"
#include "orm/inputs.h"

#include "request/request_fixture.h"
#include "support/await_task.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>

namespace devicetest {

using promise::Json;

class DeviceTest : public requesttest::RequestTest {
protected:
    void SetUp() override
    {
        RequestTest::SetUp();
        // No host on the service-control channel: the service check answers "not running" at
        // once and every request is still sent (what these tests look at).
        app_channels::setMessenger(nullptr);
        resetState();
        ToastService::clearRecord();
        counts = std::make_shared<QList<int>>();
        HttpApi::connectPrinterCount.listen(&listener, [list = counts](const int &n) { list->append(n); });
    }
    void TearDown() override
    {
        resetState();
        if (_storeOpened) {
            testsupport::await(creat_prisma::disconnectFromDatabase(), std::chrono::seconds(30));
            orm::DataBaseInfo::reset();
            orm::clearCurrentUser();
        }
        RequestTest::TearDown();
    }

    // A real SQLite store beside the program with its account 1 logged in, holding the right to
    // change device settings: the actions that write to the printers check it in the store.
    void loginToStore()
    {
        testsupport::await(creat_prisma::createPrismaClient(creat_prisma::DatabaseConfig{}), std::chrono::seconds(30));
        _storeOpened = true;
        orm::setCurrentUser(storeEditRight(1));
        ToastService::clearRecord(); // what the store's start-up showed is no test's business
    }
    // What another copy of the program sets as the logged-in account's right to change device
    // settings (the login's copy stays as it was); answers the stored row.
    static orm::User storeEditRight(qint64 editFlag)
    {
        orm::UserUpdateInput change;
        change.editFlag = orm::setInt(editFlag);
        auto users = orm::DataBaseInfo::prisma()->user();
        return testsupport::await(users.update(change, orm::UserWhereUniqueInput{1}));
    }
    static void resetState()
    {
        HttpApi::clearConnections();
        HttpApi::printerAllList.clear();
        HttpApi::printerIdStatusMap.clear();
    }

    // A USB device known to the simulator as `simId` and to the app as row `deviceId`.
    zuno_sim::DeviceSpec usbDevice(const std::string &simId, qint64 deviceId)
    {
        zuno_sim::DeviceSpec spec;
        spec.id = simId;
        spec.interface = zuno_sim::Interface::Usb;
        spec.sn = "SN-" + simId;
        spec.model = "QL-203";
        spec.version = "1.0." + std::to_string(deviceId);
        spec.serial = "SER-" + simId;
        spec.machineCode = "MC-" + simId;
        spec.openStore = true;
        orm::TbDevice record;
        record.id = deviceId;
        record.name = QString::fromStdString("printer " + simId);
        record.model = QStringLiteral("QL-203");
        record.interface = 0;
        record.sn = QString::fromStdString(spec.sn);
        addRow(record);
        return spec;
    }

    void addRow(const orm::TbDevice &record)
    {
        auto item = std::make_shared<Item>();
        item->deviceRecord = record;
        HttpApi::printerAllList.append(item);
        rows[record.id] = record;
    }

    // Opens the device at the service and selects it (connected, ticked).
    void connect(qint64 deviceId, bool select = true)
    {
        const promise::Reply reply = testsupport::await(promise::printerOpen(rows.at(deviceId).toJson()));
        ASSERT_TRUE(reply && (*reply)["code"] == 0) << (reply ? reply->dump() : "no reply");
        HttpApi::printerIdMap.insert(deviceId, QString::fromStdString((*reply)["printerid"].get<std::string>()));
        HttpApi::connectIdsList.append(deviceId);
        if (select)
            HttpApi::batchIdsList.append(deviceId);
    }

    // Adds the devices to the simulator, opens and selects them.
    void connectAll(const std::vector<zuno_sim::DeviceSpec> &specs)
    {
        for (const auto &spec : specs)
            sim.addDevice(spec);
        for (const auto &[id, record] : rows)
            connect(id);
        sim.clearRecords();
    }

    // Requests of one operation addressed to one simulated device.
    int requestsTo(const std::string &funcname, const std::string &simId) const
    {
        int n = 0;
        for (const auto &r : sim.requests(funcname))
            n += r.deviceId == simId;
        return n;
    }

    // The connectPrinterCount events delivered so far.
    QList<int> deliveredCounts()
    {
        EXPECT_TRUE(testsupport::waitIdle());
        return *counts;
    }

    QObject listener;
    std::shared_ptr<QList<int>> counts;
    std::map<qint64, orm::TbDevice> rows;

private:
    bool _storeOpened = false;
};

} // namespace devicetest
