#pragma once
// The basic settings tests: a model configuration built in code with three blocks (pages 0,
// 1 and 3; block 2 switched off), devices of the simulated print service, and the area as
// the settings navigation builds it.
#include "system_setting/basic_set/basic_set.h"
#include "support/idle.h"
#include "system_setting/basic_set/basic_set_common.h"

#include "devices/draggable_tab_bar.h"
#include "ui_kit/ins_button.h"

#include "form/form_fixture.h"

#include <QStackedWidget>

#include <memory>

namespace basictest {

using formtest::Json;

inline Json titles(const std::string &english, const std::string &chinese)
{
    return Json::array({Json{{"LanguageType", 1}, {"LanguageText", english}},
                        Json{{"LanguageType", 2}, {"LanguageText", chinese}}});
}

// Page 0: speed (key 150) and density (key 151); page 1 (titled "Label page"): label length
// (key 154) and gap (key 155); block 2 off; page 3 (no title list): sleep (key 170).
inline Json sampleModel(const std::string &name = "QL-203")
{
    using formtest::baseItem;
    Json block0{{"IsEnable", true},
                {"BasicSettingList", Json::array({baseItem("p0.speed", "Print speed", 1, 150),
                                                  baseItem("p0.density", "Print density", 2, 151)})}};
    Json block1{{"IsEnable", true},
                {"LanguageList", titles("Label page", "标签页")},
                {"BasicSettingList",
                 Json::array({baseItem("p1.length", "Label length", 1, 154), baseItem("p1.gap", "Gap", 2, 155)})}};
    Json block2{{"IsEnable", false}, {"BasicSettingList", Json::array({baseItem("p2.x", "Hidden page", 1, 160)})}};
    Json block3{{"IsEnable", true}, {"BasicSettingList", Json::array({baseItem("p3.sleep", "Sleep time", 1, 170)})}};
    return Json{{"ModelName", name},
                {"BasicSettingConfig", block0},
                {"BasicSettingConfig1", block1},
                {"BasicSettingConfig2", block2},
                {"BasicSettingConfig3", block3}};
}

class BasicSetTest : public formtest::FormDeviceTest {
protected:
    void SetUp() override
    {
        FormDeviceTest::SetUp();
        system_config::setBatchPrinterConfig(sampleModel());
    }
    void TearDown() override
    {
        area.reset();
        AppPreferences::remove(QStringLiteral("autoReadBasicSetting"));
        FormDeviceTest::TearDown();
    }

    // One device "a" (row 1) connected and selected, or several.
    void connectDevices(const std::vector<std::string> &ids)
    {
        std::vector<zuno_sim::DeviceSpec> specs;
        qint64 row = 1;
        for (const std::string &id : ids)
            specs.push_back(device(id, row++));
        connectAll(specs);
    }

    BasicSetCommon &build()
    {
        area = std::make_unique<BasicSetCommon>();
        area->resize(1400, 900);
        area->show();
        return *area;
    }

    // The captions of the tab row, in order.
    QStringList tabTitles() const
    {
        QStringList titles;
        for (InsButton *tab : area->tabBar()->tabs())
            titles.append(tab->caption());
        return titles;
    }
    BasicSet *page(int index) const { return area->state()->basicSetPages.value(index).data(); }
    static QString valueOf(const BasicSet *page, const char *key)
    {
        return text(page->state()->formData->value(QString::fromLatin1(key)));
    }
    // Lets the queued stream events and the tasks they start run.
    static void settle() { EXPECT_TRUE(testsupport::waitIdle()); }

    std::unique_ptr<BasicSetCommon> area;
};

} // namespace basictest
