// Every model of the shipped configuration through every reader the settings pages use: the
// update centre's block reader, its panels and the download request of each offered kind, and
// the form parser and item protocol of every basic page, port module and information list. A
// block that cannot be read is told to the operator, not only logged.
#include "update_fixture.h"

#include "core/tool/config/data_converter.h"
#include "orm/records.h"
#include "core/tool/device/reconnect.h"
#include "core/tool/timing.h"
#include "system_setting/advanced_set/advanced_set_bloc.h"
#include "system_setting/advanced_set/download_request.h"
#include "ui_kit/form/dynamic_form.h"
#include "ui_kit/form/form_json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using updatetest::Json;

// Every item list a form of the settings pages is built from, with a name for messages.
std::vector<std::pair<std::string, Json>> formListsOf(const Json &model)
{
    std::vector<std::pair<std::string, Json>> lists;
    // rfind with position 0 tests for a prefix, so "BasicSettingConfig" and any name that
    // continues it are both taken. A block without "BasicSettingList" yields an empty list, which
    // later passes with 0 fields expected.
    for (const auto &[name, block] : model.items())
        if (name.rfind("BasicSettingConfig", 0) == 0)
            lists.emplace_back(name, block.value("BasicSettingList", Json::array()));
    // Held in a named variable because items() merely refers to its object: looping over the items
    // of a temporary would read freed memory.
    const Json port = model.value("ConnectSettingConfig", Json::object());
    // Members that are no object with a "ParamList", such as plain flags, are not modules and are
    // passed over.
    for (const auto &[name, module] : port.items())
        if (module.is_object() && module.contains("ParamList"))
            lists.emplace_back(name, module["ParamList"]);
    const Json info = model.value("PrinterInfoConfig", Json::object());
    // Checked first, because operator[] on a const object with a missing key is undefined
    // behaviour.
    if (info.contains("PrinterInfoList"))
        lists.emplace_back("PrinterInfoList", info["PrinterInfoList"].value("ParamList", Json::array()));
    return lists;
}

// Each case starts from the shipped sample configuration, freshly copied and loaded, and leaves an
// empty one behind. The cases then choose a model entry and let a new or a following
// AdvancedSetBloc read it.
class ShippedModels : public updatetest::UpdateTest {
protected:
    // Looks for the full translated message with "UpdateParam" filled in, so a message about
    // another block does not count. Toasts accumulate, so the record must be cleared before the
    // step under test.
    static bool unreadableBlockTold()
    {
        return ToastService::toasts().contains(
            translate(QStringLiteral("configBlockUnreadable"), {{QStringLiteral("block"), QStringLiteral("UpdateParam")}}));
    }
    void SetUp() override
    {
        UpdateTest::SetUp();
        // The sample files must be in the program folder before initSystemConfig() loads the
        // configuration.
        programDir.copySampleConfigs();
        DataConverter::instance().resetForTesting();
        system_config::initSystemConfig();
    }
    void TearDown() override
    {
        DataConverter::instance().resetForTesting();
        system_config::setSystemConfig(Json::object());
        UpdateTest::TearDown();
    }
};

// Goes through the shipped models one by one. For each, the entry is made the one in use, the
// update centre is built from it, and then its form lists are parsed. SCOPED_TRACE puts the model
// and list name on a failure, as the same checks run many times.
TEST_F(ShippedModels, PassEveryReaderOfTheSettingsPages)
{
    const Json models = system_config::systemConfig()["ModelList"];
    // Guards against an empty or cut list, over which the loop would pass without having checked
    // anything.
    ASSERT_GE(models.size(), 3u);
    for (const Json &model : models) {
        const std::string name = model["ModelName"];
        SCOPED_TRACE(name);
        system_config::setBatchPrinterConfig(model);
        ToastService::clearRecord();

        // The update centre: its block reads, its panels are offered, each start builds its request.
        EXPECT_NO_THROW(orm::UpdateParam::fromJson(system_config::getUpdateConfig()));
        // Built after the entry is set and the toasts are cleared: the constructor reads the
        // configuration and reports an unreadable block, so a message found now belongs to this
        // model.
        AdvancedSetBloc bloc;
        EXPECT_FALSE(unreadableBlockTold()) << ToastService::toasts().join(" | ").toStdString();
        // An ASSERT because the requests below are built from this block. It ends the whole test,
        // so later models are not looked at.
        ASSERT_TRUE(bloc.state().updateParam.has_value());
        EXPECT_TRUE(bloc.panel(update_kinds::Kind::printerFirmware).has_value());
        for (const update_kinds::UpdatePanel &panel : bloc.panels()) {
            // A panel can be offered with an empty method, for example a printer "FunctionType" of
            // 11, and then there is no request to build.
            if (panel.method.isEmpty())
                continue;
            // The path need not name an existing file, since the request is built here but not
            // sent.
            QVariantMap data{{"type", panel.kindText}, {"method", panel.method}, {"path", "/tmp/file.bin"}};
            EXPECT_NO_THROW(download_request::build(data, bloc.state().updateParam, bloc.state().fileConfig, QString()))
                << panel.kindText.toStdString();
            // These three kinds have a second step that loads the downloaded file on the device.
            // It needs "download_method2" as a number, a key the first request does not prove to
            // be there.
            if (panel.kind == update_kinds::Kind::screenResource || panel.kind == update_kinds::Kind::screenFirmware
                || panel.kind == update_kinds::Kind::btFirmware) {
                const Json block = download_request::sourceBlock(panel.kindText, bloc.state().updateParam,
                                                                 bloc.state().fileConfig);
                EXPECT_NO_THROW(download_request::requiredInt(block, "download_method2")) << "its load step";
            }
        }

        // The forms: every enabled item parses, and every item has what its read and write need.
        for (const auto &[where, items] : formListsOf(model)) {
            SCOPED_TRACE(where);
            // An item without "IsEnable" counts as enabled. Of three items, one with the flag
            // false, one with it true and one without it, two fields are expected.
            int enabled = 0;
            for (const Json &item : items)
                enabled += item.value("IsEnable", true) ? 1 : 0;
            // The parser takes text, so the list is written out as JSON again before it is read.
            const FormFieldList fields = dynamic_form::parseForm(QString::fromStdString(items.dump()), "en_US");
            EXPECT_EQ(fields.size(), enabled) << "the parse stopped early";
            // Being parsed is not enough: the item protocol is built from the raw source later, on
            // read and write, and would fail only then. Both readers are therefore run on each
            // field here.
            for (const FormFieldPtr &f : fields) {
                EXPECT_NO_THROW(dynamic_form::FormItemConfig::fromSource(f->source)) << f->key.toStdString();
                EXPECT_NO_THROW(form_json::requireString(f->source, "FollowUp")) << f->key.toStdString();
            }
        }
    }
}

// The two blocks are read independently: a fault in "UpdateParam" takes away its own panels but
// not the web panel, which comes from "FileParam".
TEST_F(ShippedModels, AnUnreadableUpdateBlockIsToldAndTheWebFilesStillOffered)
{
    // The outer "FunctionType" is removed while the printer block keeps its own value 8. The
    // printer block is thus complete, and its panel is still not offered because the block around
    // it cannot be read.
    Json update = updatetest::updateBlock(updatetest::printerBlock(8));
    update.erase("FunctionType");
    const Json files = {{"WebFileDownloadParam",
                         {{"IsEnable", true}, {"FunctionType", 1}, {"PackageLength", 1024}, {"pre_method", 4},
                          {"download_method", 6}, {"bin_param", "web"}, {"after_cmd", ""}}}};
    setModel(update, files);
    AdvancedSetBloc bloc;
    EXPECT_TRUE(unreadableBlockTold());
    EXPECT_FALSE(bloc.panel(update_kinds::Kind::printerFirmware).has_value());
    EXPECT_TRUE(bloc.panel(update_kinds::Kind::webFile).has_value());

    // Only the web-file block configured: no message, the web panel alone.
    ToastService::clearRecord();
    // A null block makes setModel() leave the key out. A missing "UpdateParam" is a valid
    // configuration and gives no message, unlike a damaged one.
    setModel(Json(), files);
    // True means the configuration had changed and was read again. The toasts were cleared before,
    // or the message from the first half would still be found.
    EXPECT_TRUE(bloc.followConfiguration());
    EXPECT_FALSE(unreadableBlockTold());
    ASSERT_EQ(bloc.panels().size(), 1);
    EXPECT_EQ(bloc.panels().first().kind, update_kinds::Kind::webFile);
}

// One bloc is kept across the change of model: it holds what it read until followConfiguration()
// is called, so changing the entry in use does not by itself alter its panels.
TEST_F(ShippedModels, TheUpdateCentreFollowsTheModelInUse)
{
    system_config::setBatchPrinterConfig(system_config::findModelEntry(system_config::systemConfig(), "QL-203"));
    AdvancedSetBloc bloc;
    EXPECT_FALSE(bloc.panel(update_kinds::Kind::screenResource).has_value());
    EXPECT_FALSE(bloc.followConfiguration()) << "the same configuration is not read again";

    system_config::setBatchPrinterConfig(system_config::findModelEntry(system_config::systemConfig(), "QL-300"));
    EXPECT_TRUE(bloc.followConfiguration());
    EXPECT_TRUE(bloc.panel(update_kinds::Kind::screenResource).has_value());
    EXPECT_TRUE(bloc.panel(update_kinds::Kind::webFile).has_value());
}

// Takes the simulator's demo devices in turn, connects each alone, and runs each startable panel
// to its end. The order within a panel matters: download, polls, load step, restart, reconnect.
// The next panel needs the device back and the previous dialog closed.
TEST_F(ShippedModels, EveryPanelOfEveryDemoDeviceDownloadsToTheEnd)
{
    sim.loadScenarioFile((testsupport::TempProgramDir::sourceDir() + "/tools/zuno_sim/scenarios/demo.json").toStdString());
    // Shortens the scaled waits to a hundredth; a five-minute limit becomes 3 seconds.
    timing::setScale(0.01);
    qint64 id = 0;
    for (const std::string &simId : sim.deviceIds()) {
        const zuno_sim::DeviceSpec spec = sim.device(simId);
        SCOPED_TRACE(simId + " (" + spec.model + ")");
        // Clears what the previous device left, so that one row and one connection exist. The
        // check for a single progress row below depends on it.
        resetState();
        rows.clear();
        orm::TbDevice row;
        row.id = ++id;
        row.name = QString::fromStdString(spec.model);
        row.model = row.name;
        row.sn = QString::fromStdString(spec.sn);
        // Address and port are filled in for network devices only; other rows keep the default
        // interface of TbDevice.
        if (spec.interface == zuno_sim::Interface::Net) {
            row.interface = orm::connection_kind::ethernet;
            row.ip = QString::fromStdString(spec.ip);
            row.port = QString::number(spec.port);
        }
        addRow(row);
        connect(row.id);
        system_config::setBatchPrinterConfig(system_config::findModelEntry(system_config::systemConfig(), row.model));
        AdvancedSetBloc bloc;
        int started = 0;
        for (const update_kinds::UpdatePanel &panel : bloc.panels()) {
            // Web files have their own start, startWebFileDownload(). A panel without a start
            // button or a method is one the operator cannot start either.
            if (panel.kind == update_kinds::Kind::webFile || !panel.startShown || panel.method.isEmpty())
                continue;
            ++started;
            SCOPED_TRACE(panel.kindText.toStdString());
            ToastService::clearRecord();
            // Counts over the device's whole action record, which grows from panel to panel. A
            // restart is therefore recognised by the count rising, not by its being above zero.
            const auto restarts = [&] {
                const std::vector<std::string> done = sim.actions(simId);
                return std::count(done.begin(), done.end(), "reset_printer");
            };
            const auto restartsBefore = restarts();
            bloc.dropFile(panel.kind, sourceFile("demo.bin"));
            // The download is given a copy in the cache folder, not the source file that was
            // dropped on the panel.
            const QString copy = CacheUtils::newCacheFile(sourceFile("demo.bin"));
            testsupport::await(bloc.fileDownLoad(copy, panel.kindText, panel.method));
            // One connected device gives one row. Asserted, since first() on an empty list is
            // invalid.
            ASSERT_EQ(bloc.state().progressList.size(), 1);
            // A kind with a load step starts it on the device after its download ends: the row is
            // at its end once the load step is.
            const bool loadStep = panel.kind == update_kinds::Kind::screenResource
                                  || panel.kind == update_kinds::Kind::screenFirmware
                                  || panel.kind == update_kinds::Kind::btFirmware;
            // Failure messages end the wait too, so a failed load step shows up in the checks
            // below and not as a timeout.
            ASSERT_TRUE(testsupport::waitUntil([&] {
                return bloc.runningPolls() == 0
                       && (!loadStep || toasted("btFirmwareLoadSuccess") || toasted("btFirmwareLoadFailed")
                           || toasted("downFailed"));
            }));
            // Works in both directions: a kind with a load step must report its success, and a
            // kind without one must not.
            EXPECT_EQ(toasted("btFirmwareLoadSuccess"), loadStep);
            EXPECT_EQ(bloc.state().progressList.first().progress, 100)
                << bloc.state().progressList.first().statusText.toStdString();
            EXPECT_FALSE(toasted("downFailed")) << ToastService::toasts().join(" | ").toStdString();
            EXPECT_FALSE(toasted("btFirmwareLoadFailed"));
            bloc.closeProgressDialog(bloc.dialogGeneration());
            // A kind that restarts the printer sends the restart after its row ends: the
            // restart is ended only once the device has it, or it would begin after.
            if (bloc.isDiyRestartType(panel.kindText)) {
                ASSERT_TRUE(testsupport::waitUntil([&] { return restarts() > restartsBefore; }))
                    << "the printer is restarted after the download";
            }
            // Called for kinds that do not restart as well; the reconnect then makes the device
            // ready for the next panel.
            sim.finishRestart(simId);
            testsupport::await(reconnect::reconnect());
        }
        EXPECT_GE(started, 2) << "the demo model offers its firmware and font panels";
    }
}

} // namespace
