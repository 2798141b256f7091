// The update centre: remembered paths, choosing and dropping files, starting a download to the
// batch and the firmware version query, against simulated devices over loopback.
#include "update_fixture.h"

#include "system_setting/advanced_set/advanced_set.h"
#include "system_setting/advanced_set/advanced_set_bloc.h"
#include "system_setting/advanced_set/web_file_panel.h"
#include "ui_kit/info_list.h"
#include "ui_kit/input_widget.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/panel.h"
#include "ui_kit/widget_dialog.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

namespace {

using namespace updatetest;
using Kind = update_kinds::Kind;

// Adds to the shared update fixture a model whose panels have known start methods, and a pair of
// devices that finish quickly. A test that needs other panels or methods replaces the model with
// its own setModel call.
class AdvancedSetTest : public UpdateTest {
protected:
    void SetUp() override
    {
        UpdateTest::SetUp();
        // Printer block 8 gives the firmware panel the method "diy", and the font block is filled
        // in far enough for a font start to reach the devices. Wi-Fi type 5 has no method, so a
        // Wi-Fi start stops at the method check. Changing these numbers changes what the tests
        // below expect.
        setModel(updateBlock(printerBlock(8), {{"IsEnable", true}, {"FunctionType", 5}}),
                 {{"FontParam",
                   {{"IsEnable", true}, {"FunctionType", 5}, {"PackageLength", 1024}, {"pre_method", 3},
                    {"download_method", 5}, {"bin_param", "font"}, {"after_cmd", ""}}}});
    }

    // Two selected devices whose downloads finish after one progress step.
    void twoDevices()
    {
        auto a = usbDevice("a", 1);
        auto b = usbDevice("b", 2);
        // The single answer, code 0 with the text 100, ends the polling of a row. An answer such
        // as 702 with 40, used in a dialog test further down, leaves the poll running instead.
        a.progress = b.progress = {{0, "100"}};
        connectAll({a, b});
    }
};

// The bloc takes over remembered paths in its constructor, so the loop sets the preferences first
// and builds a new bloc for each case.
TEST_F(AdvancedSetTest, RemembersPathsOnlyWhenSwitchedOnAndTheFileStillExists)
{
    const QString firmware = sourceFile("fw.bin");
    const QString font = sourceFile("font.ttf");
    AppPreferences::setPrinterFirmwarePath(firmware);
    AppPreferences::setVectorFontPath(font);
    struct Case {
        bool autoSave;
        bool deleted;
        bool restored;
    };
    // The order counts: the last case removes both files and nothing creates them again, so a case
    // that expects a restored path must stand before it.
    for (const Case c : {Case{false, false, false}, Case{true, false, true}, Case{true, true, false}}) {
        SCOPED_TRACE(::testing::Message() << c.autoSave << c.deleted);
        AppPreferences::setAutoSavePrinterFirmwarePath(c.autoSave);
        AppPreferences::setAutoSaveVectorFontPath(c.autoSave);
        if (c.deleted) {
            QFile::remove(firmware);
            QFile::remove(font);
        }
        AdvancedSetBloc bloc;
        EXPECT_EQ(bloc.state().firmwarePath, c.restored ? firmware : QString());
        EXPECT_EQ(bloc.state().fontPath, c.restored ? font : QString());
    }
}

// The number passed to importFile picks the panel: 1 is the printer firmware, 2 the Wi-Fi
// firmware, 3 the font. Remembering is on for the firmware and off for the font, so a mix-up of
// the two would show.
TEST_F(AdvancedSetTest, ChoosingAFileFillsItsFieldAndSavesTheRememberedPaths)
{
    AppPreferences::setAutoSavePrinterFirmwarePath(true);
    AppPreferences::setAutoSaveVectorFontPath(false);
    AdvancedSetBloc bloc;
    const QString firmware = sourceFile("fw.bin");
    // Two names are answered although the dialog is asked for a single file; the bloc takes the
    // first, fw.bin.
    dialogs->answerOpen({firmware, sourceFile("other.bin")});
    testsupport::await(bloc.importFile(1));
    EXPECT_EQ(bloc.state().firmwarePath, firmware);
    EXPECT_EQ(dialogs->openCalls.size(), 1);
    EXPECT_FALSE(dialogs->openCalls[0].multiple);
    EXPECT_TRUE(dialogs->openCalls[0].extensions.isEmpty());
    EXPECT_EQ(AppPreferences::getPrinterFirmwarePath(), firmware);

    // A Wi-Fi choice saves the unchanged firmware path again (it was removed meanwhile).
    AppPreferences::clearPrinterFirmwarePath();
    const QString wifi = sourceFile("wifi.bin");
    dialogs->answerOpen({wifi});
    testsupport::await(bloc.importFile(2));
    EXPECT_EQ(bloc.state().wifiFirmwarePath, wifi);
    EXPECT_EQ(AppPreferences::getPrinterFirmwarePath(), firmware);

    // The font is chosen but not remembered (switched off); a cancelled dialog changes nothing.
    const QString font = sourceFile("f.ttf");
    dialogs->answerOpen({font});
    testsupport::await(bloc.importFile(3));
    EXPECT_EQ(bloc.state().fontPath, font);
    EXPECT_FALSE(AppPreferences::getVectorFontPath().has_value());
    // No answer is queued for this call, which counts as a cancelled dialog, so the path must stay
    // as it was.
    testsupport::await(bloc.importFile(1));
    EXPECT_EQ(bloc.state().firmwarePath, firmware);

    // A failing dialog leaves the page usable.
    dialogs->failNext("no dialog service");
    testsupport::await(bloc.importFile(1));
    // busy has to be released on the failure path too. While it is set, importFile and startPanel
    // do nothing, so a flag left behind would block the page for good.
    EXPECT_FALSE(bloc.state().busy);
    EXPECT_EQ(bloc.state().firmwarePath, firmware);
}

// dropFile takes a path as it is given: the test does not create these files, and the fields fill
// all the same. A missing file is reported when a start is pressed.
TEST_F(AdvancedSetTest, DropsFillTheFieldsAndOnlyFirmwareAndFontAreRemembered)
{
    AppPreferences::setAutoSavePrinterFirmwarePath(true);
    AppPreferences::setAutoSaveVectorFontPath(true);
    AdvancedSetBloc bloc;
    bloc.dropFile(Kind::printerFirmware, "/x/fw.bin");
    bloc.dropFile(Kind::wifiFirmware, "/x/wifi.bin");
    bloc.dropFile(Kind::font, "/x/font.ttf");
    EXPECT_EQ(bloc.state().firmwarePath, "/x/fw.bin");
    EXPECT_EQ(bloc.state().wifiFirmwarePath, "/x/wifi.bin");
    EXPECT_EQ(bloc.state().fontPath, "/x/font.ttf");
    EXPECT_EQ(AppPreferences::getPrinterFirmwarePath(), "/x/fw.bin");
    EXPECT_EQ(AppPreferences::getVectorFontPath(), "/x/font.ttf");
}

TEST_F(AdvancedSetTest, StartChecksTheFileAndTheMethodBeforeSendingAnything)
{
    twoDevices();
    AdvancedSetBloc bloc;
    testsupport::await(bloc.startPanel(Kind::printerFirmware));
    EXPECT_TRUE(toasted("fileNotExist"));

    ToastService::clearRecord();
    bloc.dropFile(Kind::wifiFirmware, sourceFile("wifi.bin"));
    testsupport::await(bloc.startPanel(Kind::wifiFirmware)); // FunctionType 5: no Wi-Fi method
    EXPECT_TRUE(toasted("setFileType"));

    ToastService::clearRecord();
    // fileDownLoad has checks of its own for direct callers. An empty path gives chooseFile; an
    // empty file type ends the call without a toast, so the count after both calls is still 1.
    testsupport::await(bloc.fileDownLoad("", "firmware", "diy"));
    EXPECT_TRUE(toasted("chooseFile"));
    testsupport::await(bloc.fileDownLoad("/x/f.bin", "", "diy"));
    EXPECT_EQ(ToastService::toasts().size(), 1);
    EXPECT_TRUE(sim.requests("FileDownLoad").empty());
    EXPECT_TRUE(sim.requests("PrinterClose").empty()) << "nothing reconnects before the checks pass";
}

// A device is given the path of a copy in the cache folder, not of the chosen file. Printer
// firmware keeps its full name, here label.fw.bin with both dots, while the font further down gets
// a generated one.
TEST_F(AdvancedSetTest, FirmwareGoesToEveryDeviceAsACacheCopyUnderItsOwnName)
{
    twoDevices();
    AdvancedSetBloc bloc;
    const QString firmware = sourceFile("label.fw.bin");
    bloc.dropFile(Kind::printerFirmware, firmware);
    int dialogs = 0;
    QObject::connect(&bloc, &AdvancedSetBloc::progressDialogRequested, [&] { ++dialogs; });
    testsupport::await(bloc.startPanel(Kind::printerFirmware));

    const QString copy = QDir(CacheUtils::cachePath).filePath("label.fw.bin");
    for (const std::string id : {"a", "b"}) {
        SCOPED_TRACE(id);
        ASSERT_EQ(downloads(id).size(), 1u);
        EXPECT_EQ(QString::fromStdString(downloads(id)[0].path), copy);
        EXPECT_EQ(downloads(id)[0].type, "firmware");
        EXPECT_EQ(downloads(id)[0].method, "diy");
        // The task sets the delay time right before its request.
        std::vector<std::string> toDevice;
        // The requests of both devices lie in one list and may interleave. Once they are picked
        // out by device, the element before FileDownLoad belongs to the same device.
        for (const auto &r : sim.requests())
            if (r.deviceId == id)
                toDevice.push_back(r.funcname);
        const auto download = std::find(toDevice.begin(), toDevice.end(), "FileDownLoad");
        // Guards the step back on the next line: with the download in first place, download - 1
        // would point before the vector. That it was found at all follows from the size check
        // above.
        ASSERT_NE(download, toDevice.begin());
        EXPECT_EQ(*(download - 1), "SetDelayTime");
    }
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(bloc.state().busy);
    ASSERT_EQ(bloc.state().progressList.size(), 2);
    EXPECT_EQ(bloc.state().progressList[0].deviceName, "printer a (SN-a)") << "told apart by the serial number";
    EXPECT_EQ(bloc.state().progressList[1].deviceName, "printer b (SN-b)");
    EXPECT_EQ(ToastService::toasts().count(translate("AdvancedWaitTips")), 2);

    // Other kinds are copied under a time-stamp name with the file's extension.
    bloc.closeProgressDialog(bloc.dialogGeneration());
    bloc.dropFile(Kind::font, sourceFile("myfont.ttf"));
    testsupport::await(bloc.startPanel(Kind::font));
    ASSERT_EQ(downloads("a").size(), 2u);
    const QFileInfo fontCopy(QString::fromStdString(downloads("a")[1].path));
    // Both sides are made absolute, since cachePath may be a relative path.
    EXPECT_EQ(fontCopy.absolutePath(), QFileInfo(CacheUtils::cachePath).absoluteFilePath());
    // Accepts fourteen digits, then perhaps an underscore with more digits, then the extension of
    // the source: 12345678901234.ttf and 12345678901234_1.ttf both match, myfont.ttf does not.
    EXPECT_TRUE(QRegularExpression("^\\d{14}(_\\d+)?\\.ttf$").match(fontCopy.fileName()).hasMatch()) << fontCopy.fileName().toStdString();
}

TEST_F(AdvancedSetTest, OneRefusingDeviceFailsItsRowAndTheOthersAreFollowedToTheirEnd)
{
    auto a = usbDevice("a", 1);
    auto b = usbDevice("b", 2);
    auto c = usbDevice("c", 3);
    connectAll({a, b, c});
    // Name and device together narrow the rule, so b still answers its other requests and a and c
    // are untouched. Code 721 is shown in the row as downRefused behind the general failure text.
    zuno_sim::ScriptRule refuse;
    refuse.funcname = "FileDownLoad";
    refuse.deviceId = "b";
    refuse.code = 721;
    sim.addRule(refuse);
    AdvancedSetBloc bloc;
    int dialogs = 0;
    QObject::connect(&bloc, &AdvancedSetBloc::progressDialogRequested, [&] { ++dialogs; });
    setModel(updateBlock(printerBlock(1)));
    testsupport::await(bloc.fileDownLoad(sourceFile("f.bin"), "firmware", "bin"));
    EXPECT_TRUE(toasted("downFailed"));
    EXPECT_EQ(dialogs, 1) << "every device gets its row";
    EXPECT_FALSE(bloc.state().busy);
    ASSERT_EQ(bloc.state().progressList.size(), 3);
    const ProgressFile refused = bloc.state().progressList[1];
    EXPECT_EQ(refused.deviceName, "printer b (SN-b)");
    EXPECT_TRUE(refused.finished);
    EXPECT_EQ(refused.statusText, translate("downFailed") + ": " + translate("downRefused"));
    EXPECT_EQ(downloads("a").size(), 1u);
    EXPECT_EQ(downloads("c").size(), 1u);
    // The devices that accepted are followed to their end.
    ASSERT_TRUE(testsupport::waitUntil([&] { return bloc.runningPolls() == 0; }));
    // The rows keep the order of the devices: a and c are rows 0 and 2, and the refused b is row
    // 1.
    for (int row : {0, 2}) {
        EXPECT_TRUE(bloc.state().progressList[row].finished) << row;
        EXPECT_EQ(bloc.state().progressList[row].progress, 100) << row;
    }
    EXPECT_EQ(ToastService::toasts().count(translate("downSuccess")), 2);
}

TEST_F(AdvancedSetTest, ADeviceWithoutTheConfigurationItNeedsCountsAsNotAccepted)
{
    twoDevices();
    // FunctionType 8 stands here without the further values a download needs. The method is passed
    // in directly below, so the start button's method check plays no part, and the gap still has
    // to be found before a request goes out.
    setModel(updateBlock({{"IsEnable", true}, {"FunctionType", 8}}));
    AdvancedSetBloc bloc;
    testsupport::await(bloc.fileDownLoad(sourceFile("f.bin"), "firmware", "diy"));
    EXPECT_TRUE(toasted("downFailed"));
    EXPECT_TRUE(sim.requests("FileDownLoad").empty());
    EXPECT_FALSE(bloc.state().busy);
}

TEST_F(AdvancedSetTest, ASecondPressWhileTheFirstRunsStartsNothing)
{
    twoDevices();
    AdvancedSetBloc bloc;
    bloc.dropFile(Kind::printerFirmware, sourceFile("fw.bin"));
    bool firstDone = false;
    // The bloc and the flag go in as parameters, not captures. The closure is a temporary that
    // ends with this statement while the coroutine goes on; parameters are kept in the coroutine's
    // own frame.
    auto first = [](AdvancedSetBloc *b, bool *done) -> QCoro::Task<void> {
        co_await b->startPanel(Kind::printerFirmware);
        *done = true;
    }(&bloc, &firstDone);
    EXPECT_TRUE(bloc.state().busy);
    testsupport::await(bloc.startPanel(Kind::printerFirmware));
    testsupport::await(bloc.importFile(1)); // the chooser is also held off
    EXPECT_TRUE(dialogs->openCalls.isEmpty());
    ASSERT_TRUE(testsupport::waitUntil([&] { return firstDone; }));
    EXPECT_EQ(downloads("a").size(), 1u);
    EXPECT_EQ(downloads("b").size(), 1u);
}

TEST_F(AdvancedSetTest, NoDeviceLeftAfterTheReconnectEndsQuietly)
{
    auto a = usbDevice("a", 1);
    connectAll({a});
    // The device vanishes after it was connected, so it is the reconnect inside fileDownLoad that
    // finds it gone. The empty batch then ends the call before a request is sent.
    sim.setPresent("a", false);
    AdvancedSetBloc bloc;
    testsupport::await(bloc.fileDownLoad(sourceFile("f.bin"), "firmware", "bin"));
    EXPECT_TRUE(HttpApi::batchIdsList.isEmpty());
    EXPECT_FALSE(bloc.state().busy);
    EXPECT_FALSE(toasted("downFailed"));
    EXPECT_TRUE(sim.requests("FileDownLoad").empty());
}

TEST_F(AdvancedSetTest, FirmwareVersionOfTheFirstDevice)
{
    auto a = usbDevice("a", 1);
    a.version = "V1.0";
    auto b = usbDevice("b", 2);
    b.version = "V9.9";
    connectAll({a, b});
    AdvancedSetBloc bloc;
    testsupport::await(bloc.queryFirmwareVersion());
    // The answer is hex text. The leading 5f, an underscore, and the closing 00 are dropped, and
    // 56 31 2e 30 read as ASCII leave V1.0.
    EXPECT_EQ(bloc.state().firmwareVersion, "V1.0") << "the device answers 5f 56 31 2e 30 00";
    EXPECT_FALSE(ToastService::loadingShown());
    EXPECT_EQ(requestsTo("WriteAndReadData_Value_Key", "b"), 0);
    const auto sent = sim.requests("WriteAndReadData_Value_Key");
    ASSERT_EQ(sent.size(), 1u);
    const auto params = sent[0].json()["params"];
    EXPECT_EQ(params["data"], "1d 49 41");
    EXPECT_EQ(params["type"], "key");
    EXPECT_EQ(params["clearbuffer"], 1);

    // Other answers, scripted.
    struct Case {
        const char *name;
        std::optional<std::string> data; // none: the device answers with an error code
        const char *version;
        bool readFail;
    };
    // The cases share one bloc and build on each other. After the refusal the version is still
    // 3.0, left by the case before it. Zeros alone are a successful reading of an empty text, so
    // they clear the version and raise no readFail.
    const std::vector<Case> cases = {
        {"padded with zeros", "5f 32 2e 31 00 00 00", "2.1", false},
        {"without underscore", "33 2e 30", "3.0", false},
        {"refused", std::nullopt, "3.0", true},
        {"only zeros", "00 00 00", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ToastService::clearRecord();
        sim.clearRules();
        zuno_sim::ScriptRule answer;
        answer.funcname = "WriteAndReadData_Value_Key";
        if (c.data)
            answer.merge = Json{{"code", 0}, {"data", *c.data}};
        else
            answer.code = 710;
        sim.addRule(answer);
        testsupport::await(bloc.queryFirmwareVersion());
        EXPECT_EQ(bloc.state().firmwareVersion, c.version);
        EXPECT_EQ(toasted("readFail"), c.readFail);
        EXPECT_FALSE(ToastService::loadingShown());
    }
}

TEST_F(AdvancedSetTest, VersionQueryWithoutADeviceOnlyClosesTheOverlay)
{
    AdvancedSetBloc bloc;
    testsupport::await(bloc.queryFirmwareVersion());
    EXPECT_FALSE(ToastService::loadingShown());
    // The count shows that the overlay did open. Without it, the check that none is shown would
    // also hold if the query had not opened one.
    EXPECT_EQ(ToastService::loadingOpenCount(), 1);
    EXPECT_TRUE(ToastService::toasts().isEmpty());
}

TEST_F(AdvancedSetTest, PageShowsTheOfferedPanelsAndTheirPaths)
{
    setModel(updateBlock(printerBlock(11), {{"IsEnable", false}}),
             {{"FontParam", {{"IsEnable", true}, {"FunctionType", 0}}}});
    AdvancedSet page(window());
    page.show();
    ASSERT_NE(page.panelWidget(Kind::printerFirmware), nullptr);
    ASSERT_NE(page.panelWidget(Kind::font), nullptr);
    // A panel switched off in the model is not built, so its widget is null. A panel without a
    // method is there but lacks its start button.
    EXPECT_EQ(page.panelWidget(Kind::wifiFirmware), nullptr);
    EXPECT_EQ(page.startButton(Kind::printerFirmware), nullptr) << "FunctionType 11 has no method";
    EXPECT_EQ(page.startButton(Kind::font), nullptr) << "FunctionType 0 hides the button";
    ASSERT_NE(page.queryButton(), nullptr);

    auto *drop = qobject_cast<InputDragWidget *>(page.pathWidget(Kind::printerFirmware));
    ASSERT_NE(drop, nullptr);
    // Hands the handler a file URL directly, in place of a real drag. The page turns it into a
    // plain local path. sourceFile gives the same path again for the same name, which the
    // comparisons below rely on.
    drop->_handleDragDone({QUrl::fromLocalFile(sourceFile("dropped.bin"))});
    EXPECT_EQ(page.bloc()->state().firmwarePath, sourceFile("dropped.bin"));
    EXPECT_EQ(drop->field()->text(), sourceFile("dropped.bin"));
    EXPECT_EQ(drop->toolTip(), sourceFile("dropped.bin"));

    // The chooser button opens the dialog for its panel.
    dialogs->answerOpen({sourceFile("chosen.ttf")});
    QTest::mouseClick(page.chooseButton(Kind::font), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !page.bloc()->state().fontPath.isEmpty(); }));
    EXPECT_EQ(page.bloc()->state().fontPath, sourceFile("chosen.ttf"));
}

TEST_F(AdvancedSetTest, PageOpensTheProgressDialogAndClosingItEmptiesTheRows)
{
    auto a = usbDevice("a", 1);
    // Keeps the download open: the row stays at 40 and the poll goes on for as long as the test
    // needs it.
    a.progress = {{702, "40"}};
    connectAll({a});
    AdvancedSet page(window());
    page.bloc()->dropFile(Kind::printerFirmware, sourceFile("fw.bin"));
    QTest::mouseClick(page.startButton(Kind::printerFirmware), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return page.progressDialog() && page.progressDialog()->isVisible(); }));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const auto rows = page.progressDialog()->findChildren<InsProgress *>();
        return rows.size() == 1 && rows[0]->percent() == 40;
    }));
    QTest::mouseClick(page.progressDialog()->frame()->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return page.bloc()->state().progressList.isEmpty(); }));
    // Closing the dialog empties the rows but does not stop the poll, so a progress answer can
    // still arrive when its row is gone.
    EXPECT_EQ(page.bloc()->runningPolls(), 1) << "the poll runs on without its dialog";
}

TEST_F(AdvancedSetTest, ALanguageChangeDrawsThePanelsInTheNewLanguageAndKeepsThePaths)
{
    Json update = updateBlock(printerBlock(8), {{"IsEnable", true}, {"FunctionType", 5}});
    update["ScreenReSourceUpdateParam"] = {{"IsEnable", true}};
    setModel(update, {{"FontParam", {{"IsEnable", true}, {"FunctionType", 5}}},
                      {"WebFileDownloadParam", {{"IsEnable", true}, {"FunctionType", 1}}}});
    AdvancedSet page(window());
    page.bloc()->dropFile(Kind::printerFirmware, "/x/fw.bin");
    page.bloc()->dropFile(Kind::font, "/x/font.ttf");

    // The caption of a path field, drop field or read-only field.
    const auto caption = [&page](Kind kind) -> QString {
        QWidget *path = page.pathWidget(kind);
        // Gives a text that is no caption, so a missing field fails the comparison with a readable
        // reason instead of a crash on the null pointer.
        if (!path)
            return QStringLiteral("no field");
        if (auto *input = qobject_cast<InputWidget *>(path))
            return input->captionLabel()->text();
        const auto labels = path->findChildren<QLabel *>();
        return labels.isEmpty() ? QString() : labels.first()->text();
    };
    const QList<std::pair<Kind, const char *>> panels{{Kind::printerFirmware, "printerFireUpdate"},
                                                      {Kind::wifiFirmware, "wifiFireUpdate"},
                                                      {Kind::font, "fontUpdate"},
                                                      {Kind::screenResource, "screenReSourceUpdate"},
                                                      {Kind::webFile, "webFileDownload"}};
    const QString englishFileName = translate(QStringLiteral("fileName"));
    ASSERT_TRUE(Localization::instance().setLocale(QStringLiteral("zh-CN")));
    // Lets the event loop turn so that redrawing can finish. Widgets are fetched from the page
    // after this point, as those from before may have been replaced.
    testsupport::pumpEvents(std::chrono::milliseconds(20));
    const QString fileName = translate(QStringLiteral("fileName"));
    // Without two different texts, the caption check would also pass for panels that were not
    // redrawn.
    ASSERT_NE(fileName, englishFileName);
    for (const auto &[kind, titleKey] : panels) {
        SCOPED_TRACE(titleKey);
        auto *panel = qobject_cast<Panel *>(page.panelWidget(kind));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->title(), translate(QString::fromLatin1(titleKey)));
        EXPECT_EQ(caption(kind), fileName + " :");
    }
    // The chosen paths are shown as before; the buttons still act on the page.
    auto *firmware = qobject_cast<InputDragWidget *>(page.pathWidget(Kind::printerFirmware));
    ASSERT_NE(firmware, nullptr);
    EXPECT_EQ(firmware->field()->text(), "/x/fw.bin");
    EXPECT_EQ(qobject_cast<InputDragWidget *>(page.pathWidget(Kind::font))->field()->text(), "/x/font.ttf");
    dialogs->answerOpen({QStringLiteral("/x/wifi.bin")});
    page.chooseButton(Kind::wifiFirmware)->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return page.bloc()->state().wifiFirmwarePath == "/x/wifi.bin"; }));
    // The path can be in the state before importFile has ended; waiting for busy lets it finish
    // before the page is destroyed.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !page.bloc()->state().busy; }));
    EXPECT_EQ(qobject_cast<InputDragWidget *>(page.pathWidget(Kind::wifiFirmware))->field()->text(), "/x/wifi.bin");
}

} // namespace
