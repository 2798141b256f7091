// The web-file panel: its list of files, the single-file download and the batch that sends
// several files one after another to the devices one after another, with retries and a
// bounded progress poll; against simulated devices over loopback.
#include "update_fixture.h"

#include "system_setting/advanced_set/advanced_set.h"
#include "system_setting/advanced_set/advanced_set_bloc.h"
#include "system_setting/advanced_set/web_batch_dialog.h"
#include "system_setting/advanced_set/web_file_panel.h"
#include "ui_kit/input_widget.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/widget_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QTest>

namespace {

using namespace updatetest;
using Kind = update_kinds::Kind;

// "FunctionType" 1 gives the web panel the method "diy". The requests are expected to carry
// "download_method" 7 although 6 stands here, while "pre_method", "bin_param" and "after_cmd"
// arrive unchanged.
const Json kWebParam = {{"IsEnable", true}, {"FunctionType", 1},   {"PackageLength", 128},
                        {"pre_method", 4},  {"download_method", 6}, {"bin_param", "web"}, {"after_cmd", "x"}};

// The configuration holds just the web-file block, and each source file is written with its own
// name as content. A case can thus tell from the bytes a device received which files reached it
// and in what order.
class WebBatchTest : public UpdateTest {
protected:
    void SetUp() override
    {
        UpdateTest::SetUp();
        setModel(Json(), {{"WebFileDownloadParam", kWebParam}});
    }

    // Devices a, b, c (ids 1..3), every download done at the first poll.
    void threeDevices()
    {
        // For i = 1 this is simulated device "b" with id 2, row 2, list entry 1 and model
        // "QL-201". The same model is written to all three places, since rows are keyed by id
        // while the list counts from 0.
        std::vector<zuno_sim::DeviceSpec> specs;
        for (int i = 0; i < 3; ++i) {
            auto spec = usbDevice(std::string(1, char('a' + i)), i + 1);
            spec.model = "QL-20" + std::to_string(i);
            rows[i + 1].model = QString::fromStdString(spec.model);
            HttpApi::printerAllList[i]->deviceRecord.model = QString::fromStdString(spec.model);
            spec.progress = {{702, "50"}, {0, "100"}};
            specs.push_back(spec);
        }
        connectAll(specs);
    }

    // Refuses the FileDownLoad requests of one device after `skip` untouched ones.
    void refuseDownloads(const std::string &simId, int skip, int times)
    {
        // With skip 1 and times 6, the first request passes, requests 2 to 7 are answered with
        // code 721, and the eighth passes again.
        zuno_sim::ScriptRule rule;
        rule.funcname = "FileDownLoad";
        rule.deviceId = simId;
        rule.skip = skip;
        rule.times = times;
        rule.code = 721;
        sim.addRule(rule);
    }

    // The files each device received, by name of the source file (the copies are time-stamped,
    // so the content tells them apart).
    std::vector<std::string> received(const std::string &simId)
    {
        // A file that can no longer be opened is given as "?", so a copy removed too early fails
        // the comparison and does not vanish from it.
        std::vector<std::string> names;
        for (const auto &d : downloads(simId)) {
            QFile f(QString::fromStdString(d.path));
            names.push_back(f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "?");
        }
        return names;
    }

    // Returns the paths in the order of the names, which is the order the batch is expected to
    // keep.
    QStringList webFiles(const QStringList &names)
    {
        QStringList paths;
        for (const QString &name : names)
            paths << sourceFile(name, name.toUtf8());
        return paths;
    }
};

// Follows one bloc through adding, dropping, removing and clearing. The list and the single
// dropped file are separate state: the display shows the count for several listed files, the name
// for one, and the dropped file when the list is empty.
TEST_F(WebBatchTest, ListKeepsTheOrderWithoutRepeatsAndShowsItsSize)
{
    AdvancedSetBloc bloc;
    EXPECT_EQ(bloc.buildWebPathDisplayString(), "");
    const QStringList files = webFiles({"a.html", "b.css", "c.js"});
    dialogs->answerOpen({files[0], files[1]});
    testsupport::await(bloc.addWebFiles());
    ASSERT_EQ(dialogs->openCalls.size(), 1);
    EXPECT_TRUE(dialogs->openCalls[0].multiple);
    // The second choice repeats b.css. The list must become a, b, c with b once and in its first
    // place.
    dialogs->answerOpen({files[1], files[2]});
    testsupport::await(bloc.addWebFiles());
    EXPECT_EQ(bloc.state().webPathList, files);
    EXPECT_EQ(bloc.buildWebPathDisplayString(), "3 files");
    EXPECT_EQ(bloc.webPathToolTip(), files.join('\n'));

    // Dropping also sets webFilePath, which is why a.html is still there after the list is cleared
    // further down.
    bloc.dropFile(Kind::webFile, files[0]);
    EXPECT_EQ(bloc.state().webPathList, files) << "a listed file is not added again";
    EXPECT_EQ(bloc.state().webFilePath, files[0]);

    // Indexes outside the list are ignored: with three files, neither 7 nor -1 removes anything.
    bloc.removeWebFile(7);
    bloc.removeWebFile(-1);
    EXPECT_EQ(bloc.state().webPathList.size(), 3);
    bloc.removeWebFile(1);
    EXPECT_EQ(bloc.state().webPathList, (QStringList{files[0], files[2]}));
    // Leaves c.js as the one listed file. Its name is shown although a.html is still the dropped
    // file, so the list goes before the dropped file.
    bloc.removeWebFile(0);
    EXPECT_EQ(bloc.buildWebPathDisplayString(), "c.js");

    bloc.clearWebFiles();
    EXPECT_TRUE(bloc.state().webPathList.isEmpty());
    EXPECT_EQ(bloc.state().webFilePath, files[0]) << "the dropped file stays";
    EXPECT_EQ(bloc.buildWebPathDisplayString(), "a.html");
    EXPECT_EQ(bloc.webPathToolTip(), files[0]);
    // Backslashes separate folders here whatever the platform, so a Windows path gives its file
    // name too.
    EXPECT_EQ(AdvancedSetBloc::getFileNameFromPath("C:\\web\\index.html"), "index.html");
}

// Three starts that must stop before anything is sent: no file at all, a file that does not exist,
// and a block that gives no method. The devices are connected, so nothing but these checks holds
// the download back.
TEST_F(WebBatchTest, StartChecksFilesAndMethod)
{
    threeDevices();
    AdvancedSetBloc bloc;
    testsupport::await(bloc.startWebFileDownload());
    EXPECT_EQ(ToastService::toasts(), QStringList{translate("fileNotExist")});

    ToastService::clearRecord();
    // This path is never written. Dropping accepts it, and its existence is checked at the start.
    bloc.dropFile(Kind::webFile, programDir.file("gone.html"));
    testsupport::await(bloc.startWebFileDownload());
    EXPECT_EQ(ToastService::toasts(), QStringList{translate("fileNotExist")}) << "the single file is missing";

    Json noMethod = kWebParam;
    // Type 2 gives the web panel no method, although the Wi-Fi panel has one for the same number.
    noMethod["FunctionType"] = 2;
    setModel(Json(), {{"WebFileDownloadParam", noMethod}});
    // A new bloc, because the first one keeps the configuration it has read until told to follow.
    AdvancedSetBloc other;
    other.dropFile(Kind::webFile, sourceFile("index.html"));
    ToastService::clearRecord();
    testsupport::await(other.startWebFileDownload());
    EXPECT_EQ(ToastService::toasts(), QStringList{translate("setFileType")});
    // Covers all three starts, as the simulator's record is not cleared between them.
    EXPECT_TRUE(sim.requests("FileDownLoad").empty());
}

// With an empty list and a dropped file, the start takes the path of the other kinds: the progress
// dialog is requested and the batch dialog is not.
TEST_F(WebBatchTest, ASingleFileGoesThroughTheOrdinaryDownload)
{
    threeDevices();
    AdvancedSetBloc bloc;
    bloc.dropFile(Kind::webFile, sourceFile("index.html", "page"));
    dialogs->answerOpen({sourceFile("style.css"), sourceFile("app.js")});
    testsupport::await(bloc.addWebFiles());
    bloc.clearWebFiles(); // the dropped file alone remains
    int progressDialogs = 0, batchDialogs = 0;
    // Both signals are counted, so opening the wrong dialog in addition to the right one is
    // noticed as well.
    QObject::connect(&bloc, &AdvancedSetBloc::progressDialogRequested, [&] { ++progressDialogs; });
    QObject::connect(&bloc, &AdvancedSetBloc::webDialogRequested, [&] { ++batchDialogs; });
    testsupport::await(bloc.startWebFileDownload());
    EXPECT_EQ(progressDialogs, 1);
    EXPECT_EQ(batchDialogs, 0);
    for (const std::string id : {"a", "b", "c"}) {
        ASSERT_EQ(downloads(id).size(), 1u) << id;
        EXPECT_EQ(received(id), std::vector<std::string>{"page"});
        const Json params = Json::parse(downloads(id)[0].params);
        EXPECT_EQ(params["type"], "webfile");
        EXPECT_EQ(params["method"], "diy");
        // The ordinary request differs from the batch's here: it sends "checkspace" 1 and "desc"
        // "USB", where the batch sends 0 and an empty text.
        EXPECT_EQ(params["checkspace"], 1);
        EXPECT_EQ(params["desc"], "USB");
        EXPECT_EQ(params["download_method"], 7);
    }
}

// Three files go to three devices, with one file failing on two of them. A device's failure
// neither stops the other devices nor the files after it, and a file counts as a success only if
// every device took it.
TEST_F(WebBatchTest, BatchSendsFileAfterFileWithTheBatchRequestAndRecordsFailures)
{
    threeDevices();
    // The second file fails on b and c: every one of their six requests is refused.
    refuseDownloads("b", 1, 6);
    // The rule counts requests per device: one.html is let through, two.css uses up the six
    // refusals, and three.js passes.
    refuseDownloads("c", 1, 6);
    AdvancedSetBloc bloc;
    dialogs->answerOpen(webFiles({"one.html", "two.css", "three.js"}));
    testsupport::await(bloc.addWebFiles());
    // Keeps a copy of the state at each change, because the bloc's own state shows just the last
    // one by the time the batch ends.
    QList<AdvancedSetState> states;
    QObject::connect(&bloc, &AdvancedSetBloc::stateChanged, [&] { states.append(bloc.state()); });
    // Given more time than usual, since two devices go through five retries each.
    testsupport::await(bloc.startWebFileDownload(), std::chrono::milliseconds(30000));

    EXPECT_EQ(received("a"), (std::vector<std::string>{"one.html", "two.css", "three.js"}));
    EXPECT_EQ(received("b"), (std::vector<std::string>{"one.html", "three.js"}));
    EXPECT_EQ(received("c"), (std::vector<std::string>{"one.html", "three.js"}));
    // One request for one.html, six for two.css (a first try and five retries) and one for
    // three.js make 8.
    EXPECT_EQ(requestsTo("FileDownLoad", "b"), 8);
    const Json params = Json::parse(downloads("a")[0].params);
    EXPECT_EQ(params["type"], "webfile");
    EXPECT_EQ(params["method"], "diy");
    EXPECT_EQ(params["packagesize"], 128);
    EXPECT_EQ(params["pre_method"], 4);
    EXPECT_EQ(params["download_method"], 7);
    EXPECT_EQ(params["bin_param"], "web");
    EXPECT_EQ(params["after_cmd"], "x");
    EXPECT_EQ(params["checkspace"], 0);
    EXPECT_EQ(params["desc"], "");
    EXPECT_EQ(params["reconnectype"], 2);

    // Strictly one device at a time.
    EXPECT_EQ(sim.peakInFlight("a"), 1);
    const AdvancedSetState &end = bloc.state();
    // one.html and three.js reached every device. two.css reached a alone, so it is no success,
    // and the count is 2 of 3.
    EXPECT_EQ(end.webSuccessCount, 2);
    EXPECT_EQ(end.webTotalCount, 3);
    EXPECT_EQ(end.webFailedRecords, (QList<WebFileFailedRecord>{{"two.css", "printer b (SN-b)"}, {"two.css", "printer c (SN-c)"}}));
    EXPECT_TRUE(end.webDownloadFinished);
    EXPECT_FALSE(end.isWebDownloading);
    EXPECT_FALSE(end.busy);
    EXPECT_TRUE(end.webCurrentFileName.isEmpty());
    // The two numbers count different things: 2 of 3 files succeeded, while the second 2 is the
    // number of failure records, one for each device that refused the same file.
    EXPECT_TRUE(ToastService::toasts().contains(
        QStringLiteral("2/3 %1, 2 %2").arg(translate("downSuccess"), translate("downFailed"))));
    EXPECT_EQ(countLines("Web download exhausted retries for " + HttpApi::printerIdMap.value(2)), 1);

    // The dialog state went through every file in order.
    QList<int> indexes;
    // Several changes share one index, so repeats are folded. What remains is 0 before the first
    // file, then 1 to 3 as the files are taken in turn.
    for (const AdvancedSetState &s : states)
        if (indexes.isEmpty() || indexes.last() != s.webCurrentIndex)
            indexes.append(s.webCurrentIndex);
    EXPECT_EQ(indexes, (QList<int>{0, 1, 2, 3}));
}

// The missing file is put first, so the arrival of ok.html proves that the batch went on past it.
TEST_F(WebBatchTest, MissingFilesAreRecordedAndTheBatchGoesOn)
{
    threeDevices();
    AdvancedSetBloc bloc;
    QStringList files = webFiles({"ok.html"});
    files.prepend(programDir.file("source/missing.html"));
    dialogs->answerOpen(files);
    testsupport::await(bloc.addWebFiles());
    testsupport::await(bloc.startWebFileDownload());
    // The file is recorded once with a reason in place of a device: with three devices connected
    // there is one record, not three.
    EXPECT_EQ(bloc.state().webFailedRecords, (QList<WebFileFailedRecord>{{"missing.html", "file not found"}}));
    EXPECT_EQ(bloc.state().webSuccessCount, 1);
    EXPECT_EQ(received("a"), std::vector<std::string>{"ok.html"});
}

// A wrongly typed value stops the batch from inside. The state must still be brought to its end,
// because the dialog can be closed only when webDownloadFinished is set.
TEST_F(WebBatchTest, AnErrorThatEndsTheBatchLeavesTheDialogClosable)
{
    threeDevices();
    Json mistyped = kWebParam;
    mistyped["pre_method"] = "4"; // a text where a number belongs
    setModel(Json(), {{"WebFileDownloadParam", mistyped}});
    AdvancedSetBloc bloc;
    dialogs->answerOpen(webFiles({"one.html", "two.html"}));
    testsupport::await(bloc.addWebFiles());
    // The await returns normally: the error ends the batch but is not thrown on to the caller.
    testsupport::await(bloc.startWebFileDownload());
    EXPECT_FALSE(bloc.state().isWebDownloading);
    EXPECT_FALSE(bloc.state().busy);
    EXPECT_TRUE(bloc.state().webDownloadFinished) << "the dialog can be closed";
    // The fault is met on the first file before its request goes out, so the index stays at 1 of 2
    // and the devices see no download.
    EXPECT_EQ(bloc.state().webCurrentIndex, 1) << "it stays as far as it got";
    EXPECT_TRUE(sim.requests("FileDownLoad").empty());
    // Closing resets the finished flag, so the state is ready for another batch.
    bloc.closeWebDialog();
    EXPECT_FALSE(bloc.state().webDownloadFinished);
}

TEST_F(WebBatchTest, NoDeviceLeftEndsTheBatchQuietly)
{
    auto a = usbDevice("a", 1);
    connectAll({a});
    // Taken away after connecting: the device was selected, but it is gone when the batch begins.
    // The batch then finishes with no success, no failure record and no result message.
    sim.setPresent("a", false);
    AdvancedSetBloc bloc;
    dialogs->answerOpen(webFiles({"one.html", "two.html"}));
    testsupport::await(bloc.addWebFiles());
    ToastService::clearRecord();
    testsupport::await(bloc.startWebFileDownload());
    EXPECT_TRUE(bloc.state().webDownloadFinished);
    EXPECT_EQ(bloc.state().webSuccessCount, 0);
    EXPECT_TRUE(bloc.state().webFailedRecords.isEmpty());
    EXPECT_FALSE(toasted("downSuccess"));
    EXPECT_FALSE(toasted("downFailed"));
    EXPECT_FALSE(bloc.state().busy);
}

TEST_F(WebBatchTest, ADeviceWithoutAPrinterIdGetsNothingAndIsRecordedAsFailed)
{
    threeDevices();
    // Device b stays connected and selected, and only its entry in the id map is gone.
    HttpApi::printerIdMap.remove(2);
    AdvancedSetBloc bloc;
    const QString copy = CacheUtils::newCacheFile(sourceFile("x.html", "x"));
    const auto records = testsupport::await(bloc.downloadSingleFileToAllPrinters(copy, "x.html", "diy"));
    // Here the reason follows the device name after a colon, whereas a download that ran out of
    // retries is recorded with the device name alone. The devices before and after b still get the
    // file.
    EXPECT_EQ(records, (QList<WebFileFailedRecord>{{"x.html", "printer b (SN-b): " + translate("noPrinterId")}}))
        << "a device that got nothing is no success";
    EXPECT_EQ(received("a"), std::vector<std::string>{"x"});
    EXPECT_TRUE(received("b").empty());
    EXPECT_EQ(received("c"), std::vector<std::string>{"x"});
}

// Tests the poll by itself. Each case starts a download directly and then polls it, without the
// retries that would otherwise hide a single false result.
TEST_F(WebBatchTest, ProgressPollOutcomes)
{
    struct Case {
        const char *name;
        std::vector<zuno_sim::ProgressStep> steps;
        int customlessReplies; // replies without "custom" first
        bool result;
    };
    // Codes 702, -10102 and -10103 mean the download is still running, and -1005 ends it as
    // failed. Code 0 is a success only together with the value "100"; with "80" it is a failure.
    const std::vector<Case> cases = {
        {"done after running", {{702, "10"}, {-10102, "40"}, {-10103, "60"}, {0, "100"}}, 0, true},
        {"replies without custom go on", {{0, "100"}}, 2, true},
        {"device error", {{702, "10"}, {-1005, "10"}}, 0, false},
        {"code 0 with another value", {{0, "80"}}, 0, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        // State, rows and rules are cleared for each case. A rule left over from the case without
        // "custom" would otherwise act on the next one, and n gives every case a device id of its
        // own.
        resetState();
        rows.clear();
        sim.clearRules();
        auto spec = usbDevice("p" + std::to_string(n), n);
        spec.progress = c.steps;
        connectAll({spec});
        const QString printerId = HttpApi::printerIdMap.value(n);
        const promise::Reply started = testsupport::await(
            promise::downLoadFile(printerId, "webfile", "diy", sourceFile("p.html"), 0, 0, 0, 1, "", ""));
        ASSERT_TRUE(started && (*started)["code"] == 0);
        if (c.customlessReplies > 0) {
            zuno_sim::ScriptRule rule;
            rule.funcname = "GetProcess";
            // With times at 2, the first two progress replies lack "custom" and the third brings
            // the real value. The poll must not take the first two for an error.
            rule.times = c.customlessReplies;
            rule.merge = Json{{"custom", nullptr}};
            sim.addRule(rule);
        }
        EXPECT_EQ(testsupport::await(AdvancedSetBloc::pollProgressForPrinter(printerId)), c.result);
        if (!c.result) {
            // The line must name the step that ended the poll, which is the last of the case: code
            // -1005 with value 10, or code 0 with value 80.
            EXPECT_GE(countLines(QStringLiteral("Web poll error: printerId=%1, code=%2, value=%3")
                                     .arg(printerId)
                                     .arg(c.steps.back().code)
                                     .arg(QString::fromStdString(c.steps.back().value))),
                      1);
        }
    }
}

// A poll that runs into its time limit is treated like a refusal: the file is requested again,
// five more times. With 150 ms for each poll, six attempts take about 0.9 seconds of polling, well
// inside the 20 seconds allowed.
TEST_F(WebBatchTest, AProgressThatNeverEndsGetsSixRequestsThenARecord)
{
    timing::setScale(0.0005); // the five-minute limit becomes 150 ms
    auto a = usbDevice("a", 1);
    // The one step never gets to code 0, so nothing but the time limit can end the poll.
    a.progress = {{702, "5"}};
    connectAll({a});
    AdvancedSetBloc bloc;
    const QString copy = CacheUtils::newCacheFile(sourceFile("slow.html"));
    const auto records = testsupport::await(bloc.downloadSingleFileToAllPrinters(copy, "slow.html", "diy"), std::chrono::milliseconds(20000));
    EXPECT_EQ(records, (QList<WebFileFailedRecord>{{"slow.html", "printer a (SN-a)"}}));
    EXPECT_EQ(requestsTo("FileDownLoad", "a"), 6);
    for (int attempt = 1; attempt <= 5; ++attempt)
        EXPECT_EQ(countLines(QStringLiteral("Web file download retry %1/5 for printer %2")
                                 .arg(attempt)
                                 .arg(HttpApi::printerIdMap.value(1))),
                  1);
}

TEST_F(WebBatchTest, RemovingAChipDuringTheBatchDoesNotShortenIt)
{
    threeDevices();
    AdvancedSetBloc bloc;
    dialogs->answerOpen(webFiles({"one.html", "two.html"}));
    testsupport::await(bloc.addWebFiles());
    bool done = false;
    // The lambda takes pointers as parameters and captures nothing. Parameters are copied into the
    // coroutine's frame, while captures would live in the temporary lambda, which is gone once
    // this statement ends although the batch is still running.
    auto batch = [](AdvancedSetBloc *b, bool *finished) -> QCoro::Task<void> {
        co_await b->startWebFileDownload();
        *finished = true;
    }(&bloc, &done);
    // The coroutine runs at once up to its first suspension, so the flag is set without the event
    // loop having run.
    ASSERT_TRUE(bloc.state().isWebDownloading);
    // The list shrinks to one file while the batch goes on with both: it works from the files it
    // had at the start.
    bloc.removeWebFile(1);
    EXPECT_EQ(bloc.state().webPathList.size(), 1);
    // If this second start were not held off, device a would receive files twice and the
    // comparison below would fail.
    testsupport::await(bloc.startWebFileDownload()); // held off while the batch runs
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }, std::chrono::milliseconds(20000)));
    EXPECT_EQ(received("a"), (std::vector<std::string>{"one.html", "two.html"}));
    EXPECT_EQ(bloc.state().webSuccessCount, 2);
}

TEST_F(WebBatchTest, PageChipsRemoveTheirFileAndClearEmptiesTheList)
{
    AdvancedSet page(window());
    page.show();
    WebFilePanel *panel = page.webPanel();
    ASSERT_NE(panel, nullptr);
    const QStringList files = webFiles({"a.html", "b.html", "c.html"});
    dialogs->answerOpen(files);
    // The files arrive asynchronously after the click, so the list is waited for and not read at
    // once.
    QTest::mouseClick(panel->field()->dropArea(), Qt::LeftButton); // the field opens the chooser too
    ASSERT_TRUE(testsupport::waitUntil([&] { return page.bloc()->state().webPathList.size() == 3; }));
    ASSERT_EQ(panel->chipCrosses().size(), 3);
    // Cross 1 belongs to b.html. The crosses are fetched anew after each change and never kept, as
    // removing a file changes the chips.
    QTest::mouseClick(panel->chipCrosses()[1], Qt::LeftButton);
    EXPECT_EQ(page.bloc()->state().webPathList, (QStringList{files[0], files[2]}));
    ASSERT_EQ(panel->chipCrosses().size(), 2);
    QTest::mouseClick(panel->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(page.bloc()->state().webPathList.isEmpty());
    // isVisibleTo() asks whether the box would be shown if the panel were, so the result does not
    // depend on the state of the window.
    EXPECT_FALSE(panel->chipBox()->isVisibleTo(panel));
}

// Runs the batch through real clicks on the page, from choosing the files to closing the dialog,
// and checks that the dialog shows what the bloc's state says at each stage.
TEST_F(WebBatchTest, PagePanelAndBatchDialog)
{
    threeDevices();
    // With nothing skipped, the six refusals cover the first try and the five retries of one.html
    // on b. two.html then passes everywhere, which gives one success and one failure.
    refuseDownloads("b", 0, 6);
    AdvancedSet page(window());
    page.show();
    WebFilePanel *panel = page.webPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->chipBox()->isVisibleTo(panel));
    EXPECT_FALSE(panel->clearButton()->isVisibleTo(panel));

    const QStringList files = webFiles({"one.html", "two.html"});
    dialogs->answerOpen(files);
    QTest::mouseClick(panel->chooseButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return page.bloc()->state().webPathList.size() == 2; }));
    EXPECT_EQ(panel->field()->field()->text(), "2 files");
    EXPECT_EQ(panel->field()->field()->toolTip(), files.join('\n'));
    EXPECT_TRUE(panel->clearButton()->isVisibleTo(panel));
    ASSERT_EQ(panel->chipCrosses().size(), 2);

    QTest::mouseClick(panel->downButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return page.webDialog() != nullptr; }));
    // A QPointer, because closing may delete the dialog: it then turns null, where a plain pointer
    // would dangle in the last wait.
    QPointer<WidgetDialog> dialog = page.webDialog();
    auto *view = dialog->findChild<WebBatchView *>();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(dialog->frame()->closeButton()->isVisibleTo(dialog)) << "no close button while the batch runs";
    ASSERT_TRUE(testsupport::waitUntil([&] { return page.bloc()->state().webDownloadFinished; }, std::chrono::milliseconds(20000)));
    EXPECT_TRUE(dialog->frame()->closeButton()->isVisibleTo(dialog));
    // Counts the files gone through, failed ones included, so it reads 2 / 2 while the bar shows
    // half.
    EXPECT_EQ(view->countLabel()->text(), "2 / 2");
    // The bar works in thousandths: 1 success of 2 files gives 500.
    EXPECT_EQ(view->bar()->value(), 500) << "one of two files reached every device";
    EXPECT_FALSE(view->currentLabel()->isVisibleTo(view));
    EXPECT_EQ(view->endLabel()->text(), QStringLiteral("%1: 1, %2: 1").arg(translate("downSuccess"), translate("downFailed")));
    EXPECT_TRUE(view->failureBox()->isVisibleTo(view));
    EXPECT_EQ(view->failureText()->text(), QStringLiteral("one.html — printer b (SN-b)"));

    QTest::mouseClick(dialog->frame()->closeButton(), Qt::LeftButton);
    // Either end is accepted, the dialog deleted or merely hidden.
    EXPECT_TRUE(testsupport::waitUntil([&] { return dialog.isNull() || !dialog->isVisible(); }));
    // Closing by the button must reach the bloc as closeWebDialog() does, or the finished flag of
    // this batch would stay set.
    EXPECT_FALSE(page.bloc()->state().webDownloadFinished);
}

} // namespace
