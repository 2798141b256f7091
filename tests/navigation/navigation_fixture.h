/*
 * Gives navigation tests a known starting point and helpers that move a device through the batch.
 * SetUp resets the process-wide configuration, resolution and user, then starts recording batch
 * size changes. A test calls makeShell() first, then connectDevice() and announce(), and reads the
 * outcome from the shell, from HttpApi or from batchChanges(). The factory given to the shell
 * counts the pages it makes and notes which of them were asked for an automatic read. TearDown
 * ends the shell before it resets the shared state.
 */
#pragma once
// The settings navigation over the simulated print service: two models in the configuration
// document (QL-203 offers every page and has a resolution item, QL-300 offers only the basic
// settings), a logged-in account with the edit right, English texts, and a navigation built
// with small pages that count the automatic reads asked of them.
#include "core/request/http_api.h"
#include "support/idle.h"
#include "core/tool/app_preferences.h"
#include "core/tool/config/system_config.h"
#include "core/tool/localization.h"
#include "home/system_parameter_navigation.h"
#include "orm/current_user.h"
#include "ui_kit/design_size.h"

#include "device/device_fixture.h"

#include <QLabel>

#include <memory>

namespace navtest {

using Json = nlohmann::ordered_json;

// Both models carry this item, so the resolution can be read whichever of them is in use.
inline Json dpiItem()
{
    return Json{{"ParamName", "DPI"}, {"FunctionType", 1}, {"KeyType", 104}, {"KeyLength", 2}, {"GetDPIType", 0}};
}

inline Json fullModel(const std::string &name = "QL-203")
{
    return Json{{"ModelName", name},
                {"BasicSettingConfig", Json{{"IsEnable", true}, {"BasicSettingList", Json::array({dpiItem()})}}},
                {"ConnectSettingConfig", Json{{"IsEnable", true}}},
                {"PrinterInfoConfig", Json{{"PrinterInfoList", Json{{"IsEnable", true}}},
                                           {"PrinterStatusParam", Json{{"IsEnable", true}}}}},
                {"UpdateParam", Json{{"IsEnable", true}}},
                {"FunctionParam", Json{{"IsEnable", true}}}};
}

inline Json basicOnlyModel()
{
    return Json{{"ModelName", "QL-300"},
                {"BasicSettingConfig", Json{{"IsEnable", true}, {"BasicSettingList", Json::array({dpiItem()})}}}};
}

// An editFlag of 1 stands for an account with the edit right, 0 for one without.
inline orm::User account(qint64 editFlag)
{
    orm::User user;
    user.id = 3;
    user.userName = QStringLiteral("operator");
    user.type = 1;
    user.editFlag = editFlag;
    return user;
}

inline QStringList names(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *n : list)
        out << QString::fromLatin1(n);
    return out;
}

inline const QStringList kWithoutPrinter = names({"user", "deviceList", "AutoSet", "logs", "help"});
inline const QStringList kEverything = names({"user", "deviceList", "printerInfo", "basicSet", "functionTest",
                                              "portSet", "advancedSet", "adminTools", "AutoSet", "logs", "help"});

class NavigationTest : public devicetest::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        ASSERT_TRUE(programDir.startInEnglish());
        DesignSize::setWindowSize(QSize(1920, 1080));
        system_config::setSystemConfig(Json{{"ModelList", Json::array({fullModel(), basicOnlyModel()})}});
        // These values are global and would otherwise carry over from an earlier test.
        system_config::setBatchPrinterConfig(std::nullopt);
        HttpApi::connectedPrinterDpi.clear();
        orm::setCurrentUser(account(1));
        changes = std::make_shared<QList<int>>();
        // The lambda holds its own reference to the list, so the list stays alive for as long as
        // the listener does.
        HttpApi::batchIdsListChanged.listen(&listener, [list = changes](const int &n) { list->append(n); });
    }
    void TearDown() override
    {
        // The shell goes first, so it no longer listens when the shared state is reset, and work
        // still running can then come to rest.
        shell.reset();
        EXPECT_TRUE(testsupport::waitIdle());
        system_config::setBatchPrinterConfig(std::nullopt);
        system_config::setSystemConfig(Json::object());
        HttpApi::connectedPrinterDpi.clear();
        orm::clearCurrentUser();
        DeviceTest::TearDown();
    }

    // Builds and shows the navigation. The helpers below use the shell without checking it, so a
    // test has to call this before announce().
    SystemParameterNavigation &makeShell()
    {
        auto asked = triggers;
        shell = std::make_unique<SystemParameterNavigation>(
            [asked, this](int index, const QString &name, QWidget *parent) {
                ++built;
                auto *page = new QLabel(name, parent);
                // The page belongs to its Qt parent. The second value is the page's automatic
                // read, which here only appends the page index to the list.
                return SettingsPage{page, [asked, index] { asked->append(index); }};
            });
        shell->resize(1600, 900);
        shell->show();
        return *shell;
    }

    // A device of the given model and resolution, added to the simulator, opened and selected.
    void connectDevice(const std::string &simId, qint64 id, const QString &model, int dpi)
    {
        // Has to come before the model is set: the next lines change the last record of the
        // printer list, which must already be this device's.
        zuno_sim::DeviceSpec spec = usbDevice(simId, id);
        spec.dpi = dpi;
        HttpApi::printerAllList.last()->deviceRecord.model = model;
        rows[id].model = model;
        sim.addDevice(spec);
        connect(id);
    }

    // Announces the batch size and waits until the navigation has handled it.
    void announce()
    {
        const int size = int(HttpApi::batchIdsList.size());
        HttpApi::announceBatchSize();
        // Waits for both conditions, because a repeated size already equals the last count before
        // it has been handled.
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return shell->pendingCounts() == 0 && shell->lastConnectedCount() == size; }))
            << "the size " << size << " was not handled";
    }

    // Returns the announced sizes, oldest first, as text so that they compare with names(). It
    // waits for idle first to let late announcements arrive.
    QStringList batchChanges()
    {
        EXPECT_TRUE(testsupport::waitIdle());
        return [&] {
            QStringList out;
            for (int n : *changes)
                out << QString::number(n);
            return out;
        }();
    }

    std::unique_ptr<SystemParameterNavigation> shell;
    // Shared with the page triggers, which keep their own reference.
    std::shared_ptr<QList<int>> triggers = std::make_shared<QList<int>>();
    std::shared_ptr<QList<int>> changes;
    int built = 0;
};

} // namespace navtest
