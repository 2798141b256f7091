#pragma once
// The device-management tests: the simulated print service and the device state of
// device/device_fixture.h, plus the sample model configurations, the shipped translations in
// English, a real SQLite store file beside the program (created, migrated and seeded as a login
// does it) and a fake cloud service that knows no model until a test adds one.
#include "core/tool/app_preferences.h"
#include "core/tool/config/data_converter.h"
#include "core/tool/config/system_config.h"
#include "core/tool/localization.h"
#include "orm/app_prisma_client.h"
#include "orm/creat_prisma.h"
#include "orm/current_user.h"
#include "orm/inputs.h"

#include "device/device_fixture.h"

#include <zuno_sim/fake_cloud.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace devicestest {

using testsupport::await;

class DevicesTest : public devicetest::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        programDir.copyAssets();
        programDir.copySampleConfigs();
        AppPreferences::init();
        ASSERT_TRUE(Localization::instance().setLocale(QStringLiteral("en-US")));
        DataConverter::instance().resetForTesting();
        system_config::initSystemConfig();
        cloud.start();
        const QJsonObject settings{{"formalBaseAddress", QString::fromStdString(cloud.baseUrl())},
                                   {"testBaseAddress", QString::fromStdString(cloud.baseUrl())},
                                   {"trustedCertificates", ""}};
        programDir.write("data/app_assets/assets/cloud_service.json", QJsonDocument(settings).toJson());
        await(creat_prisma::createPrismaClient(creat_prisma::DatabaseConfig{}), std::chrono::seconds(30));
    }
    void TearDown() override
    {
        await(creat_prisma::disconnectFromDatabase(), std::chrono::seconds(30));
        orm::DataBaseInfo::reset();
        orm::clearCurrentUser();
        DataConverter::instance().resetForTesting();
        system_config::setSystemConfig(nlohmann::ordered_json::object());
        system_config::setBatchPrinterConfig(std::nullopt);
        cloud.stop();
        DeviceTest::TearDown();
    }

    static QString t(const char *key) { return translate(QString::fromLatin1(key)); }

    static std::shared_ptr<orm::AppPrismaClient> store() { return orm::DataBaseInfo::prisma(); }

    QList<orm::TbDevice> storedDevices(std::optional<orm::TbDeviceWhereInput> where = std::nullopt)
    {
        return await(store()->tbDevice().findMany(where));
    }
    orm::TbDevice storeDevice(orm::TbDevice row)
    {
        return await(store()->tbDevice().create(orm::TbDeviceCreateInput::fromRecord(row)));
    }
    orm::TbGroup storeGroup(const QString &name, qint64 type)
    {
        orm::TbGroupCreateInput group;
        group.name = name;
        group.type = type;
        return await(store()->tbGroup().create(group));
    }

    // A USB device of the simulator only (the app has no row for it yet).
    static zuno_sim::DeviceSpec simUsb(const std::string &id, const std::string &model)
    {
        zuno_sim::DeviceSpec spec;
        spec.id = id;
        spec.interface = zuno_sim::Interface::Usb;
        spec.sn = "SN-" + id;
        spec.model = model;
        spec.version = "3.1." + id;
        spec.serial = "DEV-" + id;
        spec.machineCode = "MC-" + id;
        return spec;
    }

    // Printers the simulated service holds open.
    int openAtService() const
    {
        int n = 0;
        for (const std::string &id : sim.deviceIds())
            n += sim.printerId(id).has_value();
        return n;
    }

    zuno_sim::FakeCloud cloud;
};

} // namespace devicestest
