// Decoding and merging the configuration files of configAll.
#include "config_fixture.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace configtest;

namespace {

// The first file by name is the base. Both files set x, and the base's 1 survives b.dll's 2; Other
// exists in b.dll alone and is dropped. Of the later file, just the model entries come through.
TEST_F(ConfigTest, MergesModelListsAndKeepsTheFirstFilesMembers)
{
    writeConfig("a.dll", encoded({{"SystemParam", {{"AboutParam", {{"x", 1}}}}},
                                  {"ModelList", {model("A1"), model("A2")}}}));
    // Here ModelList is a bare object instead of a list, and it must still count as one entry, B1.
    writeConfig("b.dll", encoded({{"SystemParam", {{"AboutParam", {{"x", 2}}}}}, {"Other", true},
                                  {"ModelList", model("B1")}}));
    const Json doc = DataConverter::processDllFiles(folder());
    EXPECT_EQ(modelNames(doc), (std::vector<std::string>{"A1", "A2", "B1"}));
    EXPECT_EQ(doc["SystemParam"]["AboutParam"]["x"], 1);
    EXPECT_FALSE(doc.contains("Other"));
    // The base's members keep their order; "ModelList" stays where the base had it.
    std::vector<std::string> members;
    for (const auto &[key, value] : doc.items())
        members.push_back(key);
    EXPECT_EQ(members, (std::vector<std::string>{"SystemParam", "ModelList"}));
}

// Names compare character by character, not by numeric value: b10.dll comes before b2.dll because
// '1' is less than '2'. Z.dll therefore becomes the base and supplies the Base member, although it
// was written third.
TEST_F(ConfigTest, FilesAreTakenInFileNameOrderWhateverOrderTheyWereWritten)
{
    // Written out of order; code-point order puts upper-case names before lower-case ones.
    for (const char *name : {"m.dll", "c.dll", "Z.dll", "a.dll", "b10.dll", "b2.dll"})
        writeConfig(name, encoded({{"Base", name}, {"ModelList", {model(name)}}}));
    const Json doc = DataConverter::processDllFiles(folder());
    EXPECT_EQ(modelNames(doc), (std::vector<std::string>{"Z.dll", "a.dll", "b10.dll", "b2.dll", "c.dll", "m.dll"}));
    EXPECT_EQ(doc["Base"], "Z.dll");
}

// Near misses in suffix, file kind and depth all stay out. As the folder itself exists, the result
// still holds an empty ModelList.
TEST_F(ConfigTest, OnlyLowerCaseDllFilesCount)
{
    writeConfig("model.DLL", encoded({{"ModelList", {model("X")}}}));
    writeConfig("notes.txt", encoded({{"ModelList", {model("Y")}}}));
    writeConfig("model.dll.bak", encoded({{"ModelList", {model("Z")}}}));
    // A directory whose name fits the pattern must not be read as a file.
    QDir().mkpath(folder() + "/folder.dll");
    writeConfig("sub/inner.dll", encoded({{"ModelList", {model("W")}}}));
    const Json doc = DataConverter::processDllFiles(folder());
    EXPECT_EQ(doc, Json({{"ModelList", Json::array()}}));
}

// Unlike an existing folder with nothing usable in it, a missing one gives no ModelList member at
// all, so modelNames would throw on this result.
TEST_F(ConfigTest, MissingFolderGivesAnEmptyObject)
{
    EXPECT_EQ(DataConverter::processDllFiles(programDir.file("nowhere")), Json::object());
}

// The content is the raw file text, already encoded where the case wants it. The name becomes part
// of the test's name, so it must be unique and use just letters, digits and underscores.
struct BadFile {
    const char *name;
    QByteArray content;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadFile.
void PrintTo(const BadFile &c, std::ostream *os) { *os << c.name; }

class UndecodableFiles : public ConfigTest, public ::testing::WithParamInterface<BadFile> {};

// The bad file sorts first and would be the base if it decoded. Reading From as "b" proves that
// the role passes on to the next file and isn't lost with the bad one.
TEST_P(UndecodableFiles, AreSkippedAndTheNextFileBecomesTheBase)
{
    writeConfig("a.dll", GetParam().content);
    writeConfig("b.dll", encoded({{"From", "b"}, {"ModelList", {model("B1")}}}));
    const Json doc = DataConverter::processDllFiles(folder());
    EXPECT_EQ(doc["From"], "b");
    EXPECT_EQ(modelNames(doc), std::vector<std::string>{"B1"});
}

// The cases fail at different stages: the Base64 text, the JSON syntax, the UTF-8 inside a string,
// or a top-level value that isn't an object. For the truncated one, the 33 bytes of JSON encode to
// 44 characters; cutting 3 leaves 41, a length no Base64 text can have.
INSTANTIATE_TEST_SUITE_P(
    Merge, UndecodableFiles,
    ::testing::ValuesIn(std::vector<BadFile>{
        {"not_base64", QByteArray("not base64 at all!")},
        {"base64_of_not_json", QByteArray("{oops").toBase64()},
        {"base64_of_a_list", QByteArray("[1,2]").toBase64()},
        {"base64_of_a_text", QByteArray("\"text\"").toBase64()},
        {"malformed_utf8", QByteArray("{\"ModelList\":[{\"ModelName\":\"\xff\xfe\"}]}").toBase64()},
        {"empty_file", QByteArray()},
        {"truncated_base64", encoded({{"ModelList", {model("X")}}}).chopped(3)},
    }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ConfigTest, NoDecodableFileGivesAnEmptyModelList)
{
    writeConfig("a.dll", "garbage");
    EXPECT_EQ(DataConverter::processDllFiles(folder()), Json({{"ModelList", Json::array()}}));
}

// The number 5 ends the reading of that file's list: A1 is kept and A3 is lost. The file stays the
// base all the same, and the merge continues with B1 from the next file.
TEST_F(ConfigTest, ABaseWithABadModelElementStaysTheBaseAndKeepsEarlierEntries)
{
    writeConfig("a.dll", encoded({{"From", "a"}, {"ModelList", {model("A1"), 5, model("A3")}}}));
    writeConfig("b.dll", encoded({{"From", "b"}, {"ModelList", {model("B1")}}}));
    const Json doc = DataConverter::processDllFiles(folder());
    EXPECT_EQ(doc["From"], "a");
    EXPECT_EQ(modelNames(doc), (std::vector<std::string>{"A1", "B1"}));
}

// The base has no ModelList of its own, so the merged document has to gain one for B1.
TEST_F(ConfigTest, FileWithoutModelListContributesNothingButCanBeTheBase)
{
    writeConfig("a.dll", encoded({{"SystemParam", {{"AboutParam", Json::object()}}}}));
    writeConfig("b.dll", encoded({{"ModelList", {model("B1")}}}));
    const Json doc = DataConverter::processDllFiles(folder());
    EXPECT_TRUE(doc.contains("SystemParam"));
    EXPECT_EQ(modelNames(doc), std::vector<std::string>{"B1"});
}

TEST_F(ConfigTest, DocumentIsLoadedOnceAndCached)
{
    writeConfig("a.dll", encoded({{"ModelList", {model("A1")}}}));
    system_config::initSystemConfig();
    EXPECT_EQ(modelNames(system_config::systemConfig()), std::vector<std::string>{"A1"});
    // Written after the first document was read, this file would appear as a second name if either
    // later call read the folder again.
    writeConfig("b.dll", encoded({{"ModelList", {model("B1")}}}));
    EXPECT_EQ(modelNames(DataConverter::instance().jsonData()), std::vector<std::string>{"A1"});
    system_config::initSystemConfig();
    EXPECT_EQ(modelNames(system_config::systemConfig()), std::vector<std::string>{"A1"});
}

// The document is set right after the reading starts, without waiting for it. S1 must win whether
// the reading ends before or after the call.
TEST_F(ConfigTest, ADocumentSetWhileTheStartedReadingRunsIsNotReplacedByIt)
{
    writeConfig("a.dll", encoded({{"ModelList", {model("A1")}}}));
    system_config::initSystemConfig();
    system_config::setSystemConfig(Json{{"ModelList", {model("S1")}}});
    EXPECT_EQ(modelNames(system_config::systemConfig()), std::vector<std::string>{"S1"});
}

// No file has been written, so configAll doesn't exist yet. It is created first, which is why the
// result has an empty ModelList and not the bare object that processDllFiles gives for a missing
// folder.
TEST_F(ConfigTest, GetJsonDataCreatesTheMissingFolder)
{
    EXPECT_EQ(DataConverter::getJsonData(), Json({{"ModelList", Json::array()}}));
    EXPECT_TRUE(QDir(folder()).exists());
}

} // namespace
