// The refresh's status check with the program's own decoding, against the simulated service.
#include "devices/status/status_check.h"

#include "core/tool/localization.h"
#include "devices/status/printer_info.h"

#include "device/device_fixture.h"

#include <gtest/gtest.h>

namespace {

using devicetest::DeviceTest;
using testsupport::await;

// Runs one batch status check over four simulated USB printers and compares the texts and ids it
// leaves in HttpApi with translated words. The base fixture is set up first, then the assets and
// last the locale, on which the expected texts depend.
class StatusCheck : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        programDir.copyAssets();
        ASSERT_TRUE(Localization::instance().setLocale(QStringLiteral("en-US")));
    }
    static QString t(const char *key) { return translate(QString::fromLatin1(key)); }
};

TEST_F(StatusCheck, StoresTheFirstDecodedConditionOfEachDevice)
{
    connectAll({usbDevice("idle", 1), usbDevice("open", 2), usbDevice("busy", 3), usbDevice("off", 4)});
    sim.setStatus("open", {0xf5, 0xdf, 0xff, 0xff, 0xff}); // cover open, paper not taken
    zuno_sim::Bytes twenty(20, 0x00);
    twenty[18] = 0x04;
    sim.setStatus("busy", twenty);
    sim.setPresent("off", false);

    ToastService::showLoading("checkingConnectStatus");
    await(status_check::checkBatchStatus());

    EXPECT_FALSE(ToastService::loadingShown());
    EXPECT_EQ(HttpApi::printerIdStatusMap.value(1), t("connected"));
    // The translated condition ends in a comma that the stored text lacks. With the paper
    // condition stored as well, this comparison would fail.
    EXPECT_EQ(HttpApi::printerIdStatusMap.value(2) + ",", t("uncover"));
    EXPECT_EQ(HttpApi::printerIdStatusMap.value(3) + ",", t("printing"));
    EXPECT_EQ(HttpApi::batchIdsList, (QList<qint64>{1, 2, 3}));
    EXPECT_FALSE(HttpApi::connectIdsList.contains(4));
    // A single delivery with the count 3: the absent printer is left out.
    EXPECT_EQ(deliveredCounts(), QList<int>{3});
}

} // namespace
