// The menu's exit against the real pieces: printers open at the simulated print service, the
// logged-in account, the store client; only the navigator is the test's.
#include "kit_fixture.h"

#include "device/device_fixture.h"
#include "orm/app_prisma_client.h"
#include "orm/current_user.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/menu_list.h"

#include <QLabel>
#include <QTest>

namespace {

class ExitTest : public devicetest::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        ASSERT_TRUE(programDir.startInEnglish());
        kit_session::resetHooks();
        // The real close step, watched so that the test ends only after it has finished.
        kit_session::Hooks hooks = kit_session::hooks();
        hooks.closeAllPrinters = [this, real = hooks.closeAllPrinters]() -> QCoro::Task<void> {
            co_await real();
            closed = true;
        };
        kit_session::setHooks(hooks);
        kit_session::setShowFreshLogin([this] {
            loginShownWith = {HttpApi::batchIdsList.size(), HttpApi::connectIdsList.size()};
            menu.release()->deleteLater(); // the navigator destroys the settings screen
        });
        connectAll({usbDevice("a", 1), usbDevice("b", 2)});
        orm::User user;
        user.id = 3;
        user.userName = QStringLiteral("anna");
        user.type = 1;
        orm::setCurrentUser(user);
        AppPreferences::setPrinterFirmwarePath(QStringLiteral("/fw/v2.bin"));
        AppPreferences::setVectorFontPath(QStringLiteral("/fonts/a.ttf"));
    }
    void TearDown() override
    {
        menu.reset();
        kit_session::setShowFreshLogin({});
        orm::clearCurrentUser();
        testsupport::pumpEvents(std::chrono::milliseconds(20)); // the store's disconnect finishes
        orm::DataBaseInfo::reset(); // no store client outlives the test

        DeviceTest::TearDown();
    }
    std::unique_ptr<MenuList> menu;
    std::optional<std::pair<qsizetype, qsizetype>> loginShownWith;
    bool closed = false;
};

TEST_F(ExitTest, ExitClosesThePrintersClearsTheSessionAndShowsAFreshLogin)
{
    menu = std::make_unique<MenuList>(0, QList<MenuMap>{{QStringLiteral("user"), {}, {}, 10, nullptr}}, [](int) {});
    menu->show();
    ASSERT_EQ(menu->navBar()->userNameLabel()->text(), QStringLiteral("anna"));
    ASSERT_TRUE(sim.printerId("a").has_value());
    ASSERT_TRUE(sim.printerId("b").has_value());

    QTest::mouseClick(menu->exitButton(), Qt::LeftButton);

    ASSERT_TRUE(loginShownWith.has_value());
    EXPECT_EQ(*loginShownWith, (std::pair<qsizetype, qsizetype>{0, 0})) << "the state is cleared before the login page";
    EXPECT_EQ(menu, nullptr);
    EXPECT_TRUE(HttpApi::batchIdsList.isEmpty());
    EXPECT_TRUE(HttpApi::printerIdMap.isEmpty());
    EXPECT_EQ(ToastService::toasts(), QStringList{QStringLiteral("退出成功")});
    EXPECT_FALSE(AppPreferences::getPrinterFirmwarePath().has_value());
    EXPECT_FALSE(AppPreferences::getVectorFontPath().has_value());
    EXPECT_FALSE(orm::currentUser().has_value()) << "nothing of the old session stays";
    // The printers are closed at the service after the exit has returned.
    EXPECT_FALSE(closed);
    ASSERT_TRUE(testsupport::waitUntil([&] { return closed; }));
    EXPECT_EQ(sim.requests("PrinterClose").size(), 2u);
    EXPECT_FALSE(sim.printerId("a").has_value());
    EXPECT_FALSE(sim.printerId("b").has_value());
}

} // namespace
