// One item read or written through the simulated print service, and the printer resolution
// read by the model's configuration.
#include "ui_kit/form/dynamic_form.h"
#include "ui_kit/form/system_menu.h"

#include "core/tool/config/system_config.h"
#include "core/tool/error_code.h"
#include "ui_kit/form/form_json.h"

#include "form_fixture.h"

#include <gtest/gtest.h>

namespace {

using dynamic_form::FormItemConfig;
using formtest::Json;
using testsupport::await;

// Each test talks to the one simulated printer a, connected in SetUp, through readData, writeData
// or readDpiByConfig. Answers are steered in two ways: setKey and setValue store what the device
// holds, while a ScriptRule changes or withholds the service's reply.
class Protocol : public formtest::FormDeviceTest {
protected:
    void SetUp() override
    {
        FormDeviceTest::SetUp();
        connectAll({device("a", 1)});
        printerId = HttpApi::printerIdMap.value(1);
    }
    // FunctionType 1 addresses a numbered key, while value() below uses 2 and a name. The defaults
    // mean no scaling and RangeType 0, so a plain call needs just the number, type and length.
    static FormItemConfig key(int keyId, int keyType, int length, int scaler = 0, qint64 param = 0, int rangeType = 0)
    {
        FormItemConfig c;
        c.functionType = 1;
        c.keyID = keyId;
        c.keyType = keyType;
        c.keyLength = length;
        c.keyScalerType = scaler;
        c.keyScalerParam = param;
        c.rangeType = rangeType;
        return c;
    }
    static FormItemConfig value(const char *name)
    {
        FormItemConfig c;
        c.functionType = 2;
        c.valID = name;
        return c;
    }
    QString printerId;
};

TEST_F(Protocol, ReadsDecodeByKeyTypeAndScaler)
{
    struct Case {
        const char *name;
        FormItemConfig config;
        zuno_sim::Bytes stored;
        const char *data;
    };
    // Numbers are stored low byte first. 38 ff is 0xff38, which as a signed word is 65336 - 65536
    // = -200; e8 03 is 1000, and divided by 10 gives 100. The last three cases are not decimal
    // numbers: the address parts are reversed, d2 04 becomes the text 04d2, and the buzzer bytes
    // keep their stored order.
    const Case cases[] = {
        {"unsigned byte", key(150, 102, 1), {0xc8}, "200"},
        {"signed word", key(155, 103, 2), {0x38, 0xff}, "-200"},
        {"scaled by 10", key(156, 104, 2, 3, 10), {0xe8, 0x03}, "100"},
        {"address stored last part first", key(101, 2, 4), {80, 1, 168, 192}, "192.168.1.80"},
        {"key 700 in hexadecimal", key(700, 104, 2), {0xd2, 0x04}, "04d2"},
        {"the buzzer left as bytes", key(219, 106, 4), {0x01, 0x03, 0x05, 0x02}, "01 03 05 02"},
    };
    for (const Case &c : cases) {
        sim.setKey("a", c.config.keyID, c.stored);
        const dynamic_form::Result r = await(dynamic_form::readData(printerId, "k", c.config, 1));
        EXPECT_TRUE(r.success) << c.name;
        EXPECT_EQ(r.data, c.data) << c.name;
        EXPECT_EQ(r.message, "成功") << c.name << ": no message for RangeType 0";
        EXPECT_EQ(r.key, "k");
    }
    // A named value is stored with a leading underscore and a closing zero byte, and the read
    // strips both.
    sim.setValue("a", "printer_name", {'_', 'F', 'r', 'o', 'n', 't', 0});
    const dynamic_form::Result named = await(dynamic_form::readData(printerId, "n", value("printer_name"), 0));
    EXPECT_EQ(named.data, "Front");
    const auto last = sim.requests("WriteAndReadData_Value_Key").back().json()["params"];
    EXPECT_EQ(last["type"], "value");
    EXPECT_EQ(last["clearbuffer"], 0);
}

TEST_F(Protocol, FailedReadsCarryTheTranslatedTextOfTheirCode)
{
    zuno_sim::ScriptRule refuse;
    refuse.funcname = "WriteAndReadData_Value_Key";
    refuse.times = 2;
    refuse.code = -2;
    refuse.msg = "device busy";
    sim.addRule(refuse);
    const dynamic_form::Result withMsg = await(dynamic_form::readData(printerId, "k", key(150, 102, 1), 1));
    EXPECT_FALSE(withMsg.success);
    EXPECT_EQ(withMsg.message, error_text::errorCode(-2)) << "as a refused write reads, not the service's text";
    EXPECT_EQ(withMsg.data, "");

    zuno_sim::ScriptRule silent = refuse;
    silent.msg = "";
    sim.clearRules();
    sim.addRule(silent);
    EXPECT_EQ(await(dynamic_form::readData(printerId, "k", key(150, 102, 1), 1)).message, error_text::errorCode(-2));

    // No reply at all: the default text.
    zuno_sim::ScriptRule dropped;
    dropped.funcname = "WriteAndReadData_Value_Key";
    dropped.drop = true;
    sim.clearRules();
    sim.addRule(dropped);
    EXPECT_EQ(await(dynamic_form::readData(printerId, "k", key(150, 102, 1), 1)).message, "失败");

    sim.clearRules();
    FormItemConfig invalid = key(150, 102, 1);
    // Neither 1 nor 2, so the call fails before a request is made. The records are cleared just
    // before it, which makes the count of 0 cover this read alone.
    invalid.functionType = 3;
    sim.clearRecords();
    const dynamic_form::Result bad = await(dynamic_form::readData(printerId, "k", invalid, 1));
    EXPECT_EQ(bad.message, "非法的 FunctionType");
    EXPECT_EQ(sim.requestCount(), 0u) << "nothing is sent";
}

TEST_F(Protocol, TheMessageOfASuccessfulReadIsKeptForRangeTypesOneAndTwo)
{
    zuno_sim::ScriptRule merge;
    merge.funcname = "WriteAndReadData_Value_Key";
    // The rule leaves the read successful and just puts a message into the reply. The same reply
    // serves all three rounds, so the difference in the result comes from RangeType.
    merge.merge = nlohmann::json{{"msg", "range ok"}};
    sim.addRule(merge);
    for (const auto &[rangeType, message] : std::vector<std::pair<int, const char *>>{{0, "成功"}, {1, "range ok"}, {2, "range ok"}})
        EXPECT_EQ(await(dynamic_form::readData(printerId, "k", key(150, 102, 1, 0, 0, rangeType), 1)).message, message)
            << rangeType;
}

TEST_F(Protocol, WritesReachTheDeviceAndRefusalsReadAsErrorTexts)
{
    // 6699 is 0x1a2b and is stored low byte first as 2b 1a. The key 700 write below gives the same
    // bytes from the text 1a2b, which would not pass as a decimal number.
    dynamic_form::Result r = await(dynamic_form::writeData(printerId, "k", "6699", key(153, 104, 2), 1));
    EXPECT_TRUE(r.success);
    EXPECT_EQ(keyHex("a", 153), "2b 1a");
    r = await(dynamic_form::writeData(printerId, "k", "1a2b", key(700, 104, 2), 1));
    EXPECT_TRUE(r.success);
    EXPECT_EQ(keyHex("a", 700), "2b 1a") << "key 700 is written from its hexadecimal text";
    r = await(dynamic_form::writeData(printerId, "n", "Back", value("printer_name"), 0));
    EXPECT_TRUE(r.success);
    EXPECT_EQ(valueText("a", "printer_name"), "Back");
    EXPECT_EQ(sim.requests("WriteData").back().json()["params"]["data"].get<std::string>().substr(0, 5), "1b 1c");

    zuno_sim::ScriptRule refuse;
    refuse.funcname = "WriteAndReadData_Value_Key";
    refuse.code = -2;
    refuse.msg = "ignored for writes";
    sim.addRule(refuse);
    // 5 fits one byte, so the write gets past the value check and the failure comes from the
    // service's code.
    r = await(dynamic_form::writeData(printerId, "k", "5", key(150, 102, 1), 1));
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.message, error_text::errorCode(-2));
}

TEST_F(Protocol, ValuesThatDoNotFitTheKeyAreNotSent)
{
    sim.clearRecords();
    struct Case {
        const char *value;
        FormItemConfig config;
        QString message;
    };
    // Each value fails for its own reason: 300 is above the 255 of one unsigned byte, abc is not a
    // number, the empty text has a message of its own, g is no hexadecimal digit, and a named
    // value may not hold a quotation mark.
    const Case cases[] = {
        {"300", key(150, 102, 1), translate("paramFormatError", {{"value", "300"}})},
        {"abc", key(150, 102, 1), translate("paramFormatError", {{"value", "abc"}})},
        {"", key(150, 102, 1), translate("paramEmptyNotSent")},
        {"12g4", key(700, 104, 2), translate("paramFormatError", {{"value", "12g4"}})},
        {"say \"hi\"", value("printer_name"), translate("paramFormatError", {{"value", "say \"hi\""}})},
    };
    for (const Case &c : cases) {
        const dynamic_form::Result r = await(dynamic_form::writeData(printerId, "k", c.value, c.config, 1));
        EXPECT_FALSE(r.success) << c.value;
        EXPECT_EQ(r.message, c.message) << c.value;
    }
    EXPECT_EQ(sim.requestCount(), 0u);
}

TEST_F(Protocol, NoReplyIsAFailureWithTheDefaultText)
{
    // The rule names no function, so it applies to the read and the write alike. Without a reply
    // there is no code whose text could be shown.
    zuno_sim::ScriptRule drop;
    drop.drop = true;
    sim.addRule(drop);
    EXPECT_EQ(await(dynamic_form::readData(printerId, "k", key(150, 102, 1), 1)).message, "失败");
    EXPECT_EQ(await(dynamic_form::writeData(printerId, "k", "1", key(150, 102, 1), 1)).message, "失败");
}

TEST_F(Protocol, TheConfigNeedsEveryProtocolMember)
{
    const Json full = formtest::baseItem("k", "K", 1);
    EXPECT_NO_THROW(FormItemConfig::fromSource(full));
    // KeyEncode is required although toString does not print it. GetDPIType is required here too,
    // while parsing a form accepts its absence.
    for (const char *member : {"FunctionType", "KeyID", "KeyLength", "KeyType", "ValID", "KeyScalerType",
                               "KeyScalerParam", "KeyEncode", "GetDPIType", "RangeType"}) {
        Json item = full;
        item.erase(member);
        EXPECT_THROW(FormItemConfig::fromSource(item), form_json::FormConfigError) << member;
    }
    EXPECT_EQ(FormItemConfig::fromSource(full).toString(),
              "FormItemConfig{functionType:1, keyID:150, keyLength:1, valID:, keyType:102, keyScalerType:0, "
              "keyScalerParam:0, getDPIType:0, rangeType:0}");
}

// ---- the resolution -----------------------------------------------------------------------

TEST_F(Protocol, TheResolutionIsReadAsTheConfigurationSays)
{
    struct Case {
        const char *name;
        Json item;
        // Stores the answer in the device. It runs inside the loop right before the read, since
        // three of the cases use the same key 253 and would overwrite each other.
        std::function<void()> device;
        const char *answer;
    };
    Json lowerCase = formtest::dpiItem();
    lowerCase["ParamName"] = "dpi";
    // 2c 01 is 0x012c = 300 and cb 00 is 203, low byte first. The item is found by its name in
    // capitals or small letters and may be a key or a named value.
    const Case cases[] = {
        {"key, 0x2c 0x01", formtest::dpiItem(), [this] { sim.setKey("a", 253, {0x2c, 0x01}); }, "300"},
        {"key, 203", formtest::dpiItem(), [this] { sim.setKey("a", 253, {0xcb, 0x00}); }, "203"},
        {"named value", formtest::dpiItem(2), [this] { sim.setValue("a", "dpi", {'_', '6', '0', '0', 0}); }, "600"},
        {"lower-case name", lowerCase, [this] { sim.setKey("a", 253, {0xcb, 0x00}); }, "203"},
    };
    for (const Case &c : cases) {
        // An ordinary item stands before the DPI item, so the search has to go by content and
        // cannot take the first item.
        system_config::setBatchPrinterConfig(formtest::modelWithPage(Json::array({formtest::baseItem("x", "X", 1), c.item})));
        c.device();
        EXPECT_EQ(await(system_menu::readDpiByConfig(printerId)), c.answer) << c.name;
    }
    const auto sent = sim.requests("WriteAndReadData_Value_Key");
    // Index 2 is the third case, the named value: the requests are recorded in order, one for each
    // resolution read.
    EXPECT_EQ(sent.at(2).json()["params"]["type"], "value");
    EXPECT_EQ(sent.at(0).json()["params"]["clearbuffer"], 1);
}

TEST_F(Protocol, NoResolutionWithoutAnItemOrAnAnswer)
{
    sim.clearRecords();
    system_config::setBatchPrinterConfig(std::nullopt);
    EXPECT_EQ(await(system_menu::readDpiByConfig(printerId)), "");
    system_config::setBatchPrinterConfig(formtest::modelWithPage(Json::array({formtest::baseItem("x", "X", 1)})));
    EXPECT_EQ(await(system_menu::readDpiByConfig(printerId)), "");
    EXPECT_EQ(sim.requestCount(), 0u) << "nothing is sent without a DPI item";
    EXPECT_TRUE(logMessages().contains("未配置DPI"));

    system_config::setBatchPrinterConfig(formtest::modelWithPage(Json::array({formtest::dpiItem()})));
    zuno_sim::ScriptRule empty;
    empty.funcname = "WriteAndReadData_Value_Key";
    // Used up by one read, so the read after it meets the refusing rule added below. Empty data
    // from a successful read gives 0 and a refused read gives an empty text; a form parsed with
    // either one stays in dots.
    empty.times = 1;
    empty.merge = nlohmann::json{{"data", ""}};
    sim.addRule(empty);
    EXPECT_EQ(await(system_menu::readDpiByConfig(printerId)), "0") << "empty data";
    zuno_sim::ScriptRule refuse;
    refuse.funcname = "WriteAndReadData_Value_Key";
    refuse.code = -2;
    sim.addRule(refuse);
    EXPECT_EQ(await(system_menu::readDpiByConfig(printerId)), "") << "a refused read";
}

} // namespace
