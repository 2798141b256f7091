// The program's navigation with its real pages: each page at its entry, all sharing the one
// parameter type holder, and the basic settings read automatically when their entry is chosen.
#include "navigation_fixture.h"

#include "form/form_fixture.h"

#include "device_tools/admin_tools/tools.h"
#include "device_tools/function_test/function_test.h"
#include "device_tools/help/help_logs.h"
#include "device_tools/logs/logs.h"
#include "databases/app_database.h"
#include "orm/app_prisma_client.h"
#include "orm/creat_prisma.h"
#include "devices/device_list/device_list_page.h"
#include "devices/printer_info/printer_info.h"
#include "devices/user/user.h"
#include "system_setting/advanced_set/advanced_set.h"
#include "system_setting/auto_set/auto_set.h"
#include "system_setting/basic_set/basic_set_common.h"
#include "system_setting/parameter_type/parameter_type_bloc.h"
#include "system_setting/port_set/port_set.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QTabBar>

namespace navtest {
namespace {

class RealPagesTest : public NavigationTest {
protected:
    void TearDown() override
    {
        real.reset();
        testsupport::pumpEvents(std::chrono::milliseconds(50));
        testsupport::await(GlobalDB::instance().close());
        // The users page reached the store client: stop it before the program's end.
        testsupport::await(creat_prisma::disconnectFromDatabase());
        orm::DataBaseInfo::reset();
        AppPreferences::setAutoReadBasicSetting(false);
        NavigationTest::TearDown();
    }
    std::unique_ptr<SystemParameterNavigation> real;
};

TEST_F(RealPagesTest, EachPageSitsAtItsEntryAndFindsTheSharedHolder)
{
    real = std::make_unique<SystemParameterNavigation>();
    real->resize(1600, 900);
    real->show();
    EXPECT_NE(qobject_cast<DeviceList *>(real->page(navigation_menu::deviceList)), nullptr);
    EXPECT_NE(qobject_cast<PrinterInfo *>(real->page(navigation_menu::printerInfo)), nullptr);
    EXPECT_NE(qobject_cast<BasicSetCommon *>(real->page(navigation_menu::basicSet)), nullptr);
    EXPECT_NE(qobject_cast<PortSet *>(real->page(navigation_menu::portSet)), nullptr);
    EXPECT_NE(qobject_cast<FunctionTest *>(real->page(navigation_menu::functionTest)), nullptr);
    EXPECT_NE(qobject_cast<Tools *>(real->page(navigation_menu::adminTools)), nullptr);
    EXPECT_NE(qobject_cast<AdvancedSet *>(real->page(navigation_menu::advancedSet)), nullptr);
    EXPECT_NE(qobject_cast<Logs *>(real->page(navigation_menu::logs)), nullptr);
    EXPECT_NE(qobject_cast<AutoSet *>(real->page(navigation_menu::autoSet)), nullptr);
    EXPECT_NE(qobject_cast<HelpLogs *>(real->page(navigation_menu::help)), nullptr);
    EXPECT_NE(qobject_cast<user::User *>(real->page(navigation_menu::user)), nullptr);
    for (int i = 0; i < navigation_menu::pageCount; ++i) {
        ASSERT_NE(real->page(i), nullptr) << "entry " << i << " has a place";
        EXPECT_EQ(ParameterTypeBloc::of(real->page(i)), real->parameterTypeBloc()) << "entry " << i;
    }
}

TEST_F(RealPagesTest, ChoosingTheBasicSettingsReadsTheShownPageOfTheOneDevice)
{
    AppPreferences::setAutoReadBasicSetting(true);
    Json model = fullModel();
    model["BasicSettingConfig"]["BasicSettingList"] =
        Json::array({formtest::baseItem("basic.speed", "Speed", 1, 150), dpiItem()});
    system_config::setSystemConfig(Json{{"ModelList", Json::array({model})}});
    real = std::make_unique<SystemParameterNavigation>();
    real->resize(1600, 900);
    real->show();
    shell.reset(real.release()); // the fixture's helpers follow this navigation
    // The device list announces its empty batch first; then a device connects.
    announce();
    connectDevice("a", 1, "QL-203", 300);
    announce();
    sim.clearRecords();
    shell->menuList()->onTapNav(navigation_menu::basicSet);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !sim.requests("WriteAndReadData_Value_Key").empty(); }))
        << "the shown basic settings page reads its fields";
    ASSERT_TRUE(testsupport::waitUntil([&] { return !ToastService::loadingShown(); }));
}


// The sample entry of a model, as the program ships it.
Json sampleModel(const QString &file, const std::string &model)
{
    QFile in(testsupport::TempProgramDir::sourceDir() + QStringLiteral("/configAll/src/") + file);
    if (!in.open(QIODevice::ReadOnly))
        return Json::object();
    const Json document = Json::parse(in.readAll().toStdString());
    const Json &list = document.at("ModelList"); // one model, or a list of them
    for (const Json &entry : list.is_array() ? list : Json::array({list}))
        if (entry.value("ModelName", std::string()) == model)
            return entry;
    return Json::object();
}

// Every text the page shows: labels, buttons and tabs of its visible widgets.
QStringList shownTexts(QWidget *page)
{
    QStringList out;
    for (QWidget *w : page->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(page))
            continue;
        if (auto *label = qobject_cast<QLabel *>(w))
            out << label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            out << button->text();
        else if (auto *tabs = qobject_cast<QTabBar *>(w))
            for (int i = 0; i < tabs->count(); ++i)
                out << tabs->tabText(i);
    }
    return out;
}

TEST_F(RealPagesTest, EveryPageOfTheModelFollowsTheNextModelOfTheBatch)
{
    const Json label = sampleModel(QStringLiteral("label_printers.json"), "QL-203");
    Json receipt = sampleModel(QStringLiteral("receipt_printers.json"), "QR-80");
    ASSERT_FALSE(label.empty());
    ASSERT_FALSE(receipt.empty());
    // The two samples show the same printer information: the receipt printer's is made to
    // differ, so that the page can tell which model it was built for.
    receipt["PrinterInfoConfig"]["PrinterInfoList"]["ParamList"][0]["LanguageList"][0]["LanguageText"] = "Receipt model";
    system_config::setSystemConfig(Json{{"ModelList", Json::array({label, receipt})}});
    real = std::make_unique<SystemParameterNavigation>();
    real->resize(1600, 900);
    real->show();
    shell.reset(real.release());
    announce();

    // What each page shows of a model: a text only the label printer's page shows, and one only
    // the receipt printer's.
    struct Check {
        int entry;
        QString labelOnly;
        QString receiptOnly;
    };
    const Check checks[] = {
        {navigation_menu::printerInfo, "Model：", "Receipt model："},
        {navigation_menu::basicSet, "Label settings", "Auto cut："},
        {navigation_menu::functionTest, "Calibrate label", "Full cut"},
        {navigation_menu::portSet, "Serial port settings", "Network settings"},
        {navigation_menu::adminTools, "Template", QString()},
    };
    // The update centre reads its model's update kinds when it is made.
    const auto updateCentre = [&] { return qobject_cast<AdvancedSet *>(shell->page(navigation_menu::advancedSet)); };
    // A page may read its printer before it shows what depends on it: wait for the text it
    // should show (when there is one) and for its reads to end.
    const auto visit = [&](int entry, const QString &expected) {
        shell->menuList()->onTapNav(entry);
        testsupport::waitUntil([&] {
            return !ToastService::loadingShown()
                   && (expected.isEmpty() || shownTexts(shell->page(entry)).contains(expected));
        });
        testsupport::pumpEvents(std::chrono::milliseconds(30));
        return shownTexts(shell->page(entry));
    };

    connectDevice("label", 1, "QL-203", 203);
    announce();
    for (const Check &c : checks)
        EXPECT_TRUE(visit(c.entry, c.labelOnly).contains(c.labelOnly)) << c.entry << " under the label printer";
    visit(navigation_menu::advancedSet, QString());
    const QPointer<AdvancedSet> labelCentre = updateCentre();

    // The label printer leaves; a receipt printer comes.
    HttpApi::clearConnections();
    announce();
    connectDevice("receipt", 2, "QR-80", 203);
    announce();
    for (const Check &c : checks) {
        const QStringList texts = visit(c.entry, c.receiptOnly);
        EXPECT_FALSE(texts.contains(c.labelOnly)) << c.entry << ": still the label printer's page";
        if (!c.receiptOnly.isEmpty()) {
            EXPECT_TRUE(texts.contains(c.receiptOnly)) << c.entry << ": the receipt printer's page";
        }
    }
    visit(navigation_menu::advancedSet, QString());
    EXPECT_NE(updateCentre(), labelCentre.data()) << "the update centre is made for the receipt printer";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(labelCentre.isNull()) << "the label printer's is gone";

    ASSERT_TRUE(testsupport::waitUntil([&] { return !ToastService::loadingShown(); }));
}

} // namespace
} // namespace navtest
