// Records, filters, create and update records and their JSON forms; the update block of a model
// configuration; the account group list.
#include "orm/inputs.h"
#include "orm/records.h"
#include "orm/update_param.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace orm;

namespace {

// Lists the member names in the order the object yields them. The tests compare with ElementsAre,
// so they fix the order in which a record writes its columns as well as the set of names.
std::vector<std::string> keys(const Json &object)
{
    std::vector<std::string> out;
    for (auto it = object.begin(); it != object.end(); ++it)
        out.push_back(it.key());
    return out;
}

TEST(Records, DeviceWritesRequiredColumnsAndOnlyPresentOptionalOnes)
{
    TbDevice bare;
    bare.id = 3;
    bare.groupId = 1;
    bare.name = "p";
    bare.model = "M";
    // The interface was never assigned, yet it is written: required columns appear with their
    // default value, and only optional ones can be missing.
    EXPECT_THAT(keys(bare.toJson()), ::testing::ElementsAre("id", "group_id", "name", "model", "interface"));

    TbDevice full = bare;
    // A status of 0 is still a present value. Its key appears between name and model, so optional
    // columns keep their place instead of being added at the end.
    full.status = 0;
    full.sn = "S";
    full.version = "V";
    full.serialNumber = "COM1";
    full.baudRate = 9600;
    full.parityCheck = "N";
    full.stopBit = "1";
    full.ip = "1.2.3.4";
    full.port = "9100";
    full.lpt = "LPT1";
    full.updateTime = 10;
    full.showSN = "SS";
    full.showModel = "SM";
    EXPECT_THAT(keys(full.toJson()),
                ::testing::ElementsAre("id", "group_id", "name", "status", "model", "interface", "sn", "version",
                                       "serial_number", "baud_rate", "parity_check", "stop_bit", "ip", "port", "lpt",
                                       "update_time", "ShowSN", "ShowModel"));
    // Reading back what was written must give an equal record, both with all optional values and
    // with none.
    EXPECT_EQ(TbDevice::fromJson(full.toJson()), full);
    EXPECT_EQ(TbDevice::fromJson(bare.toJson()), bare);
}

TEST(Records, GroupKeepsEmptyTextAndLeavesOutAbsentValues)
{
    TbGroup g;
    g.id = 1;
    g.name = "defaultGroupName";
    // An empty text counts as present and is written as "". The end address is never assigned, so
    // its key is missing from the expected text.
    g.ipStart = "";
    EXPECT_EQ(g.toJson().dump(), R"({"id":1,"name":"defaultGroupName","type":0,"ip_start":""})");
    EXPECT_EQ(TbGroup::fromJson(g.toJson()), g);
}

TEST(Records, ReadingAcceptsAnyNumberAndNullForOptionalMembers)
{
    // Whole-number members accept a JSON number with a fraction and cut it off: 2.0 becomes 2, and
    // 17.9 becomes 17, not 18. A null for an optional member reads as absent, and the unknown
    // member "extra" is ignored.
    const auto d = TbDevice::fromJson(nlohmann::json::parse(
        R"({"id": 2.0, "group_id": 1, "name": "a", "model": "m", "interface": 0, "baud_rate": 9600.0,
            "update_time": 17.9, "sn": null, "extra": [1, 2]})"));
    EXPECT_EQ(d.id, 2);
    EXPECT_EQ(d.baudRate, 9600);
    EXPECT_EQ(d.updateTime, 17);
    EXPECT_FALSE(d.sn.has_value());

    const auto u = User::fromJson(nlohmann::json::parse(
        R"({"id": 1, "userName": "admin", "password": "$argon2id$x", "model": " ", "type": 0,
            "add_del_flag": 1, "edit_flag": 1, "group_ids": "1,2,3,4,6"})"));
    // The record keeps group_ids as one text; groupIdList() splits it into numbers on request.
    EXPECT_EQ(u.groupIdList(), QList<qint64>({1, 2, 3, 4, 6}));
    EXPECT_EQ(User::fromJson(u.toJson()), u);
}

TEST(Records, ReadingRefusesMissingOrWrongKinds)
{
    // Each object differs from a readable device in one point, so every refusal has a single
    // cause. The last entry is an array and has no members at all.
    const char *bad[] = {
        R"({"group_id": 1, "name": "a", "model": "m", "interface": 0})",                 // id missing
        R"({"id": "1", "group_id": 1, "name": "a", "model": "m", "interface": 0})",      // text for a number
        R"({"id": 1, "group_id": 1, "name": 5, "model": "m", "interface": 0})",          // number for a text
        R"({"id": 1, "group_id": 1, "name": "a", "model": "m", "interface": 0, "sn": 4})", // optional of the wrong kind
        R"({"id": 1, "group_id": 1, "name": "a", "model": "m", "interface": true})",     // truth value for a number
        R"([1, 2])",                                                                    // not an object
    };
    for (const char *text : bad)
        EXPECT_THROW(TbDevice::fromJson(nlohmann::json::parse(text)), RecordTypeError) << text;
    EXPECT_THROW(Migrate::fromJson(nlohmann::json::parse(R"({"id": 1})")), RecordTypeError);
}

TEST(Records, GroupIdList)
{
    struct Case { const char *text; QList<qint64> ids; };
    // Parts that are empty or not numbers are skipped, not turned into 0: "1,,2" gives 1 and 2,
    // and "5,x,6" gives 5 and 6. An empty text gives an empty list.
    const Case cases[] = {{"1,2,3,4,6", {1, 2, 3, 4, 6}}, {"", {}}, {"7", {7}}, {"1,,2", {1, 2}}, {"5,x,6", {5, 6}}};
    for (const Case &c : cases)
        EXPECT_EQ(parseGroupIds(c.text), c.ids) << c.text;
    EXPECT_EQ(joinGroupIds({1, 3, 12}), QString("1,3,12"));
    EXPECT_EQ(joinGroupIds({}), QString(""));
}

TEST(Inputs, WhereRecordsWriteOnlyPresentFilters)
{
    EXPECT_EQ(TbDeviceWhereInput{}.toJson().dump(), "{}");
    TbDeviceWhereInput w;
    w.groupId = intEquals(2);
    // Filtering for 0 is a real filter. It must stay in the output, unlike a filter that was never
    // set.
    w.interface = intEquals(0);
    w.sn = nullableTextIn({"a", "b"});
    EXPECT_EQ(w.toJson().dump(), R"({"group_id":{"equals":2},"interface":{"equals":0},"sn":{"in":["a","b"]}})");
    // The JSON form and the SQL conditions come from the same filters, so three members in the
    // text mean three conditions.
    EXPECT_EQ(w.conditions().size(), 3u);
    EXPECT_EQ(w.conditions()[0].column, QString("group_id"));
}

TEST(Inputs, CreateRecordFromARecordIgnoresId)
{
    TbGroup g;
    g.id = 42;
    g.name = "n";
    g.type = connection_kind::ethernet;
    g.ipStart = "10.0.0.1";
    const TbGroupCreateInput c = TbGroupCreateInput::fromRecord(g);
    // The id 42 is gone, the ethernet kind is written as 2, and the end address is left out
    // because the record has none.
    EXPECT_EQ(c.toJson().dump(), R"({"name":"n","type":2,"ip_start":"10.0.0.1"})");
    for (const ColumnValue &v : c.values())
        EXPECT_NE(v.column, QString("id"));
    // A userName alone is too little for an account, and reading it raises an error instead of
    // filling in defaults.
    EXPECT_THROW(UserCreateInput::fromJson(Json{{"userName", "x"}}), RecordTypeError);
}

TEST(Inputs, UpdateRecordReadsSetOperationsAndSkipsNulls)
{
    // The id is skipped without an error even though it carries a valid set operation, and the
    // null for ip_start means "no change", not "clear". That leaves two assignments, name and
    // type.
    const auto u = TbGroupUpdateInput::fromJson(
        Json::parse(R"({"id": {"set": 9}, "name": {"set": "renamed"}, "ip_start": null, "type": {"increment": 1}})"));
    ASSERT_TRUE(u.name.has_value());
    EXPECT_EQ(u.name->set, QString("renamed"));
    EXPECT_FALSE(u.ipStart.has_value());
    ASSERT_TRUE(u.type.has_value());
    EXPECT_EQ(u.type->increment, 1);
    EXPECT_EQ(u.assignments().size(), 2u);

    EXPECT_THROW(TbGroupUpdateInput::fromJson(Json::parse(R"({"name": "not an operation"})")), RecordTypeError);
    // The text "2" is not converted to a number; the operand must have the kind of its column.
    EXPECT_THROW(TbGroupUpdateInput::fromJson(Json::parse(R"({"type": {"set": "2"}})")), RecordTypeError);

    TbGroup g;
    g.id = 1;
    g.name = "a";
    g.type = 1;
    // wrapSet() turns each plain value into a set operation and drops the id, so a whole record
    // can serve as an update without touching its key.
    EXPECT_EQ(wrapSet(g.toJson()).dump(), R"({"name":{"set":"a"},"type":{"set":1}})");
    EXPECT_EQ(TbGroupUpdateInput::fromRecord(g).assignments().size(), 2u); // ip_start/ip_end absent: not cleared
}

TEST(Inputs, ConflictingOrZeroDivisionOperationsAreRefused)
{
    TbDeviceUpdateInput u;
    u.updateTime = IntFieldUpdateOperationsInput{};
    // Setting the operand raises nothing. The check is made in assignments(), when the operations
    // are turned into column changes.
    u.updateTime->divide = 0;
    EXPECT_THROW(u.assignments(), RecordTypeError);
    // Clearing the division leaves the conflict between set and multiply as the only reason for
    // the second refusal.
    u.updateTime->divide.reset();
    u.updateTime->set = 1;
    u.updateTime->multiply = 2;
    EXPECT_THROW(u.assignments(), RecordTypeError);
}

TEST(UpdateParamBlock, OptionalBlocksDefaultToEmpty)
{
    const Json block = Json::parse(R"({"IsEnable": true, "FunctionType": 3.0,
        "PrinterUpdateParam": {"IsEnable": true, "bin_param": "x"}, "WiFiUpdateParam": {},
        "ScreenReSourceUpdateParam": null})");
    // The block leaves out two of its parts and gives null for a third; all three read as empty
    // objects, so later code can look up members without first checking the kind.
    const UpdateParam p = UpdateParam::fromJson(block);
    EXPECT_TRUE(p.isEnable);
    EXPECT_EQ(p.functionType, 3);
    EXPECT_EQ(p.printerUpdateParam.value("bin_param", ""), "x");
    EXPECT_TRUE(p.bluetoothUpdateParam.is_object());
    EXPECT_TRUE(p.bluetoothUpdateParam.empty());
    EXPECT_TRUE(p.screenReSourceUpdateParam.empty());
    // Writing gives all seven members in a fixed order, including those that were absent or null
    // when read.
    EXPECT_THAT(keys(p.toJson()), ::testing::ElementsAre("IsEnable", "FunctionType", "PrinterUpdateParam", "WiFiUpdateParam",
                                                         "ScreenReSourceUpdateParam", "ScreenFirmwareUpdateParam",
                                                         "BluetoothUpdateParam"));
}

TEST(UpdateParamBlock, RequiredMembersMustHaveTheirKinds)
{
    // In turn: IsEnable missing, a number for a truth value, a text for a number,
    // PrinterUpdateParam missing, and an array for an object. Unlike the optional blocks, a
    // required one that is missing is not replaced by an empty object.
    const char *bad[] = {
        R"({"FunctionType": 1, "PrinterUpdateParam": {}, "WiFiUpdateParam": {}})",
        R"({"IsEnable": 1, "FunctionType": 1, "PrinterUpdateParam": {}, "WiFiUpdateParam": {}})",
        R"({"IsEnable": true, "FunctionType": "1", "PrinterUpdateParam": {}, "WiFiUpdateParam": {}})",
        R"({"IsEnable": true, "FunctionType": 1, "WiFiUpdateParam": {}})",
        R"({"IsEnable": true, "FunctionType": 1, "PrinterUpdateParam": [], "WiFiUpdateParam": {}})",
    };
    for (const char *text : bad)
        EXPECT_THROW(UpdateParam::fromJson(Json::parse(text)), RecordTypeError) << text;
}

} // namespace
