// The sample configuration shipped in configAll: it decodes, it is in step with its JSON
// sources, and every block and item carries what the pages read from it.
#include "config_fixture.h"

#include "core/tool/command/custom_instruction.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <set>

using namespace configtest;

namespace {

// Throws for a file that can't be opened and for text that isn't JSON, so a broken source ends the
// test instead of comparing as an empty value.
Json readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    const QByteArray bytes = file.readAll();
    return Json::parse(bytes.constData(), bytes.constData() + bytes.size());
}

class SampleConfigs : public ConfigTest {
protected:
    // The base set-up runs first to clear the shared state. The samples must be in the temporary
    // folder before they are decoded, since processDllFiles reads them from there.
    void SetUp() override
    {
        ConfigTest::SetUp();
        programDir.copySampleConfigs();
        document = DataConverter::processDllFiles(folder());
    }
    Json document;
};

// The order of the names follows the file names, and AboutParam has to come from the first file,
// as that is the base of the merge.
TEST_F(SampleConfigs, HoldTheThreeDemoModelsInFileOrder)
{
    EXPECT_EQ(modelNames(document), (std::vector<std::string>{"QL-203", "QL-300", "QR-80"}));
    EXPECT_TRUE(document["SystemParam"]["AboutParam"].is_object());
}

// Starts from the sources, so each JSON source needs an encoded file of the same base name. Parsed
// documents are compared, which means that indentation and line breaks in the source don't matter.
TEST_F(SampleConfigs, EveryEncodedFileMatchesItsSource)
{
    const QDir sources(testsupport::TempProgramDir::sourceDir() + "/configAll/src");
    const QStringList names = sources.entryList({"*.json"}, QDir::Files, QDir::Name);
    // Without this, a wrong source path would give an empty list and the loop would pass without
    // checking anything.
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        // Just the last suffix is removed, so a name with further dots keeps them: a.b.json
        // belongs to a.b.dll.
        const QString dll = QFileInfo(name).completeBaseName() + ".dll";
        QFile encodedFile(folder() + "/" + dll);
        ASSERT_TRUE(encodedFile.open(QIODevice::ReadOnly)) << dll.toStdString() << " is missing";
        EXPECT_EQ(DataConverter::decodeConfigText(encodedFile.readAll()), readJson(sources.filePath(name)))
            << dll.toStdString() << " is stale: run python3 scripts/encode_configs.py";
    }
}

// Checks one form item of the form engine's item format and its command.
void checkItem(const Json &item, const std::string &where)
{
    // Adds the list and the item's GUID to each failure below, since the checks themselves name
    // just the member.
    SCOPED_TRACE(where + " " + item.value("GUID", std::string("?")));
    // The test for presence comes first because operator[] on a const object requires the key to
    // exist.
    for (const char *key : {"GUID", "ParamName", "ValID", "KeyEncode", "FollowUp"})
        EXPECT_TRUE(item.contains(key) && item[key].is_string()) << key;
    // A number written with a decimal point, such as 1.0, is stored as floating point and fails
    // here.
    for (const char *key : {"ShowOrder", "InputType", "FunctionType", "KeyID", "KeyType", "KeyLength", "KeyScalerType",
                            "KeyScalerParam", "GetDPIType", "RangeType"})
        EXPECT_TRUE(item.contains(key) && item[key].is_number_integer()) << key;
    for (const char *key : {"IsEnable", "IsAllowNull", "IsReadOnly", "IsAllowAll"})
        EXPECT_TRUE(item.contains(key) && item[key].is_boolean()) << key;
    EXPECT_TRUE(item["LanguageList"].is_array());
    EXPECT_TRUE(item["ParamTip"].is_object() && item["ParamTip"]["LanguageList"].is_array());
    EXPECT_TRUE(item["ParamBindList"].is_array());
    // HashList is optional, but when present it must be a list whose choices each have a name, an
    // order and translations.
    if (item.contains("HashList")) {
        ASSERT_TRUE(item["HashList"].is_array());
        for (const auto &choice : item["HashList"]) {
            EXPECT_TRUE(choice["HashName"].is_string());
            EXPECT_TRUE(choice["ShowOrder"].is_number_integer());
            EXPECT_TRUE(choice["LanguageList"].is_array());
        }
    }
    // Limits are required for RangeType 2 alone, and they may be whole or fractional.
    if (item["RangeType"] == 2) {
        EXPECT_TRUE(item["Min"].is_number() && item["Max"].is_number());
    }
    const int type = item["KeyType"];
    const int length = item["KeyLength"];
    // FunctionType selects how the item is read: 1 builds the command from the key members, 2 from
    // ValID. Any other value fails in the second branch.
    if (item["FunctionType"] == 1) {
        // The length the device keeps must be the one the read asks for.
        if (type != custom_instruction::KeyText) {
            // Passing the declared length through keyLength must give it back unchanged; a
            // different result means that the item declares a length its type doesn't use.
            EXPECT_EQ(custom_instruction::keyLength(type, length, true), length);
        } else {
            // A text's length isn't compared with keyLength, so the item just has to declare one
            // above zero.
            EXPECT_GT(length, 0);
        }
        // Building the command is the check: a combination that getKey refuses shows up as an
        // exception.
        EXPECT_NO_THROW(custom_instruction::getKey(item["KeyID"], type, length));
    } else {
        EXPECT_EQ(item["FunctionType"], 2);
        EXPECT_FALSE(item["ValID"].get<std::string>().empty());
        EXPECT_NO_THROW(custom_instruction::getVal(QString::fromStdString(item["ValID"])));
    }
}

// Works in two passes. The first checks the items and collects their GUIDs, the second resolves
// the bindings, so an item may refer to one that comes later in the list.
void checkItemList(const Json &items, const std::string &where)
{
    ASSERT_TRUE(items.is_array()) << where;
    std::set<std::string> guids;
    for (const auto &item : items) {
        checkItem(item, where);
        // The second member of the result is false when the GUID was already in the set. Items
        // without a GUID count as an empty one, so two of them also clash.
        EXPECT_TRUE(guids.insert(item.value("GUID", std::string())).second) << where << ": repeated GUID";
    }
    // Bindings name fields of the same list.
    for (const auto &item : items) {
        for (const auto &bound : item["ParamBindList"])
            EXPECT_TRUE(guids.count(bound.get<std::string>())) << where << ": " << bound;
        // An empty BindParamGUID means that the item has no owner; any other value must be a GUID
        // of this list.
        const std::string owner = item["BindParamGUID"];
        EXPECT_TRUE(owner.empty() || guids.count(owner)) << where << ": " << owner;
    }
}

// A missing block arrives as null or as an accessor's default and counts as disabled, and so does
// an object without IsEnable.
bool enabled(const Json &block) { return block.is_object() && block.value("IsEnable", false); }

TEST_F(SampleConfigs, EveryModelCarriesTheBlocksThePagesRead)
{
    for (const auto &entry : document["ModelList"]) {
        const std::string model = entry["ModelName"];
        SCOPED_TRACE(model);
        // The accessors below take no entry; they read the current selection, so it must be set
        // before any of them is called.
        system_config::setBatchPrinterConfig(entry);

        // Basic settings pages and the parameters found by name.
        const std::vector<int> pages = system_config::getBasicConfigList();
        // Ends the test here, because front() on an empty vector is undefined.
        ASSERT_FALSE(pages.empty());
        EXPECT_EQ(pages.front(), 0);
        // Page 0 can be listed while disabled, so its switch needs a check of its own.
        EXPECT_TRUE(enabled(system_config::getBasicConfig()));
        for (int page : pages) {
            const Json block = system_config::getBasicConfigByIndex(page);
            EXPECT_TRUE(block["LanguageList"].is_array());
            checkItemList(block["BasicSettingList"], model + " page " + std::to_string(page));
        }
        std::set<std::string> names;
        // The block is kept in a variable because looping over a member of the returned temporary
        // would outlive it.
        const Json firstPage = system_config::getBasicConfig();
        for (const auto &item : firstPage["BasicSettingList"])
            names.insert(item["ParamName"]);
        for (const char *name : {"DPI", "指令集", "纸张宽度"})
            EXPECT_TRUE(names.count(name)) << name;

        // Port settings: six modules, each {IsEnable, ParamList}.
        const Json port = system_config::getPortConfig();
        EXPECT_TRUE(enabled(port));
        // A module's items are checked even if the module is switched off, so turning it on can't
        // bring up a malformed list.
        for (const char *list : {"USBSettingList", "COMSettingList", "BTSettingList", "NetSettingList",
                                 "NetSettingList1", "WiFiSettingList"}) {
            ASSERT_TRUE(port[list]["IsEnable"].is_boolean()) << list;
            checkItemList(port[list]["ParamList"], model + " " + list);
        }

        // Printer information, and the identity items.
        const Json info = system_config::getPrinterInfoConfig();
        EXPECT_TRUE(enabled(info["PrinterInfoList"]));
        EXPECT_TRUE(enabled(info["PrinterStatusParam"]));
        checkItemList(info["PrinterInfoList"]["ParamList"], model + " PrinterInfoList");
        // The members for both ways of reading are required, KeyID with its type and length as
        // well as ValID, whichever FunctionType is set.
        for (const char *identity : {"PrinterVersion", "PrinterSN"}) {
            const Json &item = info[identity];
            EXPECT_TRUE(item["KeyID"].is_number_integer() && item["KeyType"].is_number_integer()
                        && item["KeyLength"].is_number_integer() && item["ValID"].is_string()
                        && item["IsEnable"].is_boolean() && item["FunctionType"].is_number_integer())
                << identity;
        }

        // Downloads.
        const Json update = system_config::getUpdateConfig();
        EXPECT_TRUE(enabled(update));
        for (const char *kind : {"PrinterUpdateParam", "WiFiUpdateParam"})
            EXPECT_TRUE(update[kind]["IsEnable"].is_boolean() && update[kind]["FunctionType"].is_number_integer())
                << kind;
        const Json files = system_config::getFileParamConfig();
        for (const char *kind : {"FontParam", "WebFileDownloadParam", "ImageDownloadParam", "TemplateDownloadParam",
                                 "AutoTemplateDownloadParam", "VectorParam"})
            EXPECT_TRUE(files[kind]["IsEnable"].is_boolean()) << kind;
        // A custom ("diy") download needs its four parameters.
        for (const Json *group : {&update["PrinterUpdateParam"], &update["WiFiUpdateParam"], &files["FontParam"],
                                  &files["WebFileDownloadParam"]}) {
            // Required of each group, even one whose FunctionType selects another method. The
            // pointers refer into update and files, which stay alive for the whole loop.
            EXPECT_TRUE((*group)["PackageLength"].is_number_integer() && (*group)["pre_method"].is_number_integer()
                        && (*group)["download_method"].is_number_integer() && (*group)["bin_param"].is_string()
                        && (*group)["after_cmd"].is_string());
        }

        // Function test buttons.
        const Json functions = system_config::getFunctionConfig();
        EXPECT_TRUE(enabled(functions));
        ASSERT_TRUE(functions["FunctionList"].is_array() && !functions["FunctionList"].empty());
        for (const auto &button : functions["FunctionList"]) {
            EXPECT_TRUE(button["FunctionName"].is_string() && button["FunctionType"].is_number_integer()
                        && button["Do_Command"].is_string() && button["Custom_Command"].is_string());
            // Do_Command is run through doCommand for type 1 alone; for other types it just has to
            // be a text.
            if (button["FunctionType"] == 1) {
                EXPECT_NO_THROW(custom_instruction::doCommand(QString::fromStdString(button["Do_Command"])));
            }
        }
        EXPECT_TRUE(functions["PrintTestText"]["IsEnable"].is_boolean());
    }
}

} // namespace
