// The shipped sample configuration and demo devices through the form: every editor kind,
// binding and follow-up command is on some page, and the demo devices read and write.
#include "ui_kit/form/dynamic_form_state.h"

#include "core/tool/config/data_converter.h"
#include "core/tool/config/system_config.h"
#include "core/tool/device/reconnect.h"
#include "orm/records.h"

#include "form_fixture.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using formtest::Json;
using testsupport::await;

// Every item list a form is built from: the basic settings pages and the port modules.
std::vector<std::pair<std::string, Json>> pagesOf(const Json &model)
{
    std::vector<std::pair<std::string, Json>> pages;
    // The name is tested as a prefix, so numbered blocks such as BasicSettingConfig1 are pages
    // too. The lists are copied into the result and do not depend on the model afterwards.
    for (const auto &[name, block] : model.items())
        if (name.rfind("BasicSettingConfig", 0) == 0 && block.contains("BasicSettingList"))
            pages.emplace_back(name, block["BasicSettingList"]);
    for (const auto &[name, module] : model["ConnectSettingConfig"].items())
        if (module.is_object() && module.contains("ParamList"))
            pages.emplace_back(name, module["ParamList"]);
    return pages;
}

// A test picks a device with useDemoDevice, builds a form with page() or form(), and looks at the
// outcome through value(). The order matters: parsing uses the printer's resolution at that moment
// to set limits and units, so the device must be open before the form is built.
class SamplePages : public formtest::FormDeviceTest {
protected:
    void SetUp() override
    {
        FormDeviceTest::SetUp();
        // The files have to be in place before initSystemConfig loads them. The converter is one
        // object for the whole process, so it is reset in between to keep nothing from an earlier
        // test.
        programDir.copySampleConfigs();
        DataConverter::instance().resetForTesting();
        system_config::initSystemConfig();
    }
    void TearDown() override
    {
        DataConverter::instance().resetForTesting();
        system_config::setSystemConfig(Json::object());
        FormDeviceTest::TearDown();
    }
    // Opens the demo device of a model as row 1 and makes the model's configuration current.
    void useDemoDevice(const char *model, const char *sn, const char *ip = nullptr)
    {
        if (sim.deviceIds().empty())
            sim.loadScenarioFile((testsupport::TempProgramDir::sourceDir() + "/tools/zuno_sim/scenarios/demo.json").toStdString());
        orm::TbDevice row;
        row.id = 1;
        row.name = model;
        row.model = model;
        row.interface = ip ? orm::connection_kind::ethernet : orm::connection_kind::usb;
        row.sn = sn;
        if (ip) {
            row.ip = QString::fromLatin1(ip);
            row.port = QStringLiteral("9100");
        }
        addRow(row);
        connect(1);
        system_config::setBatchPrinterConfig(system_config::findModelEntry(system_config::systemConfig(), model));
        ASSERT_TRUE(system_config::batchPrinterConfig().has_value());
    }
    DynamicFormScreenState &page(const char *block)
    {
        return form((*system_config::batchPrinterConfig())[block]["BasicSettingList"]);
    }
    // Replaces the fields, the data and the state of the previous form, so a reference returned
    // earlier is no longer valid. The state and the test share the data object, which lets a test
    // change a value as a user would and see what a read brought in.
    DynamicFormScreenState &form(const Json &items)
    {
        fields = formtest::parse(items);
        data = std::make_shared<FormData>();
        state = std::make_unique<DynamicFormScreenState>(fields, data);
        return *state;
    }
    QString value(const char *key) const
    {
        const FormValue v = data->value(key);
        // A value that is missing or not a text gives an empty string, so the comparison with the
        // expected text fails instead of throwing.
        return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString();
    }

    FormFieldList fields;
    FormDataPtr data;
    std::unique_ptr<DynamicFormScreenState> state;
};

TEST_F(SamplePages, EveryEditorKindBindingAndFollowUpIsOnSomePage)
{
    std::set<std::string> kinds, followUps;
    bool selectBinds = false, radioBinds = false, nestedBinds = false, millimetres = false, buzzer = false,
         wifiSwitch = false, wifiName = false;
    for (const auto &model : system_config::systemConfig()["ModelList"]) {
        for (const auto &[name, items] : pagesOf(model)) {
            const FormFieldList parsed = formtest::parse(items);
            // Parsing stops at the first malformed item without an error, so the count is the way
            // to notice one. A disabled item would be dropped and fail this check as well.
            ASSERT_EQ(parsed.size(), int(items.size())) << model["ModelName"] << " " << name << " parses completely";
            std::set<std::string> bound;
            // A pass of its own, because the second pass asks whether a controlling field is
            // itself bound, and the field that binds it may come later in the list.
            for (const auto &f : parsed)
                for (const auto &key : f->source["ParamBindList"])
                    bound.insert(key.get<std::string>());
            for (const auto &f : parsed) {
                kinds.insert(f->type.toStdString());
                // FollowUp may hold several commands separated by semicolons; an empty text adds
                // nothing.
                for (const QString &piece : QString::fromStdString(f->source["FollowUp"]).split(';', Qt::SkipEmptyParts))
                    followUps.insert(piece.toStdString());
                if (f->hasParamBind) {
                    selectBinds = selectBinds || f->type == "select";
                    radioBinds = radioBinds || f->type == "radioGroup";
                    nestedBinds = nestedBinds || bound.count(f->key.toStdString());
                }
                millimetres = millimetres || (f->source["RangeType"] == 2 && f->source["GetDPIType"] != 0);
                buzzer = buzzer || f->source["KeyID"] == 219 || f->source["KeyID"] == 251;
                wifiSwitch = wifiSwitch || f->source["ParamName"] == "WiFi开关";
                // paramName is in capitals, hence WIFI here and the mixed spelling where the
                // source is compared above.
                wifiName = wifiName || f->paramName.contains("WIFI名称");
            }
        }
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"input", "select", "ip", "mac", "inputNumber", "password", "radioGroup"}));
    EXPECT_EQ(followUps, (std::set<std::string>{"save_param_zone", "reset_printer"}));
    EXPECT_TRUE(selectBinds);
    EXPECT_TRUE(radioBinds);
    EXPECT_TRUE(nestedBinds);
    EXPECT_TRUE(millimetres);
    EXPECT_TRUE(buzzer);
    EXPECT_TRUE(wifiSwitch);
    EXPECT_TRUE(wifiName);
}

TEST_F(SamplePages, TheDemoLabelPrinterReadsItsFirstPage)
{
    useDemoDevice("QL-203", "QL203A0001");
    page("BasicSettingConfig");
    await(state->readData());
    EXPECT_EQ(ToastService::toasts(), QStringList{translate("readSuccess")});
    const std::vector<std::pair<const char *, const char *>> expected = {
        {"basic.model", "QL-203"}, {"basic.dpi", "203"},       {"basic.commandSet", "3"},
        {"basic.printerName", "Warehouse 1"}, {"basic.paperWidth", "640"}, {"basic.buzzer", "1"},
        {"basic.buzzerVolume", "3"}, {"basic.buzzerTimes", "5"}, {"basic.buzzerLength", "2"},
        {"basic.paperType", "0"}, {"basic.gapOffset", "2"}}; // 16 dots at 203 dpi
    for (const auto &[key, text] : expected)
        EXPECT_EQ(value(key), text) << key;
    // Reading also applies the bindings: paper type 0 shows the gap offset and hides the mark
    // offset, and with type 1 in the next test the gap offset is the hidden one.
    EXPECT_FALSE(state->field("basic.gapOffset")->hidden) << "gap paper shows the gap offset";
    EXPECT_TRUE(state->field("basic.markOffset")->hidden);
    // The range is written as minimum, hyphen, maximum, so this reads from -10 to 10 mm.
    EXPECT_EQ(state->field("basic.gapOffset")->tip, "(-10-10mm)");

    page("BasicSettingConfig1");
    await(state->readData());
    EXPECT_EQ(value("label.length"), "40") << "320 dots at 203 dpi";
    EXPECT_EQ(value("label.leftOffset"), "-2");
}

TEST_F(SamplePages, TheDemoPrinterThatLocksItsParametersIsWrittenAfterUnlocking)
{
    useDemoDevice("QL-300", "QL300B0002");
    page("BasicSettingConfig");
    await(state->readData());
    EXPECT_EQ(value("basic.paperType"), "1");
    EXPECT_EQ(value("basic.markOffset"), "5") << "59 dots at 300 dpi";
    EXPECT_TRUE(state->field("basic.gapOffset")->hidden);

    (*data)["basic.speed"] = "6";
    (*data)["basic.markOffset"] = "4";
    (*data)["basic.commandSet"] = "3";
    const auto list = state->submit();
    ASSERT_TRUE(list.has_value());
    const auto results = await(state->writeData(*list));
    ASSERT_EQ(results.size(), 1);
    EXPECT_TRUE(results.first().failures.isEmpty());
    EXPECT_EQ(keyHex("label300", 150), "06");
    // 4 * 300 / 25.4 = 47.2, rounded to 47 = 0x2f, and stored low byte first in two bytes.
    EXPECT_EQ(keyHex("label300", 165), "2f 00") << "4 mm at 300 dpi is 47 dots";
    EXPECT_EQ(keyHex("label300", 156), "03");
    // The order is part of the check: the printer is unlocked first, and the parameters are saved
    // before the reset restarts it.
    EXPECT_EQ(sim.actions("label300"), (std::vector<std::string>{"unlock_para", "save_param_zone", "reset_printer"}));
    sim.finishRestart("label300");
}

TEST_F(SamplePages, EveryPageOfEveryDemoDeviceReadsAndEveryFieldIsWrittenBack)
{
    struct Demo {
        const char *model, *sn, *ip;
    };
    for (const Demo &demo : {Demo{"QL-203", "QL203A0001", nullptr}, Demo{"QL-300", "QL300B0002", nullptr},
                             Demo{"QR-80", "QR80C0003", "192.168.1.80"}}) {
        SCOPED_TRACE(demo.model);
        useDemoDevice(demo.model, demo.sn, demo.ip);
        std::string simId;
        // The simulator has ids of its own, so the device is found by its serial number, and
        // finishRestart needs that id later. The scenario must be loaded by then, which
        // useDemoDevice has done.
        for (const std::string &id : sim.deviceIds())
            if (sim.device(id).sn == demo.sn)
                simId = id;
        for (const auto &[name, items] : pagesOf(*system_config::batchPrinterConfig())) {
            SCOPED_TRACE(name);
            form(items);
            // Cleared for each page, because the wait further down looks for a reconnect toast and
            // must not find one from an earlier page.
            ToastService::clearRecord();
            await(state->readData());
            const auto failedReads = formtest::shownList();
            EXPECT_FALSE(failedReads.has_value()) << "a field of the page could not be read";
            if (failedReads) {
                for (const InfoItem &row : *failedReads)
                    ADD_FAILURE() << row.label.toStdString() << ": " << row.message.toStdString();
                formtest::closeDialogs();
            }
            // Every field that can be written is written back with what was read.
            FormEntryList entries;
            // The entries are built by hand instead of with submit(), and the filter does not look
            // at hidden, so hidden fields are written too. unitDpi goes along because a value in
            // millimetres has to be turned back into dots.
            for (const FormFieldPtr &f : fields)
                if (!f->readOnly && !state->buzzerChildList().contains(f->key))
                    entries.append(FormEntry{data->value(f->key), f->key, f->source, f->unitDpi});
            if (entries.isEmpty())
                continue;
            const auto results = await(state->writeData(entries));
            ASSERT_EQ(results.size(), 1);
            for (const dynamic_form::Result &failure : results.first().failures)
                ADD_FAILURE() << failure.key.toStdString() << ": " << failure.message.toStdString();
            formtest::closeDialogs();
            if (results.first().restartSent) {
                // The printer restarts; the form opens it again once it is back.
                sim.finishRestart(simId);
                // Waits for both signs, because the next page is read from the same printer and
                // the reconnect must have ended by then.
                ASSERT_TRUE(testsupport::waitUntil([] {
                    return ToastService::toasts().contains(translate("ReconnectAfterRestarts"))
                           && reconnect::ongoingReconnects().isEmpty();
                }));
            }
        }
        // Each device uses row 1, so the state and the rows of this one are cleared before the
        // next is added.
        resetState();
        rows.clear();
    }
}

} // namespace
