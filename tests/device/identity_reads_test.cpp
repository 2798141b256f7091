// Identity reads against the demo devices of the simulated print service, with the sample
// configuration; the batch configuration selection; closing every open printer.
#include "core/request/device_list.h"
#include "core/tool/command/custom_instruction.h"
#include "core/tool/config/data_converter.h"
#include "core/tool/config/system_config.h"
#include "core/tool/device/batch_config.h"
#include "core/tool/device/printer_list.h"
#include "core/tool/device/read_data.h"

#include "device_fixture.h"

#include <gtest/gtest.h>

namespace {

using devicetest::DeviceTest;
using testsupport::await;
using Json = nlohmann::ordered_json;

// Checks the reads that identify a printer (version, serial number, machine code, model name) and
// the choice of the batch configuration, against a simulated service with three demo devices.
// SetUp loads the sample configuration, gives each device a row in the app and opens it; the tests
// then hand printerId(id) to the read functions and compare the answers with the demo data.
// Failing and odd replies come from script rules or from a blanked key in the simulator. The
// configuration is shared by the whole process, so it is loaded before the reads and reset in
// TearDown.
class IdentityReads : public DeviceTest {
protected:
    // The order matters: the sample files must be copied before the configuration is loaded, and
    // connect needs both the row and the simulated device, so the scenario and the rows come
    // before the opens.
    void SetUp() override
    {
        DeviceTest::SetUp();
        programDir.copySampleConfigs();
        DataConverter::instance().resetForTesting();
        system_config::initSystemConfig();
        sim.loadScenarioFile((testsupport::TempProgramDir::sourceDir() + "/tools/zuno_sim/scenarios/demo.json").toStdString());
        addRow(usbRow(1, "label 203", "QL-203", "QL203A0001"));
        addRow(usbRow(2, "label 300", "QL-300", "QL300B0002"));
        orm::TbDevice receipt;
        receipt.id = 3;
        receipt.name = "receipt";
        receipt.model = "QR-80";
        receipt.interface = 2;
        receipt.ip = "192.168.1.80";
        receipt.port = "9100";
        addRow(receipt);
        // connect also ticks each device, so the batch starts as 1, 2, 3. Its assertion returns
        // from connect only: after a failed open the loop goes on and that device has no printer
        // id.
        for (qint64 id : {1, 2, 3})
            connect(id);
    }
    // The converter and both configurations outlive the fixture object, so they are emptied here;
    // otherwise the next test in the process would start with this one's models and batch
    // selection.
    void TearDown() override
    {
        DataConverter::instance().resetForTesting();
        system_config::setSystemConfig(Json::object());
        system_config::setBatchPrinterConfig(std::nullopt);
        DeviceTest::TearDown();
    }
    // Interface 0 is USB, and such a row is told apart by its sn. The network row in SetUp uses
    // interface 2 with an address and a port instead.
    static orm::TbDevice usbRow(qint64 id, const char *name, const char *model, const char *sn)
    {
        orm::TbDevice row;
        row.id = id;
        row.name = name;
        row.model = model;
        row.interface = 0;
        row.sn = sn;
        return row;
    }
    // Looks the id up at every call, so it follows a reopened device; a row that is not open gives
    // an empty string.
    QString printerId(qint64 id) const { return HttpApi::printerIdMap.value(id); }

    // Answers the next matching request with the given reply members.
    int answer(const char *simId, Json members, const char *funcname = "WriteAndReadData_Value_Key")
    {
        // simId is the simulator's name for the device, such as "label203", not the row id. With
        // times = 1 the rule changes one reply and is then used up.
        zuno_sim::ScriptRule rule;
        rule.funcname = funcname;
        rule.deviceId = simId;
        rule.times = 1;
        // Going through text converts this file's ordered JSON into the plain nlohmann::json used
        // for the rule.
        rule.merge = nlohmann::json::parse(members.dump());
        return sim.addRule(rule);
    }
};

TEST_F(IdentityReads, VersionSerialNumberAndMachineCodeOfEachDemoDevice)
{
    struct Case {
        qint64 id;
        const char *model, *version, *serial, *machineCode;
    };
    for (const auto &c : std::vector<Case>{{1, "QL-203", "1.0.5", "QL203A0001", "MC203-0001"},
                                           {2, "QL-300", "2.1.0", "QL300B0002", "MC300-0002"},
                                           {3, "QR-80", "3.0.2", "QR80C0003", "MC80-0003"}}) {
        EXPECT_EQ(await(read_data::readVersion(c.model, printerId(c.id))).toStdString(), c.version);
        const read_data::SnVersion snVersion = await(read_data::getSnVersion(c.model, printerId(c.id)));
        EXPECT_EQ(snVersion.version.toStdString(), c.version);
        // For these models the combined read fills in the version only; the serial number has to
        // come from readPrintSnByCmd.
        EXPECT_TRUE(snVersion.sn.isEmpty());
        EXPECT_EQ(await(read_data::readPrintSnByCmd(c.model, printerId(c.id))).toStdString(), c.serial);
        EXPECT_EQ(await(read_data::getMachineCode(printerId(c.id))).toStdString(), c.machineCode);
        EXPECT_EQ(await(read_data::getDeviceModelTypeInfo(printerId(c.id))).toStdString(), c.model);
        EXPECT_EQ(await(read_data::cloudGetDeviceModelTypeInfo(printerId(c.id))).toStdString(), c.model);
    }
}

TEST_F(IdentityReads, AModelWithoutAnEntryReadsNothing)
{
    // SetUp's three opens are on record already; without this the count of zero below could not
    // hold.
    sim.clearRecords();
    EXPECT_EQ(await(read_data::readVersion("QL-999", printerId(1))), QString());
    EXPECT_EQ(await(read_data::readPrintSnByCmd("QL-999", printerId(1))), QString());
    EXPECT_EQ(await(read_data::getSnVersion("QL-999", printerId(1))).version, QString());
    EXPECT_EQ(sim.requestCount(), 0u);
}

// Tells the two entries apart by their answers: the added one reads the value "model" and would
// give "QL-203", while the sample entry gives the version "1.0.5".
TEST_F(IdentityReads, ADuplicatedModelNameUsesTheFirstEntry)
{
    // A second file that defines QL-203 again, reading the version from another value.
    Json second = {{"ModelList",
                    {{{"ModelName", "QL-203"},
                      {"PrinterInfoConfig",
                       {{"PrinterVersion",
                         {{"KeyID", 0}, {"KeyType", 1}, {"KeyLength", 0}, {"ValID", "model"}, {"IsEnable", true},
                          {"FunctionType", 2}}}}}}}}};
    // The file holds the JSON as base64 text. The reset after it makes the next read load the
    // files again, since SetUp has already loaded them without this one.
    programDir.write("configAll/zz_duplicate.dll", QByteArray::fromStdString(second.dump()).toBase64());
    DataConverter::instance().resetForTesting();
    EXPECT_EQ(await(read_data::readVersion("QL-203", printerId(1))).toStdString(), "1.0.5");
}

// The model name is first read from key 4. Filling its 32 bytes with zeros leaves no name there,
// so each function has to go on to its second source, named in the failure message.
TEST_F(IdentityReads, ModelNameFallsBackToTheValueAndToTheEscPosName)
{
    sim.setKey("label203", 4, zuno_sim::Bytes(32, 0));
    EXPECT_EQ(await(read_data::getDeviceModelTypeInfo(printerId(1))).toStdString(), "QL-203") << "value \"model\"";
    sim.setKey("receipt80", 4, zuno_sim::Bytes(32, 0));
    EXPECT_EQ(await(read_data::cloudGetDeviceModelTypeInfo(printerId(3))).toStdString(), "QR-80") << "GS I C";
}

TEST_F(IdentityReads, EscPosNameAnswers)
{
    sim.setKey("receipt80", 4, zuno_sim::Bytes(32, 0));
    struct Case {
        const char *data;
        const char *name;
    };
    // A leading 5f byte is dropped if present, and the text ends at the zero byte: "5f 41 42 43
    // 00" and "41 42 43 00" both give "ABC". Zeros alone give an empty name, and the last case
    // shows that the bytes are taken as UTF-8.
    for (const auto &c : std::vector<Case>{{"41 42 43 00", "ABC"}, {"5f 41 42 43 00", "ABC"}, {"00 00 00", ""},
                                           {"5f e4 b8 ad 00", "中"}}) {
        // The key read comes first; the second request is the name request.
        zuno_sim::ScriptRule rule;
        rule.funcname = "WriteAndReadData_Value_Key";
        rule.deviceId = "receipt80";
        // Lets the read of the blanked key through unchanged, so that the rule alters the name
        // request and not the key read.
        rule.skip = 1;
        rule.times = 1;
        rule.merge = nlohmann::json{{"data", c.data}};
        sim.addRule(rule);
        EXPECT_EQ(await(read_data::cloudGetDeviceModelTypeInfo(printerId(3))).toStdString(), c.name) << c.data;
        // Leaves one rule per round, with skip and times counted afresh; the key stays blank for
        // all rounds.
        sim.clearRules();
    }
}

// A reply that arrives but cannot be understood raises ReplyError, unlike a reply that never
// arrives, which gives an empty text.
TEST_F(IdentityReads, MalformedRepliesRaise)
{
    sim.setKey("receipt80", 4, zuno_sim::Bytes(32, 0));
    zuno_sim::ScriptRule bad;
    bad.funcname = "WriteAndReadData_Value_Key";
    bad.deviceId = "receipt80";
    bad.skip = 1;
    bad.times = 1;
    // After the 5f prefix come ff and fe, bytes that cannot occur in UTF-8.
    bad.merge = nlohmann::json{{"data", "5f ff fe 00"}};
    sim.addRule(bad);
    EXPECT_THROW(await(read_data::cloudGetDeviceModelTypeInfo(printerId(3))), read_data::ReplyError) << "not UTF-8";

    answer("label203", {{"data", nullptr}});
    EXPECT_THROW(await(read_data::getMachineCode(printerId(1))), read_data::ReplyError) << "no data text";
}

TEST_F(IdentityReads, NoReplyGivesTheEmptyText)
{
    zuno_sim::ScriptRule drop;
    drop.funcname = "WriteAndReadData_Value_Key";
    // No times limit is set, so the rule stays in force for all three reads.
    drop.drop = true;
    sim.addRule(drop);
    EXPECT_EQ(await(read_data::getMachineCode(printerId(1))), QString());
    EXPECT_EQ(await(read_data::readVersion("QL-203", printerId(1))), QString());
    EXPECT_EQ(await(read_data::getDeviceModelTypeInfo(printerId(1))), QString());
}

TEST_F(IdentityReads, ConfiguredItems)
{
    const Json version = {{"KeyID", 0}, {"KeyType", 1}, {"KeyLength", 0}, {"ValID", "version"}, {"IsEnable", true},
                          {"FunctionType", 2}};
    // FunctionType 2 reads the value named by ValID, FunctionType 1 the key given by KeyID,
    // KeyType and KeyLength. The "none" default keeps an item that was not read apart from one
    // that answered with empty text.
    EXPECT_EQ(await(read_data::getDeviceInfo(version, printerId(1))).value_or("none").toStdString(), "1.0.5");
    Json byKey = {{"KeyID", 4}, {"KeyType", 1}, {"KeyLength", 32}, {"ValID", ""}, {"IsEnable", true}, {"FunctionType", 1}};
    EXPECT_EQ(await(read_data::getDeviceInfo(byKey, printerId(2))).value_or("none").toStdString(), "QL-300");

    // A disabled item and an item of another FunctionType give no value, and this is decided
    // before anything is sent.
    sim.clearRecords();
    Json disabled = version;
    disabled["IsEnable"] = false;
    EXPECT_FALSE(await(read_data::getDeviceInfo(disabled, printerId(1))).has_value());
    Json otherKind = version;
    otherKind["FunctionType"] = 3;
    EXPECT_FALSE(await(read_data::getDeviceInfo(otherKind, printerId(1))).has_value());
    EXPECT_EQ(sim.requestCount(), 0u);

    // All six fields are required, even those that this kind of read has no use for: a read by
    // value still raises when KeyLength is missing.
    for (const char *field : {"KeyID", "KeyType", "KeyLength", "ValID", "IsEnable", "FunctionType"}) {
        Json missing = version;
        missing.erase(field);
        EXPECT_THROW(await(read_data::getDeviceInfo(missing, printerId(1))), read_data::ReplyError) << field;
    }
    Json wrongType = version;
    wrongType["ValID"] = 5;
    EXPECT_THROW(await(read_data::getDeviceInfo(wrongType, printerId(1))), read_data::ReplyError);
}

TEST_F(IdentityReads, ConfigurationNameOfAModel)
{
    // The file maps a configured model to the names that share its configuration, so "QL-203T"
    // leads back to "QL-203". "QL-300" is not in it and answers with its own name; the unknown
    // "XX-1" gives an empty text.
    programDir.write("config/commonConfig.ini", R"({"QL-203": ["QL-203S", "QL-203T"], "QR-80": ["QR-80W"]})");
    EXPECT_EQ(await(read_data::getShowVersionTag("QL-300")).toStdString(), "QL-300");
    EXPECT_EQ(await(read_data::getShowVersionTag("QL-203T")).toStdString(), "QL-203");
    EXPECT_EQ(await(read_data::getShowVersionTag("QR-80W")).toStdString(), "QR-80");
    EXPECT_EQ(await(read_data::getShowVersionTag("XX-1")).toStdString(), "");
}

TEST_F(IdentityReads, TheBatchSelectsItsFirstDevicesModel)
{
    // The order of the list decides, not the row order: device 2 stands first, so its model is
    // chosen although device 1 has the lower id.
    HttpApi::batchIdsList = {2, 1};
    system_config::getBatchPrinterConfig();
    ASSERT_TRUE(system_config::batchPrinterConfig());
    EXPECT_EQ((*system_config::batchPrinterConfig())["ModelName"], "QL-300");

    HttpApi::batchIdsList.clear();
    system_config::getBatchPrinterConfig();
    EXPECT_EQ((*system_config::batchPrinterConfig())["ModelName"], "QL-300") << "an empty batch keeps the selection";
    EXPECT_EQ(ToastService::toasts(), QStringList{QStringLiteral("已连接的打印机列表为空")});

    // Changes the app's row of device 1, which was added first. A model without an entry clears
    // the selection, where an empty batch left it as it was.
    HttpApi::printerAllList.first()->deviceRecord.model = "QL-999";
    HttpApi::batchIdsList = {1};
    system_config::getBatchPrinterConfig();
    EXPECT_FALSE(system_config::batchPrinterConfig());
    EXPECT_EQ(ToastService::toasts().last(), QStringLiteral("获取当前连接打印机配置失败1！"));

    // No row has the id 42. This raises instead of showing a toast.
    HttpApi::batchIdsList = {42};
    EXPECT_THROW(system_config::getBatchPrinterConfig(), device_list::DeviceLookupError);
}

TEST_F(IdentityReads, ClosingEveryOpenPrinterSkipsEntriesWithoutGuid)
{
    sim.clearRecords();
    // The service lists the three open printers and one entry without a guid.
    zuno_sim::ScriptRule list;
    list.funcname = "GetUseablePrinterList";
    // The scripted list names devices 1 and 3 but not device 2, so two closes are sent and
    // label300 stays open: the list from the service decides what is closed, not the app's own
    // map.
    list.merge = nlohmann::json{{"custom", {{"printerlist", {{{"guid", printerId(1).toStdString()}},
                                                             {{"name", "no guid"}},
                                                             {{"guid", printerId(3).toStdString()}}}}}}};
    sim.addRule(list);
    await(printer_list::getConnectPrinterList());
    EXPECT_EQ(sim.requests("PrinterClose").size(), 2u);
    EXPECT_FALSE(sim.printerId("label203").has_value());
    EXPECT_TRUE(sim.printerId("label300").has_value());
    EXPECT_FALSE(sim.printerId("receipt80").has_value());

    // The list rule has no times limit and would go on answering; the two closes on record would
    // also spoil the check for none.
    sim.clearRules();
    sim.clearRecords();
    zuno_sim::ScriptRule down;
    down.funcname = "GetUseablePrinterList";
    down.drop = true;
    sim.addRule(down);
    await(printer_list::getConnectPrinterList());
    EXPECT_TRUE(sim.requests("PrinterClose").empty());
}

} // namespace

namespace {

// Every parameter the sample configuration describes can be read from the demo device of its
// model: key lengths agree with what the device keeps.
TEST_F(IdentityReads, EveryConfiguredParameterOfTheDemoModelsIsAnswered)
{
    // The ids are the rows from SetUp; each model name must match its device, since the items come
    // from the model's entry and the reads go to that device.
    const std::vector<std::pair<qint64, std::string>> devices = {{1, "QL-203"}, {2, "QL-300"}, {3, "QR-80"}};
    for (const auto &[deviceId, model] : devices) {
        const auto entry = system_config::findModelEntry(system_config::systemConfig(), QString::fromStdString(model));
        ASSERT_TRUE(entry) << model;
        std::vector<Json> items;
        for (const auto &[member, block] : entry->items()) {
            // True for member names that begin with this text, so several numbered or suffixed
            // blocks are all collected.
            if (member.rfind("BasicSettingConfig", 0) == 0)
                for (const auto &item : block["BasicSettingList"])
                    items.push_back(item);
        }
        for (const auto &[name, list] : (*entry)["ConnectSettingConfig"].items())
            if (list.is_object())
                for (const auto &item : list["ParamList"])
                    items.push_back(item);
        for (const auto &item : (*entry)["PrinterInfoConfig"]["PrinterInfoList"]["ParamList"])
            items.push_back(item);
        // Guards against an empty pass: if the blocks were not found, the loop below would have
        // nothing to check.
        ASSERT_GT(items.size(), 20u);
        for (const Json &item : items) {
            // The kind of item decides both the command and the third argument of the request, 0
            // for a key and 1 for a value; the two must agree.
            const bool byKey = item["FunctionType"] == 1;
            const QString command = byKey ? custom_instruction::getKey(item["KeyID"], item["KeyType"], item["KeyLength"])
                                          : custom_instruction::getVal(QString::fromStdString(item["ValID"]));
            const promise::Reply reply = await(promise::getResponseData(printerId(deviceId), command, byKey ? 0 : 1, 1));
            ASSERT_TRUE(reply);
            EXPECT_EQ((*reply)["code"], 0) << model << " " << item["GUID"] << " " << reply->dump();
        }
    }
}

} // namespace
