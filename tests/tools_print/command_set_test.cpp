// Reading the command set and other configured parameters from a simulated printer: the
// recipe from the model entry, the stale-handle reopen, the drain-and-retry of a value that is
// not in the table, and the refusals of a broken configuration.
#include "device_tools/print_text/print_text_test.h"

#include "core/tool/command/custom_instruction.h"

#include "tools_print/print_fixture.h"

#include <gtest/gtest.h>

namespace {

using printtest::Json;
using printtest::PrintTest;
using testsupport::await;
namespace ptt = print_text_test;

// Adds nothing to PrintTest; the separate class gives these tests a suite name of their own.
class CommandSet : public PrintTest {};

TEST_F(CommandSet, TheValueReadIsNamedByTheModelsTable)
{
    struct Case {
        const char *what;
        Json entry;
        std::map<int, zuno_sim::Bytes> keys;
        std::map<std::string, zuno_sim::Bytes> values;
        QString expected;
    };
    // The same byte means different things by key type: under type 1 the byte '1' is the text "1",
    // under type 102 the byte 0x03 is the number 3. Both are then looked up in the entry's table,
    // and the name found is upper-cased, so "cpcl" gives CPCL and "Esc" gives ESC.
    const std::vector<Case> cases = {
        {"unsigned byte key", commandSetEntry(), {{156, {0x01}}}, {}, "CPCL"},
        {"text key, lower-case names", keyEntry("指令集", 156, 1, 1, Json::parse(R"([["0","zpl"],["1","cpcl"]])")),
         {{156, {'1'}}}, {}, "CPCL"},
        {"numbers as values", keyEntry("指令集", 156, 102, 1, Json::parse(R"([[0,"zpl"],[3,"tspl"]])")),
         {{156, {0x03}}}, {}, "TSPL"},
        {"value name", valEntry("指令集", "cmdset", Json::parse(R"([["esc","Esc"]])")), {}, {{"cmdset", {'e', 's', 'c'}}},
         "ESC"},
    };
    connectPrinter();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The simulator is shared by all cases. Clearing its records makes the count of one
        // request below apply to the current case.
        sim.clearRecords();
        for (const auto &[id, bytes] : c.keys)
            sim.setKey("p", id, bytes);
        for (const auto &[name, bytes] : c.values)
            sim.setValue("p", name, bytes);
        useModel(Json{{"BasicSettingConfig", Json::array({c.entry})}});
        EXPECT_EQ(await(ptt::readPrintCommandType(printerId())), c.expected);
        EXPECT_EQ(requestsTo("WriteAndReadDataExist", "p"), 1);
        const auto reads = sim.requests("WriteAndReadDataExist");
        ASSERT_EQ(reads.size(), 1u);
        // A normal read asks for trytime 10, whereas the read that drains the buffer uses 1.
        EXPECT_EQ(reads[0].json()["params"]["trytime"], 10);
    }
}

TEST_F(CommandSet, AModelWithoutAReadableEntryIsAutoAndNothingIsSent)
{
    Json otherType = commandSetEntry();
    // Type 1 reads a key and type 2 a named value. With 3 there is no way to build a read command,
    // so the entry counts as not readable.
    otherType["FunctionType"] = 3;
    for (const Json &list : {Json::array({keyEntry("纸张宽度", 153, 104, 2, Json::array())}), Json::array({otherType})}) {
        useModel(Json{{"BasicSettingConfig", list}});
        // Any text will do as the printer id, because the answer comes from the configuration
        // before a printer would be addressed.
        EXPECT_EQ(await(ptt::readPrintCommandType(QStringLiteral("any"))), "AUTO");
    }
    EXPECT_EQ(sim.requestCount(), 0u);
    // One line for each of the two models: the one without a command set entry and the one with an
    // unusable function type.
    EXPECT_EQ(countLines(QStringLiteral("readPrintCommandType：Command type is auto")), 2);
}

TEST_F(CommandSet, ABrokenConfigurationIsAnErrorNotAGuess)
{
    // Unlike a missing entry, which gives AUTO, an entry that is present but malformed has to
    // throw. Each of the three copies breaks one field; in the second the key type is text where a
    // number is expected.
    Json noKeyId = commandSetEntry();
    noKeyId.erase("KeyID");
    Json textKeyType = commandSetEntry();
    textKeyType["KeyType"] = "102";
    Json noHashList = commandSetEntry();
    noHashList.erase("HashList");

    system_config::setBatchPrinterConfig(Json{{"ModelName", "QL-203"}});
    EXPECT_THROW(await(ptt::readPrintCommandType(QStringLiteral("any"))), ptt::ConfigError) << "no basic settings block";
    system_config::setBatchPrinterConfig(Json{{"ModelName", "QL-203"}, {"BasicSettingConfig", {{"IsEnable", true}}}});
    // No await is needed: this function only reads the configuration and throws in the call
    // itself.
    EXPECT_THROW(ptt::readPrinterCommandFromDll(), ptt::ConfigError) << "no BasicSettingList";
    for (const Json &entry : {noKeyId, textKeyType, noHashList}) {
        useModel(Json{{"BasicSettingConfig", Json::array({entry})}});
        EXPECT_THROW(await(ptt::readPrintCommandType(QStringLiteral("any"))), ptt::ConfigError) << entry.dump();
    }
    // Each error was raised before anything was sent.
    EXPECT_EQ(sim.requestCount(), 0u);
}

TEST_F(CommandSet, NoReplyFromTheServiceIsAnError)
{
    useModel(Json{{"BasicSettingConfig", Json::array({commandSetEntry()})}});
    connectPrinter({{156, {0x01}}});
    zuno_sim::ScriptRule drop;
    drop.funcname = "WriteAndReadDataExist";
    // The simulator swallows the request, so the read ends without a reply and there is no value
    // to decode.
    drop.drop = true;
    sim.addRule(drop);
    EXPECT_THROW(await(ptt::readPrintCommandType(printerId())), ptt::ReadError);
}

TEST_F(CommandSet, AStaleHandleIsReopenedAndTheValueComesFromTheNewRead)
{
    useModel(Json{{"BasicSettingConfig", Json::array({commandSetEntry()})}});
    connectPrinter({{156, {0x02}}});
    // The id is kept because reopening gives the printer a new one, and the checks below compare
    // the two.
    const QString oldId = printerId();
    HttpApi::announceBatchSize();
    const QList<int> countsBefore = deliveredCounts();
    zuno_sim::ScriptRule stale;
    stale.funcname = "WriteAndReadDataExist";
    // The rule answers one request. The first read gets -6, the code that leads to the reopen, and
    // the second reaches the simulated key with 0x02, named ESC.
    stale.times = 1;
    stale.code = -6;
    sim.addRule(stale);

    EXPECT_EQ(await(ptt::readPrintCommandType(oldId)), "ESC");
    EXPECT_EQ(requestsTo("PrinterClose", "p"), 1);
    EXPECT_EQ(requestsTo("PrinterOpen", "p"), 1);
    EXPECT_EQ(requestsTo("SetDelayTime", "p"), 1);
    const auto opens = sim.requests("PrinterOpen");
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].json()["params"]["sn"], "SN-p") << "opened with its device row";
    const QString newId = printerId();
    EXPECT_NE(newId, oldId);
    // The app must hold the id the simulator now uses. The "?" stands in when the printer has
    // none, so that case fails the comparison.
    EXPECT_EQ(newId.toStdString(), sim.printerId("p").value_or("?"));
    const auto reads = sim.requests("WriteAndReadDataExist");
    ASSERT_EQ(reads.size(), 2u);
    // The second read has to carry the new id; with the old one it would address the closed handle
    // again.
    EXPECT_EQ(reads[1].printerId, newId.toStdString());
    // Only the printer id moved: the selection and its count stay as they were.
    EXPECT_EQ(HttpApi::batchIdsList, QList<qint64>{1});
    EXPECT_EQ(HttpApi::connectIdsList, QList<qint64>{1});
    // No further count may be delivered: a reopen that removed and added the printer would show up
    // here as extra entries.
    EXPECT_EQ(deliveredCounts(), countsBefore);
}

TEST_F(CommandSet, AFailedReopenTriesThreeOpensAndDecodesTheFirstReply)
{
    useModel(Json{{"BasicSettingConfig", Json::array({commandSetEntry()})}});
    connectPrinter({{156, {0x01}}});
    const QString oldId = printerId();
    zuno_sim::ScriptRule stale;
    stale.funcname = "WriteAndReadDataExist";
    stale.times = 1;
    // merge lays code 5 over the regular reply and leaves its data in place. The read therefore
    // counts as failed, yet still carries the 01 that is decoded to CPCL at the end.
    stale.merge = nlohmann::json{{"code", 5}};
    sim.addRule(stale);
    zuno_sim::ScriptRule refuseOpen;
    // This rule has no limit on its uses, so it refuses all three attempts to open the printer.
    refuseOpen.funcname = "PrinterOpen";
    refuseOpen.code = -311;
    sim.addRule(refuseOpen);

    EXPECT_EQ(await(ptt::readPrintCommandType(oldId)), "CPCL");
    EXPECT_EQ(sim.requests("PrinterOpen").size(), 3u);
    EXPECT_EQ(sim.requests("SetDelayTime").size(), 0u);
    // Since no open succeeds, no second read follows and no delay is set; the name comes from the
    // reply already received.
    EXPECT_EQ(sim.requests("WriteAndReadDataExist").size(), 1u);
    EXPECT_EQ(printerId(), oldId);
    EXPECT_EQ(countLines(QStringLiteral("reopen read instruction fail,connectCount >3")), 1);
}

TEST_F(CommandSet, AReopenWithoutItsDeviceGivesUpWithoutTouchingTheService)
{
    useModel(Json{{"BasicSettingConfig", Json::array({commandSetEntry()})}});
    connectPrinter({{156, {0x01}}});
    zuno_sim::ScriptRule stale;
    stale.funcname = "WriteAndReadDataExist";
    stale.merge = nlohmann::json{{"code", -6}};
    stale.times = 1;
    sim.addRule(stale);
    // A printer id the app does not know.
    EXPECT_FALSE(await(ptt::_reopenAndReadCommandType(QStringLiteral("unknown"), QStringLiteral("1b"))).has_value());
    // The call above gives up before any read, so the rule's single use is still there for
    // readPrintCommandType below, where -6 starts the reopen.
    EXPECT_EQ(countLines(QStringLiteral("reopen read instruction: printerId not in printerIdMap")), 1);
    // A device without its row.
    HttpApi::printerAllList.clear();
    // The printer id is still known but the cleared list has no row to open it with. The reopen
    // stops before closing the handle, and the data merged with -6 is decoded.
    EXPECT_EQ(await(ptt::readPrintCommandType(printerId())), "CPCL") << "the first reply is used";
    EXPECT_EQ(sim.requests("PrinterClose").size(), 0u);
    EXPECT_EQ(sim.requests("PrinterOpen").size(), 0u);
}

TEST_F(CommandSet, AValueNotInTheTableIsReadAgainAfterDraining)
{
    useModel(Json{{"BasicSettingConfig", Json::array({commandSetEntry()})}});
    connectPrinter({{156, {0x01}}});
    zuno_sim::ScriptRule noise;
    noise.funcname = "WriteAndReadDataExist";
    noise.times = 1;
    // The reply is regular except for its data, 7, which the table doesn't name. This imitates
    // stray bytes ahead of the real answer, which is 0x01.
    noise.merge = nlohmann::json{{"data", "07"}};
    sim.addRule(noise);

    EXPECT_EQ(await(ptt::readPrintCommandType(printerId())), "CPCL");
    const auto drains = sim.requests("ReadDataExist");
    ASSERT_EQ(drains.size(), 1u);
    EXPECT_EQ(drains[0].json()["params"]["trytime"], 1);
    // The first read and one repeat after the buffer is drained.
    EXPECT_EQ(sim.requests("WriteAndReadDataExist").size(), 2u);
    EXPECT_EQ(countLines(QStringLiteral("read instruction invalid data:7,clear buffer and retry once")), 1);

    // Still not in the table: an empty name.
    sim.clearRecords();
    // Now the printer itself holds 7, so the repeat brings the same value. The count of two below
    // shows that the retry happens once and doesn't loop.
    sim.setKey("p", 156, {0x07});
    EXPECT_EQ(await(ptt::readPrintCommandType(printerId())), "");
    EXPECT_EQ(sim.requests("WriteAndReadDataExist").size(), 2u);
    EXPECT_EQ(countLines(QStringLiteral("read instruction fail,commandType 7 not in commandMap")), 1);
}

TEST_F(CommandSet, TheRetryAfterAReopenGoesToTheReopenedPrinter)
{
    useModel(Json{{"BasicSettingConfig", Json::array({commandSetEntry()})}});
    connectPrinter({{156, {0x03}}});
    const QString oldId = printerId();
    zuno_sim::ScriptRule stale;
    stale.funcname = "WriteAndReadDataExist";
    stale.times = 1;
    stale.code = -6;
    sim.addRule(stale);
    zuno_sim::ScriptRule noise; // the read after the reopen
    noise.funcname = "WriteAndReadDataExist";
    noise.times = 1;
    noise.merge = nlohmann::json{{"data", "09"}};
    // The rules are used up in the order they were added: the first read gets -6, the second,
    // after the reopen, gets the unknown 9, and the third reaches the key with 0x03, TSPL.
    sim.addRule(noise);

    EXPECT_EQ(await(ptt::readPrintCommandType(oldId)), "TSPL");
    const std::string newId = sim.printerId("p").value_or("?");
    for (const auto &r : sim.requests("ReadDataExist"))
        EXPECT_EQ(r.printerId, newId);
    const auto reads = sim.requests("WriteAndReadDataExist");
    ASSERT_EQ(reads.size(), 3u);
    // The repeat has to use the id from the reopen and not the one passed in, which is no longer
    // valid by then.
    EXPECT_EQ(reads[2].printerId, newId);
}

class ConfiguredParameter : public PrintTest {};

TEST_F(ConfiguredParameter, IsFoundInAnyBlockInUseAndNamedUpperCased)
{
    Json paperType = keyEntry("纸张类型", 152, 102, 1, Json::parse(R"([["0","间隙纸"],["1","黑标纸"]])"));
    Json width = keyEntry("纸张宽度", 153, 104, 2, Json::parse(R"([["576","80mm"],["384","58mm"]])"));
    // The two parameters lie in different blocks, neither of them the first, so the search has to
    // go through all three.
    useModel(Json{{"BasicSettingConfig", Json::array({commandSetEntry()})},
                  {"BasicSettingConfig1", Json::array({width})},
                  {"BasicSettingConfig2", Json::array({paperType})}});
    connectPrinter({{152, {0x01}}, {153, {0x40, 0x02}}});

    const SelItem w = await(ptt::readValueByBasicParamCmd(printerId(), ptt::paperWidthParam));
    EXPECT_EQ(w.label, "80MM");
    // Two bytes are read low byte first: 0x40 + 256 x 0x02 = 576, which the table names "80mm".
    // The label is upper-cased, the value stays a number as text.
    EXPECT_EQ(w.value.toString(), "576");
    const SelItem t = await(ptt::readValueByBasicParamCmd(printerId(), ptt::paperTypeParam));
    EXPECT_EQ(t.label, "黑标纸");
    EXPECT_EQ(t.value.toString(), "1");
    // A value the table does not name: no label, the value as read.
    sim.setKey("p", 153, {0x00, 0x03});
    const SelItem other = await(ptt::readValueByBasicParamCmd(printerId(), ptt::paperWidthParam));
    EXPECT_EQ(other.label, "");
    // 0x00 and 0x03 give 3 x 256 = 768. The caller still gets the number, so a width the table
    // lacks is not lost.
    EXPECT_EQ(other.value.toString(), "768");
    EXPECT_EQ(sim.requests("WriteAndReadDataExist").size(), 3u);
    EXPECT_EQ(sim.requests("ReadDataExist").size(), 0u) << "no retry here";
}

TEST_F(ConfiguredParameter, AParameterTheModelLacksIsZeroWithoutARequest)
{
    useModel(Json{{"BasicSettingConfig", Json::array({commandSetEntry()})}});
    const SelItem item = await(ptt::readValueByBasicParamCmd(QStringLiteral("any"), ptt::paperWidthParam));
    // A missing parameter is no error here: an empty label with value "0" tells the caller that
    // the model doesn't offer it.
    EXPECT_EQ(item.label, "");
    EXPECT_EQ(item.value.toString(), "0");
    EXPECT_EQ(sim.requestCount(), 0u);
    // No model at all: the same.
    system_config::setBatchPrinterConfig(std::nullopt);
    EXPECT_EQ(await(ptt::readValueByBasicParamCmd(QStringLiteral("any"), ptt::paperWidthParam)).value.toString(), "0");
}

TEST_F(ConfiguredParameter, AReplyWithoutDataIsAnError)
{
    useModel(Json{{"BasicSettingConfig", Json::array({keyEntry("纸张宽度", 153, 104, 2, Json::array())})}});
    connectPrinter({{153, {0x40, 0x02}}});
    zuno_sim::ScriptRule noData;
    noData.funcname = "WriteAndReadDataExist";
    // The whole body is replaced. Its code 0 reports success, but there is no data field, so the
    // code alone is not enough for a read to count.
    noData.rawBody = R"({"code":0,"msg":"","printerid":"x"})";
    sim.addRule(noData);
    EXPECT_THROW(await(ptt::readValueByBasicParamCmd(printerId(), ptt::paperWidthParam)), ptt::ReadError);
}

TEST(CommandRecipe, TheReadCommandFollowsTheFunctionType)
{
    ptt::CommandType byKey;
    byKey.functionType = 1;
    byKey.keyID = 156;
    byKey.keyType = 102;
    byKey.keyLength = 1;
    EXPECT_EQ(ptt::generateKeyOrValCommand(byKey), custom_instruction::getKey(156, 102, 1));
    ptt::CommandType byValue;
    byValue.functionType = 2;
    byValue.valID = QStringLiteral("fonts");
    EXPECT_EQ(ptt::generateKeyOrValCommand(byValue), custom_instruction::getVal(QStringLiteral("fonts")));
    // A default CommandType has neither function type 1 nor 2, so building a command and decoding
    // a reply both give an empty string and don't throw.
    EXPECT_EQ(ptt::generateKeyOrValCommand(ptt::CommandType()), "");
    EXPECT_EQ(ptt::decodeKeyOrVal(QStringLiteral("40 02"), ptt::CommandType()), "");

    // A repeated raw value takes the later name and keeps its place.
    ptt::CommandType table;
    // The table is a list of pairs in insertion order. The second "0" overwrites "a" with "c" in
    // the first place, so a raw value has one name and the order remains 0, 1.
    table.setName("0", "a");
    table.setName("1", "b");
    table.setName("0", "c");
    EXPECT_EQ(table.commandMap, (QList<QPair<QString, QString>>{{"0", "c"}, {"1", "b"}}));
    EXPECT_EQ(ptt::CommandType().keyEncode, "utf-8");
}

} // namespace
