// Selecting a model entry and reading it through the accessors; download method tables;
// shared configuration groups and the version text.
#include "config_fixture.h"

#include "core/tool/config/fuction_type.h"
#include "core/tool/config/sort_print_dll.h"

#include <gtest/gtest.h>

using namespace configtest;

namespace {

// Merging keeps both KV318 entries, and the search takes the first, which comes from a.dll. The
// later kv318 differs in case and is another model. A successful selection shows no toast.
TEST_F(ConfigTest, DuplicateModelNameSelectsTheEarlierFilesEntry)
{
    writeConfig("a.dll", encoded({{"ModelList", {model("KV318", {{"From", "a"}})}}}));
    writeConfig("b.dll", encoded({{"ModelList", {model("KV318", {{"From", "b"}}), model("kv318")}}}));
    system_config::initSystemConfig();
    system_config::getBatchPrinterConfigWithoutConnect("KV318");
    ASSERT_TRUE(system_config::batchPrinterConfig());
    EXPECT_EQ((*system_config::batchPrinterConfig())["From"], "a");
    EXPECT_TRUE(ToastService::toasts().isEmpty());
    EXPECT_EQ(system_config::findModelEntry(system_config::systemConfig(), "KV318")->at("From"), "a");
}

// A valid selection is made first, so that the failed lookup has something to clear; otherwise an
// unchanged empty selection would pass too.
TEST_F(ConfigTest, UnknownModelClearsTheSelectionWithItsToast)
{
    system_config::setSystemConfig({{"ModelList", {model("QL-203")}}});
    system_config::getBatchPrinterConfigWithoutConnect("QL-203");
    ASSERT_TRUE(system_config::batchPrinterConfig());
    // Model names compare exactly.
    system_config::getBatchPrinterConfigWithoutConnect("ql-203");
    EXPECT_FALSE(system_config::batchPrinterConfig());
    EXPECT_EQ(ToastService::toasts(), QStringList{QStringLiteral("获取当前连接打印机配置失败2！")});
    EXPECT_FALSE(system_config::hasModelEntry(system_config::systemConfig(), "ql-203"));
    EXPECT_TRUE(system_config::hasModelEntry(system_config::systemConfig(), "QL-203"));
}

// Page 0 is the member without a number. Page 2 is present but disabled, page 4 is absent, and
// page 5 is enabled behind that gap.
const Json kPaged = model("P", {{"BasicSettingConfig", {{"IsEnable", false}, {"Title", "p0"}}},
                                {"BasicSettingConfig1", {{"IsEnable", true}, {"Title", "p1"}}},
                                {"BasicSettingConfig2", {{"IsEnable", false}}},
                                {"BasicSettingConfig3", {{"IsEnable", true}, {"Title", "p3"}}},
                                {"BasicSettingConfig5", {{"IsEnable", true}}}});

// Page 0 is listed although its IsEnable is false. Page 2 is left out but doesn't end the search,
// page 3 is listed, and the missing page 4 ends it before page 5, giving 0, 1, 3.
TEST_F(ConfigTest, BasicPagesStopAtTheFirstGap)
{
    system_config::setBatchPrinterConfig(kPaged);
    EXPECT_EQ(system_config::getBasicConfigList(), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(system_config::getBasicConfigByIndex(0)["Title"], "p0");
    EXPECT_EQ(system_config::getBasicConfigByIndex(3)["Title"], "p3");
    // An index without a page, negative ones included, gives an empty object and no error.
    EXPECT_EQ(system_config::getBasicConfigByIndex(4), Json::object());
    EXPECT_EQ(system_config::getBasicConfigByIndex(-1), Json::object());
}

// Even pages are enabled, and so is page 31, which would show up if the search went past 30. The
// expected list is 2, 4, up to 30. Page 0 is not in it because the entry has no BasicSettingConfig
// member.
TEST_F(ConfigTest, BasicPagesUpToThirty)
{
    Json entry = model("P");
    for (int n = 1; n <= 31; ++n)
        entry["BasicSettingConfig" + std::to_string(n)] = {{"IsEnable", n % 2 == 0 || n == 31}};
    system_config::setBatchPrinterConfig(entry);
    std::vector<int> expected;
    for (int n = 2; n <= 30; n += 2)
        expected.push_back(n);
    EXPECT_EQ(system_config::getBasicConfigList(), expected);
}

// A text in IsEnable is an error, while a page without IsEnable just counts as disabled. The JSON
// library's own exceptions don't derive from std::runtime_error, so one that escaped unchanged
// would fail this test.
TEST_F(ConfigTest, BasicPageWithANonBooleanEnableRaises)
{
    system_config::setBatchPrinterConfig(model("P", {{"BasicSettingConfig1", {{"IsEnable", "yes"}}}}));
    EXPECT_THROW(system_config::getBasicConfigList(), std::runtime_error);
    system_config::setBatchPrinterConfig(model("P", {{"BasicSettingConfig1", Json::object()}}));
    EXPECT_TRUE(system_config::getBasicConfigList().empty());
}

// Ties an accessor to the member it reads and to what it gives when there is nothing to read. The
// accessor is a plain function pointer because it takes no argument and works on the current
// selection.
struct AccessorCase {
    const char *name;
    const char *member;
    Json (*read)();
    Json fallback;
};
void PrintTo(const AccessorCase &c, std::ostream *os) { *os << c.name; }

class Accessors : public ConfigTest, public ::testing::WithParamInterface<AccessorCase> {};

// Goes through three states: no selection, a selection without the member, and one with it. The
// value is an object even where the default is a list, so the accessor must return the member as
// it stands, whatever its kind.
TEST_P(Accessors, ReadTheirMemberOrGiveTheirDefault)
{
    const auto &c = GetParam();
    system_config::setBatchPrinterConfig(std::nullopt);
    EXPECT_EQ(c.read(), c.fallback) << "without a selection";
    system_config::setBatchPrinterConfig(model("M"));
    EXPECT_EQ(c.read(), c.fallback) << "without the member";
    const Json value = {{"Marker", c.member}};
    system_config::setBatchPrinterConfig(model("M", {{c.member, value}}));
    EXPECT_EQ(c.read(), value);
}

// FileParam appears twice because two accessors read it and differ in their default, a list for
// one and an object for the other.
INSTANTIATE_TEST_SUITE_P(
    Selection, Accessors,
    ::testing::ValuesIn(std::vector<AccessorCase>{
        {"basic", "BasicSettingConfig", &system_config::getBasicConfig, Json::object()},
        {"port", "ConnectSettingConfig", &system_config::getPortConfig, Json::object()},
        {"printer_info", "PrinterInfoConfig", &system_config::getPrinterInfoConfig, Json::array()},
        {"update", "UpdateParam", &system_config::getUpdateConfig, Json::array()},
        {"function", "FunctionParam", &system_config::getFunctionConfig, Json::object()},
        {"file", "FileParam", &system_config::getFileConfig, Json::array()},
        {"file_param", "FileParam", &system_config::getFileParamConfig, Json::object()},
    }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FunctionTypes, MapKindsToDownloadMethods)
{
    struct Case {
        QString (*table)(const Json &);
        Json kind;
        const char *expected;
    };
    // The same number can mean different methods in different tables: 4 is "dfu-img" in
    // functionType and "bin" in fontFunctionType, and 5 is "ext4" in one and "diy" in the other.
    const std::vector<Case> cases = {
        {&fuction_type::functionType, 1, "bin"},
        {&fuction_type::functionType, 2, "dfu-standard"},
        {&fuction_type::functionType, 3, "ymodem"},
        {&fuction_type::functionType, 4, "dfu-img"},
        {&fuction_type::functionType, 5, "ext4"},
        {&fuction_type::functionType, 6, "ext4_extend"},
        {&fuction_type::functionType, 7, "binota"},
        {&fuction_type::functionType, 8, "diy"},
        {&fuction_type::functionType, 9, "posPrinter"},
        {&fuction_type::functionType, 10, "dfu-standard-WQD9"},
        {&fuction_type::functionType, 11, ""},
        {&fuction_type::functionType, 0, ""},
        {&fuction_type::functionType, -1, ""},
        {&fuction_type::functionType, 2.0, "dfu-standard"},
        {&fuction_type::functionType, 2.5, ""},
        {&fuction_type::functionType, "2", ""},
        {&fuction_type::functionType, nullptr, ""},
        {&fuction_type::fontFunctionType, 1, "bin"},
        {&fuction_type::fontFunctionType, 4, "bin"},
        {&fuction_type::fontFunctionType, 5, "diy"},
        {&fuction_type::fontFunctionType, 6, ""},
        {&fuction_type::wifiFunctionType, 1, "bin"},
        {&fuction_type::wifiFunctionType, 2, "diy"},
        {&fuction_type::wifiFunctionType, 3, ""},
        {&fuction_type::webFunctionType, 1, "diy"},
        {&fuction_type::webFunctionType, 2, ""},
    };
    // The comparison is made on std::string, so a null QString and an empty one both match "".
    for (const auto &c : cases)
        EXPECT_EQ(c.table(c.kind).toStdString(), c.expected) << c.kind.dump();
}

// X2 is in two groups and must give ZGroup, which stands first in the file though not in the
// alphabet, so the parser has to keep member order. Odd holds a text and not a list, so it is
// passed over and Y2 is found in Last.
TEST_F(ConfigTest, CommonConfigGroupsAreSearchedInFileOrder)
{
    // The file holds JSON in spite of its .ini suffix.
    programDir.write("config/commonConfig.ini",
                     R"({"ZGroup": ["X1", "X2"], "AGroup": ["X2", "Y1"], "Odd": "Y2", "Last": ["Y2"]})");
    struct Case {
        const char *model;
        const char *group;
    };
    for (const auto &c : std::vector<Case>{{"X1", "ZGroup"}, {"X2", "ZGroup"}, {"Y1", "AGroup"}, {"Y2", "Last"},
                                           {"x1", ""}, {"None", ""}})
        EXPECT_EQ(sortPrintDll::getCommonConfigName(c.model).toStdString(), c.group) << c.model;
}

// A missing file and an unparsable one look the same to the caller: both give the empty text, and
// nothing is thrown.
TEST_F(ConfigTest, CommonConfigMissingOrBrokenGivesTheEmptyText)
{
    EXPECT_EQ(sortPrintDll::getCommonConfigName("X1"), QString());
    programDir.write("config/commonConfig.ini", "{not json");
    EXPECT_EQ(sortPrintDll::getCommonConfigName("X1"), QString());
}

// The same file is rewritten between the calls, and each call must see the new content, so a
// result kept from an earlier call would fail the last check.
TEST_F(ConfigTest, VersionTextFromTheAssetFile)
{
    EXPECT_EQ(sortPrintDll::getConfigByKey(), QString()) << "no file";
    programDir.write("data/app_assets/assets/VersionConfig.ini", R"({"name": "x"})");
    EXPECT_EQ(sortPrintDll::getConfigByKey(), QString()) << "no version";
    programDir.write("data/app_assets/assets/VersionConfig.ini", "not json");
    EXPECT_EQ(sortPrintDll::getConfigByKey(), QString()) << "not JSON";
    programDir.write("data/app_assets/assets/VersionConfig.ini", R"({"version": "6.40.10.1"})");
    EXPECT_EQ(sortPrintDll::getConfigByKey().toStdString(), "6.40.10.1");
}

} // namespace
