// The basic settings file: saving a page's values for the batch's models and bringing them
// back, refused for other models and for malformed files without touching the page.
#include "basic_set_fixture.h"

#include "system_setting/basic_set/basic_set_file.h"

#include "core/tool/files/file.h"
#include "fake_file_dialogs.h"

#include <QDir>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

using basictest::Json;
using testsupport::waitUntil;

// Puts scripted file dialogs in place of the real ones. A test queues an answer with answerOpen()
// or answerSave() and then calls press(); a press without a queued answer acts as a cancelled
// dialog.
class FileTest : public basictest::BasicSetTest {
protected:
    void SetUp() override
    {
        BasicSetTest::SetUp();
        dialogs = std::make_shared<testsupport::FakeFileDialogs>();
        file::setFileDialogs(dialogs);
    }
    void TearDown() override
    {
        // The dialogs are taken out before the base class tears down the area and the application
        // state they were used with.
        file::setFileDialogs(nullptr);
        BasicSetTest::TearDown();
    }
    // Presses a bar button of page 0 and waits until its dialog was answered and the task ran.
    void press(const char *button)
    {
        // "load" asks for a file to open and "storage" for one to save, so the sum of both call
        // lists grows whichever button is pressed. The dialog comes up some time after the press,
        // hence the wait; settle() then lets the task deal with the answer.
        const int before = int(dialogs->openCalls.size() + dialogs->saveCalls.size());
        ASSERT_TRUE(page(0)->pressButton(QString::fromLatin1(button)));
        ASSERT_TRUE(waitUntil([&] { return dialogs->openCalls.size() + dialogs->saveCalls.size() > before; }));
        settle();
    }
    // Assigns into the map the page already holds, so the page keeps its map object. This bypasses
    // the editors: it sets what the page would export or submit.
    void setValues(const FormData &values) { *page(0)->state()->formData = values; }
    FormData values() const { return *page(0)->state()->formData; }
    QString saved(const QString &name) const { return QString::fromUtf8(programDir.read(name)); }

    std::shared_ptr<testsupport::FakeFileDialogs> dialogs;
};

TEST_F(FileTest, ExportWritesTheModelsOfTheBatchAndThePageValuesInFileOrder)
{
    connectDevices({"a", "b", "c"});
    // The third printer gets another model, and the batch is given backwards as 3, 2, 1. The file
    // must still list QL-203, QL-203, QL-300, so neither the batch order nor duplicates affect it.
    HttpApi::printerAllList.at(2)->deviceRecord.model = QStringLiteral("QL-300");
    HttpApi::batchIdsList = {3, 2, 1};
    build();
    setValues({{QStringLiteral("p0.speed"), "5"}, {QStringLiteral("p0.density"), "2"}});

    // The extension is added only where the path lacks it.
    for (const char *name : {"settings", "again.json"}) {
        // "settings" is saved as settings.json, while "again.json" keeps its name and does not
        // become again.json.json.
        dialogs->answerSave(programDir.file(QString::fromLatin1(name)));
        press("storage");
    }
    EXPECT_EQ(dialogs->saveCalls, (QStringList{"json", "json"}));
    const QString expected =
        QStringLiteral(R"({"support":["QL-203","QL-203","QL-300"],"config":{"p0.density":"2","p0.speed":"5"}})");
    EXPECT_EQ(saved(QStringLiteral("settings.json")), expected) << "device-list order, one entry per printer";
    EXPECT_EQ(saved(QStringLiteral("again.json")), expected);

    // Cancelled: nothing written. An unwritable place is reported.
    press("storage");
    // The two files from the loop are still the only ones, so the cancelled save left nothing
    // behind.
    EXPECT_EQ(QDir(programDir.path()).entryList(QStringList{"*.json"}).size(), 2);
    ToastService::clearRecord();
    // The folders on this path do not exist, so the file cannot be created. The record was cleared
    // before, and the single toast must be the failure message.
    dialogs->answerSave(programDir.file(QStringLiteral("missing/folder/settings")));
    press("storage");
    EXPECT_EQ(ToastService::toasts(), QStringList{translate(QStringLiteral("saveFileFail"))});
}

TEST_F(FileTest, AnExportedFileNeverHoldsAPassword)
{
    Json items = Json::array({formtest::baseItem("wifi.name", "Wi-Fi name", 1, 130),
                              formtest::baseItem("wifi.password", "Wi-Fi password", 2, 131)});
    items[1]["InputType"] = 6;
    // encode() needs the parsed fields besides the values, because the values are plain key and
    // text pairs and do not tell which of them is a password.
    const FormFieldList fields = formtest::parse(items);
    const std::string text = basic_set_file::encode(
        {QStringLiteral("QL-203")}, {{QStringLiteral("wifi.name"), "office"}, {QStringLiteral("wifi.password"), "s3cret"}},
        fields);
    EXPECT_EQ(text, R"({"support":["QL-203"],"config":{"wifi.name":"office"}})");
}

TEST_F(FileTest, ImportFillsThePageAndTheNextSettingWritesWhatDiffersFromThePrinter)
{
    connectDevices({"a"});
    sim.setKey("a", 150, {4});
    sim.setKey("a", 151, {9});
    build();
    // Reading first gives the page its record of what the printer holds: speed 4, density 9. The
    // import is later measured against that record.
    ASSERT_TRUE(page(0)->pressButton(QStringLiteral("read")));
    ASSERT_TRUE(waitUntil([&] { return !ToastService::loadingShown(); }));
    ASSERT_EQ(valueOf(page(0), "p0.density"), QStringLiteral("9"));

    // A file saved for two printers of this model; it also names a key the page has no item for.
    programDir.write(QStringLiteral("in.json"),
                     R"({"support":["QL-203","QL-203"],"config":{"p0.speed":"4","p0.density":"7","other":"x"}})");
    dialogs->answerOpen({programDir.file(QStringLiteral("in.json"))});
    // Clearing the records here makes any PrinterOpen request found below one that the import
    // itself sent.
    sim.clearRecords();
    press("load");
    ASSERT_EQ(dialogs->openCalls.size(), 1);
    EXPECT_EQ(dialogs->openCalls.first().extensions, QStringList{"json"});
    EXPECT_FALSE(dialogs->openCalls.first().multiple);
    EXPECT_GE(sim.requests("PrinterOpen").size(), 1u) << "the batch is reconnected first";
    EXPECT_EQ(valueOf(page(0), "p0.density"), QStringLiteral("7"));
    // A key without an item is kept in the values and not dropped, although no row shows it.
    EXPECT_EQ(valueOf(page(0), "other"), QStringLiteral("x"));
    // The editor is checked as well as the map, since the import must refresh what the operator
    // sees.
    EXPECT_EQ(page(0)->form()->row(QStringLiteral("p0.density"))->editor()->findChild<QLineEdit *>()->text(),
              QStringLiteral("7"));

    // Only the value that differs from what the printer holds is submitted and written.
    ASSERT_TRUE(page(0)->pressButton(QStringLiteral("setting")));
    ASSERT_TRUE(waitUntil([&] { return ToastService::toasts().contains(translate(QStringLiteral("writeSuccess"))); }));
    // The file's speed 4 equals the value read, so it is left out; its density 7 differs from 9
    // and is written.
    EXPECT_EQ(sim.key("a", 151), (zuno_sim::Bytes{7}));
    EXPECT_EQ(page(0)->form()->state()->oldValues().value(QStringLiteral("p0.speed")), FormValue("4"));
}

TEST_F(FileTest, AFileWithFewerKeysIntoAnEmptyBatchChangesOnlyThoseKeys)
{
    // No printer is connected, so there is no batch model to compare with "support", and a file
    // for QL-999 is accepted.
    build();
    setValues({{QStringLiteral("p0.speed"), "5"}, {QStringLiteral("p0.density"), "2"}});
    programDir.write(QStringLiteral("in.json"), R"({"support":["QL-999"],"config":{"p0.density":8,"p0.on":true}})");
    dialogs->answerOpen({programDir.file(QStringLiteral("in.json"))});
    press("load");
    EXPECT_TRUE(ToastService::toasts().isEmpty());
    // The number 8 becomes "8" and true becomes "1". The speed is missing from the file and keeps
    // its "5": an import merges into the values and does not replace them.
    EXPECT_EQ(values(), (FormData{{QStringLiteral("p0.speed"), "5"}, {QStringLiteral("p0.density"), "8"},
                                  {QStringLiteral("p0.on"), "1"}}))
        << "numbers and truth values are taken as the texts the form holds";
}

TEST_F(FileTest, RefusedFilesLeaveThePageAsItWasWithAClearMessage)
{
    connectDevices({"a", "b"});
    // The batch now holds two models, QL-203 and QL-300, and a file must name both. One that names
    // QL-203 alone is refused with the missing model in the message.
    HttpApi::printerAllList.at(1)->deviceRecord.model = QStringLiteral("QL-300");
    build();
    const FormData before{{QStringLiteral("p0.speed"), "5"}};
    const QString formatError = translate(QStringLiteral("formatError"));
    struct Case {
        const char *name;
        QByteArray content;
        QString toast;
    };
    // The cases follow the stages of an import: text and JSON, the list of models, the config
    // object, then its values. The null case puts a good density before the bad speed; the density
    // must not arrive either, so the values have to be checked completely before one is applied.
    const Case cases[] = {
        {"not JSON", "support: QL-203", formatError},
        {"not an object", R"(["QL-203"])", formatError},
        {"not UTF-8", "{\"support\":[\"QL-203\xff\"],\"config\":{}}", formatError},
        {"support missing", R"({"config":{"p0.speed":"1"}})", formatError},
        {"support a single text", R"({"support":"QL-203","config":{"p0.speed":"1"}})", formatError},
        {"a batch model not named", R"({"support":["QL-203"],"config":{"p0.speed":"1"}})",
         translate(QStringLiteral("noSupportMachine")) + QStringLiteral("QL-300")},
        {"config not an object", R"({"support":["QL-300","QL-203"],"config":["p0.speed"]})", formatError},
        {"config missing", R"({"support":["QL-300","QL-203"]})", formatError},
        {"a value that is a list", R"({"support":["QL-300","QL-203"],"config":{"p0.speed":[1]}})",
         translate(QStringLiteral("importValueRefused"), {{QStringLiteral("key"), QStringLiteral("p0.speed")}})},
        {"a value that is null", R"({"support":["QL-300","QL-203"],"config":{"p0.density":"3","p0.speed":null}})",
         translate(QStringLiteral("importValueRefused"), {{QStringLiteral("key"), QStringLiteral("p0.speed")}})},
    };
    for (const Case &c : cases) {
        // Each case starts from the same values, so a change made by one file cannot hide in the
        // next.
        setValues(before);
        ToastService::clearRecord();
        programDir.write(QStringLiteral("in.json"), c.content);
        dialogs->answerOpen({programDir.file(QStringLiteral("in.json"))});
        press("load");
        EXPECT_EQ(ToastService::toasts(), QStringList{c.toast}) << c.name;
        EXPECT_EQ(values(), before) << c.name;
    }

    // Cancelled: nothing changes and nothing is said.
    ToastService::clearRecord();
    press("load");
    EXPECT_EQ(values(), before);
    EXPECT_TRUE(ToastService::toasts().filter(formatError).isEmpty());
}

TEST_F(FileTest, AnImportedChoiceShowsTheFieldsItBindsAndTheNextSettingWritesOnlyWhatDiffers)
{
    // Page 0: a mode select whose choice "1" shows the port field, and the speed.
    Json mode = formtest::baseItem("mode", "Mode", 1, 150);
    mode["InputType"] = 2;
    // Choice "1" names the port in its bound list, choice "0" names nothing. Together with the
    // port's BindParamGUID this makes the port's row depend on the mode.
    mode["HashList"] = Json::array({formtest::choice("off", "0", 1), formtest::choice("on", "1", 2, Json::array({"port"}))});
    mode["ParamBindList"] = Json::array({"port"});
    Json port = formtest::baseItem("port", "Port", 2, 152);
    port["BindParamGUID"] = "mode";
    system_config::setBatchPrinterConfig(formtest::modelWithPage(
        Json::array({mode, port, formtest::baseItem("speed", "Print speed", 3, 151)})));
    connectDevices({"a"});
    sim.setKey("a", 150, {0});
    sim.setKey("a", 151, {4});
    sim.setKey("a", 152, {0});
    build();
    ASSERT_TRUE(page(0)->pressButton(QStringLiteral("read")));
    ASSERT_TRUE(waitUntil([&] { return !ToastService::loadingShown(); }));
    // The printer reports mode 0, so the port has no row yet.
    ASSERT_EQ(page(0)->form()->shownKeys(), (QStringList{"mode", "speed"}));
    // The printer's speed changes behind the page: the page's record still says 4.
    sim.setKey("a", 151, {5});

    programDir.write(QStringLiteral("in.json"), R"({"support":["QL-203"],"config":{"mode":"1","port":"9","speed":"4"}})");
    dialogs->answerOpen({programDir.file(QStringLiteral("in.json"))});
    press("load");
    ASSERT_NE(page(0)->form(), nullptr);
    // The imported mode "1" must rebuild the rows, and the port appears in its sorted place
    // between mode and speed, already holding the imported 9.
    EXPECT_EQ(page(0)->form()->shownKeys(), (QStringList{"mode", "port", "speed"}));
    EXPECT_EQ(page(0)->form()->row(QStringLiteral("port"))->editor()->findChild<QLineEdit *>()->text(), "9");

    ToastService::clearRecord();
    ASSERT_TRUE(page(0)->pressButton(QStringLiteral("setting")));
    ASSERT_TRUE(waitUntil([&] { return ToastService::toasts().contains(translate(QStringLiteral("writeSuccess"))); }));
    EXPECT_EQ(sim.key("a", 150), (zuno_sim::Bytes{1}));
    EXPECT_EQ(sim.key("a", 152), (zuno_sim::Bytes{9}));
    // The file says 4, the page's record says 4 and the printer holds 5. A write of the speed
    // would have turned the 5 into 4.
    EXPECT_EQ(sim.key("a", 151), (zuno_sim::Bytes{5})) << "the speed equals the last read value: not written";
}

} // namespace
