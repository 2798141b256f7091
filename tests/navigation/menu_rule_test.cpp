// Which entries the settings menu offers, by batch size, configuration and edit right.
#include "home/navigation_menu.h"

#include <gtest/gtest.h>

namespace {

using navigation_menu::Json;

// Lets the expected menus be written as plain literals. The resulting lists compare position by
// position, so the order of the entries is tested too.
QStringList list(std::initializer_list<const char *> names)
{
    QStringList out;
    for (const char *n : names)
        out << QString::fromLatin1(n);
    return out;
}

// Switches on the five blocks that printerInfo, basicSet, functionTest, portSet and advancedSet
// depend on, which gives the full menu for one device.
Json fullModel()
{
    return Json{{"ModelName", "QL-203"},
                {"PrinterInfoConfig", Json{{"PrinterInfoList", Json{{"IsEnable", true}}}}},
                {"BasicSettingConfig", Json{{"IsEnable", true}}},
                {"FunctionParam", Json{{"IsEnable", true}}},
                {"ConnectSettingConfig", Json{{"IsEnable", true}}},
                {"UpdateParam", Json{{"IsEnable", true}}}};
}

const QStringList withoutPrinter = list({"user", "deviceList", "AutoSet", "logs", "help"});
// The automatic settings write to devices: not offered without the edit right.
const QStringList withoutEditRight = list({"user", "deviceList", "logs", "help"});
// This is the order shown in the menu, not the page order: user stands first here but has the last
// page index, 10.
const QStringList everything = list({"user", "deviceList", "printerInfo", "basicSet", "functionTest", "portSet",
                                     "advancedSet", "adminTools", "AutoSet", "logs", "help"});

TEST(MenuRule, ConnectedRuleByCountConfigurationAndRight)
{
    // The information list is off and the status panel on. Either of the two is enough for
    // printerInfo, so the menu stays complete.
    Json statusOnly = fullModel();
    statusOnly["PrinterInfoConfig"] = Json{{"PrinterInfoList", Json{{"IsEnable", false}}},
                                           {"PrinterStatusParam", Json{{"IsEnable", true}}}};
    // UpdateParam is off, yet the enabled web file download still brings in advancedSet. The
    // blocks left out altogether count as off.
    Json webOnly = Json{{"ModelName", "W"},
                        {"UpdateParam", Json{{"IsEnable", false}}},
                        {"FileParam", Json{{"WebFileDownloadParam", Json{{"IsEnable", true}}}}}};
    // Only a JSON true switches a block on: the array, the number 1 and the text "true" do not.
    // What remains is the basic menu plus adminTools, which needs just a configuration.
    Json oddValues = Json{{"ModelName", "O"},
                          {"PrinterInfoConfig", Json::array()},          // what an absent block reads as
                          {"BasicSettingConfig", Json{{"IsEnable", 1}}}, // not a truth value
                          {"FunctionParam", Json{{"IsEnable", "true"}}},
                          {"UpdateParam", Json{{"IsEnable", false}}},
                          {"FileParam", Json::array()}};
    struct Case {
        const char *name;
        int count;
        std::optional<Json> config;
        bool mayEdit;
        QStringList expected;
    };
    // The counts cover -1 (no size seen yet), 0, 1 and 2. With a full configuration, going from
    // one device to two removes printerInfo and leaves the other ten entries. A missing edit right
    // outweighs both count and configuration and gives the same four entries with or without a
    // device.
    const Case cases[] = {
        {"nothing seen yet", -1, fullModel(), true, withoutPrinter},
        {"empty batch", 0, fullModel(), true, withoutPrinter},
        {"one device", 1, fullModel(), true, everything},
        {"no edit right", 1, fullModel(), false, withoutEditRight},
        {"no edit right, nothing connected", 0, fullModel(), false, withoutEditRight},
        {"no configuration", 1, std::nullopt, true, withoutPrinter},
        {"two devices: no printer information", 2, fullModel(), true,
         list({"user", "deviceList", "basicSet", "functionTest", "portSet", "advancedSet", "adminTools", "AutoSet",
               "logs", "help"})},
        {"status panel alone offers printer information", 1, statusOnly, true, everything},
        {"web file download offers the update centre", 1, webOnly, true,
         list({"user", "deviceList", "advancedSet", "adminTools", "AutoSet", "logs", "help"})},
        {"absent blocks and non-boolean flags count as off", 1, oddValues, true,
         list({"user", "deviceList", "adminTools", "AutoSet", "logs", "help"})},
    };
    for (const Case &c : cases) {
        navigation_menu::MenuInput input{c.count, c.config, c.mayEdit};
        EXPECT_EQ(navigation_menu::connectedNames(input), c.expected) << c.name;
    }
}

TEST(MenuRule, WithoutPrinterRuleNeedsOnlyAConfiguration)
{
    // This rule takes no device count, so a configuration alone opens the full menu.
    EXPECT_EQ(navigation_menu::withoutConnectNames(fullModel(), true), everything);
    EXPECT_EQ(navigation_menu::withoutConnectNames(std::nullopt, true), withoutPrinter);
    // Here a missing edit right removes AutoSet and leaves ten entries, whereas the connected rule
    // falls back to four.
    QStringList noWrite = everything;
    noWrite.removeAll("AutoSet");
    EXPECT_EQ(navigation_menu::withoutConnectNames(fullModel(), false), noWrite);
}

TEST(MenuRule, TheElevenEntriesInPageOrder)
{
    const QList<MenuMap> all = navigation_menu::menuAll();
    ASSERT_EQ(all.size(), 11);
    // The position in this list is the page index, so moving a name changes which page an entry
    // opens.
    const QStringList names = list({"deviceList", "printerInfo", "basicSet", "functionTest", "portSet", "advancedSet",
                                    "adminTools", "logs", "AutoSet", "help", "user"});
    // Matched to the names by position. Icons may repeat: deviceList and AutoSet share "home",
    // help and user share "about".
    const char *icons[] = {"home", "info", "set", "test", "interface", "advance", "tool", "logs", "home", "about", "about"};
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(all[i].index, i);
        EXPECT_EQ(all[i].name, names[i]);
        EXPECT_EQ(all[i].icon, QStringLiteral("assets/svg/%1.svg").arg(QLatin1String(icons[i])));
        EXPECT_EQ(all[i].activeIcon, QStringLiteral("assets/svg/%1_on.svg").arg(QLatin1String(icons[i])));
    }
    // The result follows the requested names, not the page order: user (index 10) comes before
    // logs (index 7), and both keep their original index.
    const QList<MenuMap> shown = navigation_menu::entriesOf(list({"user", "logs"}), all);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].index, navigation_menu::user);
    EXPECT_EQ(shown[1].index, navigation_menu::logs);
}

} // namespace
