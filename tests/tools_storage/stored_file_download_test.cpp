// Downloading a stored file to the printers of the batch: the request of each kind, the file
// choice, the progress dialog fed by "GetProcess", the listing and restart after it, and the
// ways a download fails.
#include "storage_fixture.h"

#include "device_tools/admin_tools/stored_file_download.h"
#include "core/tool/timing.h"

#include "core/tool/command/custom_instruction.h"
#include "core/tool/error_code.h"
#include "core/tool/files/cache_utils.h"
#include "system_setting/advanced_set/download_request.h"
#include "ui_kit/info_list.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/widget_dialog.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>

namespace {

using namespace storagetest;
using stored_file_download::Request;
using stored_file_download::requestFor;

// Rows run through requestFor with three arguments, so the printer's own language is left out
// here. For files, eight fields are compared; the third and the last one in the braces are not, so
// their values in the table prove nothing.
TEST(StoredFileRequest, ByKindAndFunctionType)
{
    // The expected value is a positional aggregate: posImage first, then the file part in the
    // order of its fields. Inserting or moving a field in Request shifts the numbers of these
    // rows.
    struct Case {
        const char *name;
        QString kind;
        Json fileParam;
        QString language;
        Request expected;
    };
    // FunctionType 3 on a vector font picks "diy", which takes its values from the settings. The
    // download method shifts by one: 2 here is expected as 3 in the request, and rows without the
    // setting expect 1.
    const Json diyFont{{"FunctionType", 3}, {"pre_method", 4}, {"download_method", 2}, {"bin_param", "b"},
                       {"after_cmd", "a"}, {"PackageLength", 512}};
    // The same FunctionType means different methods per kind: 0 is "cpcl" for an image but "bin"
    // for a template. An unlisted number such as 42 falls back to "file". prefixEnable can come
    // from the settings (image 10 with CPCL) or from the type itself (image 3 expects 1 without
    // any setting).
    const QList<Case> cases{
        {"image without FunctionType", "图片", Json{{"ImageDownloadParam", Json::object()}}, "AUTO",
         {false, {"image", "zpl", "", 0, 0, 0, 1, "", "", {}}}},
        {"image 3", "图片", Json{{"ImageDownloadParam", {{"FunctionType", 3}, {"PackageLength", 1024}}}}, "AUTO",
         {false, {"image", "bin", "", 1024, 1, 0, 1, "", "", {}}}},
        {"image 0", "图片", Json{{"ImageDownloadParam", {{"FunctionType", 0}}}}, "AUTO",
         {false, {"image", "cpcl", "", 0, 0, 0, 1, "", "", {}}}},
        {"image 9", "图片", Json{{"ImageDownloadParam", {{"FunctionType", 9}}}}, "CPCL",
         {true, {"image", "posPrinter", "", 0, 0, 0, 1, "", "", {}}}},
        {"image 10 ESC", "图片", Json{{"ImageDownloadParam", {{"FunctionType", 10}, {"prefixEnable", 1}}}}, "ESC",
         {true, {"image", "posPrinter", "", 0, 0, 0, 1, "", "", {}}}},
        {"image 10 CPCL", "图片", Json{{"ImageDownloadParam", {{"FunctionType", 10}, {"prefixEnable", 1}}}}, "CPCL",
         {false, {"image", "cpcl", "", 0, 1, 0, 1, "", "", {}}}},
        {"image 42", "图片", Json{{"ImageDownloadParam", {{"FunctionType", 42}}}}, "AUTO",
         {false, {"image", "file", "", 0, 0, 0, 1, "", "", {}}}},
        {"template 0", "模板", Json{{"TemplateDownloadParam", {{"FunctionType", 0}}}}, "AUTO",
         {false, {"template", "bin", "", 0, 0, 0, 1, "", "", {}}}},
        {"template default", "模板", Json::object(), "AUTO", {false, {"template", "file", "", 0, 0, 0, 1, "", "", {}}}},
        {"template 1", "模板", Json{{"TemplateDownloadParam", {{"FunctionType", 1}}}}, "AUTO",
         {false, {"template", "file", "", 0, 1, 0, 1, "", "", {}}}},
        {"auto template 1", "自动模板", Json{{"AutoTemplateDownloadParam", {{"FunctionType", 1}}}}, "AUTO",
         {false, {"auto template", "file", "", 0, 1, 0, 1, "", "", {}}}},
        {"auto template 5", "自动模板", Json{{"AutoTemplateDownloadParam", {{"FunctionType", 5}}}}, "AUTO",
         {false, {"auto template", "diy", "", 0, 0, 0, 1, "", "", {}}}},
        {"font 2", "字体下载", Json{{"VectorParam", {{"FunctionType", 2}}}}, "AUTO",
         {false, {"vector font", "bin", "", 0, 0, 0, 1, "", "", {}}}},
        {"font diy", "字体下载", Json{{"VectorParam", diyFont}}, "AUTO",
         {false, {"vector font", "diy", "", 512, 0, 4, 3, "b", "a", {}}}},
    };
    for (const Case &c : cases) {
        const Request r = requestFor(c.kind, c.fileParam, c.language);
        const Request &e = c.expected;
        EXPECT_EQ(r.posImage, e.posImage) << c.name;
        // A receipt image request is recognised by posImage alone, so the file values in those
        // rows are fillers and must not be compared.
        if (e.posImage)
            continue;
        EXPECT_EQ(r.file.type, e.file.type) << c.name;
        EXPECT_EQ(r.file.method, e.file.method) << c.name;
        EXPECT_EQ(r.file.packageSize, e.file.packageSize) << c.name;
        EXPECT_EQ(r.file.prefixEnable, e.file.prefixEnable) << c.name;
        EXPECT_EQ(r.file.preMethod, e.file.preMethod) << c.name;
        EXPECT_EQ(r.file.downloadMethod, e.file.downloadMethod) << c.name;
        EXPECT_EQ(r.file.binParam, e.file.binParam) << c.name;
        EXPECT_EQ(r.file.afterCmd, e.file.afterCmd) << c.name;
    }
}

// The fourth argument is the language the printer really speaks, and it outranks the chosen set.
// Type 9 offers nothing but the receipt download and therefore throws; type 10 can fall back to a
// file download in the printer's language.
TEST(StoredFileRequest, ALabelPrinterNeverGetsTheEscPosImageDownload)
{
    const Json nine{{"ImageDownloadParam", {{"FunctionType", 9}}}};
    const Json ten{{"ImageDownloadParam", {{"FunctionType", 10}, {"prefixEnable", 1}}}};
    for (const char *language : {"ZPL", "TSPL", "EPL", "DPL", "CPCL"}) {
        // Apart from CPCL the chosen set stays "AUTO", so the method can come only from the fourth
        // argument: "TSPL" with "AUTO" must give "tspl".
        const QString instructionSet = QString::fromLatin1(language) == "CPCL" ? "CPCL" : "AUTO";
        EXPECT_THROW(requestFor("图片", nine, instructionSet, language), std::invalid_argument) << language;
        const Request r = requestFor("图片", ten, instructionSet, language);
        EXPECT_FALSE(r.posImage) << language;
        EXPECT_EQ(r.file.method, QString::fromLatin1(language).toLower()) << language << ": its own language";
        EXPECT_EQ(r.file.prefixEnable, 1) << language;
    }
    // A receipt printer, or one whose language is not known, keeps the ESC/POS download.
    EXPECT_TRUE(requestFor("图片", nine, "ESC", "ESC").posImage);
    EXPECT_TRUE(requestFor("图片", ten, "ESC", "ESC").posImage);
    // An empty language does not count as a label printer, so type 10 under "AUTO" keeps the
    // receipt download.
    EXPECT_TRUE(requestFor("图片", ten, "AUTO", "").posImage);
}

// Settings that are missing or of the wrong type must stop the request while it is built, before
// anything reaches a printer.
TEST(StoredFileRequest, ACustomDownloadNeedsItsValues)
{
    // after_cmd and PackageLength are left out; compare the complete set in the table test above.
    // A gap is an error and is not filled with a default.
    const Json incomplete{{"VectorParam", {{"FunctionType", 3}, {"pre_method", 4}, {"download_method", 2}, {"bin_param", "b"}}}};
    EXPECT_THROW(requestFor("字体下载", incomplete, "AUTO"), download_request::ConfigError);
    // PackageLength has to be a number. The text "1k" is refused rather than converted or read as
    // 0.
    const Json wrongType{{"TemplateDownloadParam", {{"FunctionType", 2}, {"PackageLength", "1k"}}}};
    EXPECT_THROW(requestFor("模板", wrongType, "AUTO"), download_request::ConfigError);
    EXPECT_THROW(requestFor("other", Json::object(), "AUTO"), std::invalid_argument);
}

// Adds a real file on disk and the steps shared by the download tests. A test calls useFiles,
// connectAll and open in that order, then choose, then starts the download.
class StoredFileDownloadTest : public StorageTest {
protected:
    // The base set-up comes first because it starts the simulated service and the program folder.
    // The cache is prepared after it, since a download hands the printer a copy from the cache
    // folder.
    void SetUp() override
    {
        StorageTest::SetUp();
        CacheUtils::init();
        file = QDir(scratch.path()).filePath("LOGO.BMP");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The content does not matter, just that there is some. QFile flushes and closes at the
        // end of this function, so the file is complete when the test body starts.
        f.write(QByteArray(300, 'x'));
    }
    // Usable only after open(), which creates the panel; before that the pointer is null.
    StoredFileDownload &download() { return *panel->download(); }
    void choose(const QString &kind)
    {
        // Kind and path are written straight into the manager and the page state, without the file
        // dialog. Both objects exist only once open() has run.
        manager().setChosenKind(kind);
        tools->mutableState().downloadFilePath = file;
    }
    // Runs a download and waits for its follow-up (listing, restart) to end.
    bool downloadAndFollowUp()
    {
        bool done = false;
        QObject::connect(&download(), &StoredFileDownload::followUpDone, &download(), [&done] { done = true; });
        // This await ends while the dialog may still be open and the polls running, which
        // startFontDownloadAt37 relies on. The end of the follow-up therefore needs a wait of its
        // own; a false result means it did not come in time.
        testsupport::await(download()._downFileManage());
        return testsupport::waitUntil([&] { return done; });
    }
    // A font download to one ZPL printer whose progress stands at 37 %, its dialog open.
    void startFontDownloadAt37()
    {
        useFiles(Json{{"VectorParam", enabled()}});
        connectAll({printer(zpl)});
        open();
        choose("字体下载");
        // The pair is a code and the percentage as text. With 702 and "37" the row keeps running,
        // while {0, "100"} finishes it. It is set before the download so that the first poll
        // already finds it.
        sim.setProgress("p", {{702, "37"}});
        testsupport::await(download()._downFileManage());
        // A fatal assertion leaves just this helper, not the test that called it. Callers
        // therefore check HasFatalFailure() before they touch the dialog.
        ASSERT_NE(download().dialog(), nullptr);
    }
    Json downloadParams(const std::string &simId) const
    {
        // Gives the parameters of the printer's latest download, or a null Json when it got none.
        const auto downloads = sim.downloads(simId);
        return downloads.empty() ? Json() : Json::parse(downloads.back().params);
    }

    // The folder and the file in it are removed with the fixture object, so the path stays valid
    // through TearDown.
    QTemporaryDir scratch;
    QString file;
};

// Only the file's own name is checked for characters, not its folder: "C:\图片\logo.bmp" is accepted
// and "/tmp/标志.bmp" is refused. The backslash thus has to count as a separator on whatever system
// the test runs.
TEST_F(StoredFileDownloadTest, ChoosingTheFile)
{
    useFiles(Json{{"ImageDownloadParam", enabled()}});
    connectAll({printer(zpl)});
    open();
    dialogs->answerOpen({QStringLiteral("C:\\图片\\logo.bmp")});
    testsupport::await(download()._chooseFileType());
    EXPECT_EQ(tools->state().downloadFilePath, "C:\\图片\\logo.bmp");

    dialogs->answerOpen({QStringLiteral("/tmp/标志.bmp")});
    testsupport::await(download()._chooseFileType());
    EXPECT_EQ(ToastService::toasts(), QStringList{tr("chooseFileNameError")});
    // A refused choice keeps the earlier path, and the page must not be left busy by it.
    EXPECT_EQ(tools->state().downloadFilePath, "C:\\图片\\logo.bmp");
    EXPECT_FALSE(tools->state().busy);

    // While the page is busy the dialog is not even opened.
    tools->mutableState().busy = true;
    testsupport::await(download()._chooseFileType());
    // The count still stands at the two calls made above; the third attempt ended before the
    // dialog.
    EXPECT_EQ(dialogs->openCalls.size(), 2);
}

// The kind is asked for before the file: with neither set the first toast is about the kind, and
// once the kind is known the second is about the file.
TEST_F(StoredFileDownloadTest, MissingKindOrFile)
{
    useFiles(Json{{"ImageDownloadParam", enabled()}});
    connectAll({printer(zpl)});
    open();
    testsupport::await(download()._downFileManage());
    manager().setChosenKind("图片");
    testsupport::await(download()._downFileManage());
    EXPECT_EQ(ToastService::toasts(), (QStringList{tr("chooseFileType"), tr("chooseFile")}));
    // open() cleared the records of the start-up read, so zero here means that neither attempt
    // sent anything.
    EXPECT_EQ(sim.requestCount(), 0u);
}

TEST_F(StoredFileDownloadTest, EveryPrinterGetsTheFileThenItsListIsReadAndItRestarts)
{
    // FunctionType 3 selects "bin" with a prefix, which is why prefixEnable is expected as 1
    // although the settings do not name it. isRestart asks for the restart after the download.
    useFiles(Json{{"TemplateDownloadParam", enabled({{"FunctionType", 3}, {"PackageLength", 2048}, {"isRestart", true}})}});
    connectAll({printer(zpl, "a", 1), printer(zpl, "b", 2)});
    sim.setValue("a", "labels", zuno_sim::Bytes{'L', '.', 'l', 'a', 'b', 0});
    open();
    choose("模板");
    ASSERT_TRUE(downloadAndFollowUp());

    for (const std::string id : {"a", "b"}) {
        const Json params = downloadParams(id);
        EXPECT_EQ(params["type"], "template") << id;
        EXPECT_EQ(params["method"], "bin") << id;
        EXPECT_EQ(params["packagesize"], 2048) << id;
        EXPECT_EQ(params["prefixEnable"], 1) << id;
        EXPECT_EQ(params["download_method"], 1) << id;
        // The printer reads the copy in the cache folder, under the file's own name.
        EXPECT_EQ(QString::fromStdString(params["path"].get<std::string>()), QDir(CacheUtils::cachePath).filePath("LOGO.BMP"));
        // One after the reconnect's open, one before the download.
        EXPECT_EQ(requestsTo("SetDelayTime", id), requestsTo("PrinterOpen", id) + 1) << id;
        // The restart comes from isRestart; the next test leaves it out and expects 0.
        EXPECT_EQ(sim.counters(id).restarts, 1) << id;
    }
    // Success is announced once per printer, and the finished rows stay readable in the list after
    // the dialog has gone.
    EXPECT_EQ(ToastService::toasts().count(tr("downSuccess")), 2);
    EXPECT_EQ(download().progressList().size(), 2);
    for (const auto &row : download().progressList()) {
        EXPECT_EQ(row.file.progress, 100);
        EXPECT_FALSE(row.running);
    }
    EXPECT_EQ(download().runningPolls(), 0);
    EXPECT_TRUE(download().dialog() == nullptr || !download().dialog()->isVisible());
    // Two printers in the batch: the listing is not for them (the list boxes are hidden).
    EXPECT_TRUE(sim.requests("WriteAndReadData_Value_Key").empty());
}

// With a single printer the list boxes are in use, so the follow-up reads the list of the
// downloaded kind. Without isRestart the printer is not restarted.
TEST_F(StoredFileDownloadTest, TheListOfTheKindIsReadAgainAfterTheDownload)
{
    useFiles(Json{{"TemplateDownloadParam", enabled()}});
    connectAll({printer(zpl)});
    sim.setValue("p", "labels", zuno_sim::Bytes{'L', '.', 'l', 'a', 'b', 0});
    open();
    choose("模板");
    ASSERT_TRUE(downloadAndFollowUp());
    // The stored value ends in a 0 byte that closes the name and is not part of it.
    EXPECT_EQ(manager().list("labels"), QStringList{"L.lab"});
    EXPECT_EQ(sim.counters("p").restarts, 0);
}

TEST_F(StoredFileDownloadTest, TheBarsFollowTheProgressAndTheDialogClosesEvenWhileARowRuns)
{
    startFontDownloadAt37();
    if (HasFatalFailure())
        return;
    // value(0) gives null while no bar exists yet, and the && keeps percent() from being called on
    // it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return download().bars().value(0) && download().bars()[0]->percent() == 37; }));
    EXPECT_TRUE(download().progressList()[0].running);
    // The answer changes while the row is being polled: a later poll reads 100 and ends the row,
    // with no new download.
    sim.setProgress("p", {{0, "100"}});
    ASSERT_TRUE(testsupport::waitUntil([&] { return download().runningPolls() == 0; }));
    EXPECT_EQ(download().progressList()[0].file.progress, 100);
    EXPECT_TRUE(ToastService::toasts().contains(tr("downSuccess")));

    // A printer that stays at 37 %: the operator can still close the dialog, and its polls end.
    testsupport::pumpEvents(std::chrono::milliseconds(50));
    sim.setProgress("p", {{702, "37"}});
    testsupport::await(download()._downFileManage());
    ASSERT_NE(download().dialog(), nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return download().progressList().value(0).running; }));
    // Calls the handler of the dialog's close control directly. The list and the polls must be
    // gone as soon as it returns, so the checks below do not wait.
    download().dialog()->frame()->params().onClose();
    EXPECT_TRUE(download().progressList().isEmpty());
    EXPECT_EQ(download().runningPolls(), 0);
    // The dialog may be deleted or just hidden at this point; both count as closed.
    EXPECT_TRUE(!download().dialog() || !download().dialog()->isVisible());
}

TEST_F(StoredFileDownloadTest, EachRowAsksOnceAtATimeAndEndsWithinItsTimeLimit)
{
    useFiles(Json{{"VectorParam", enabled()}});
    connectAll({printer(zpl)});
    open();
    choose("字体下载");
    sim.setProgress("p", {{702, "37"}});
    // The print service keeps the first progress question unanswered.
    zuno_sim::ScriptRule held;
    // The rule holds back the answer to GetProcess until release() is called with its number, so
    // the row has one question open for as long as the test wants.
    held.funcname = "GetProcess";
    held.hold = true;
    const int rule = sim.addRule(held);
    testsupport::await(download()._downFileManage());
    ASSERT_NE(download().dialog(), nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return sim.requests("GetProcess").size() == 1; }));
    // Events run for five scaled seconds with the answer held back. A row that polled without
    // waiting for its answer would raise the count above 1.
    testsupport::pumpEvents(timing::scaled(std::chrono::milliseconds(1000)) * 5);
    EXPECT_EQ(sim.requests("GetProcess").size(), 1u) << "no second question beside the waiting one";
    // Once released, the answers keep saying 37 %, so nothing but the time limit can end the row.
    // The wait below allows that limit plus five unscaled seconds of slack.
    sim.release(rule);
    // The row never reaches 100 %: it ends as failed after its time limit.
    ASSERT_TRUE(testsupport::waitUntil([&] { return download().runningPolls() == 0; },
                                       timing::scaled(std::chrono::milliseconds(StoredFileDownload::rowTimeLimit)) +
                                           std::chrono::seconds(5)));
    EXPECT_FALSE(download().progressList().value(0).running);
    EXPECT_TRUE(ToastService::toasts().contains(tr("downFailed")));
}

// Closing is tested right after the dialog opens, before an answer has marked the row as running.
// It is not a failure, so no toast may follow.
TEST_F(StoredFileDownloadTest, ClosingTheDialogBeforeAnyProgressEndsThePolls)
{
    startFontDownloadAt37();
    if (HasFatalFailure())
        return;
    // No row reports progress yet: the close control closes the dialog.
    ASSERT_FALSE(download().progressList().value(0).running);
    download().dialog()->frame()->params().onClose();
    EXPECT_TRUE(download().progressList().isEmpty());
    EXPECT_EQ(download().runningPolls(), 0);
    // A poll already on its way may still arrive; after it nothing more is asked.
    testsupport::pumpEvents(std::chrono::milliseconds(50));
    // The count is taken after the 50 ms that let a late poll arrive, then compared after another
    // 150 ms. Taking it right after the close would count that late poll as a fault.
    const std::size_t asked = sim.requests("GetProcess").size();
    testsupport::pumpEvents(std::chrono::milliseconds(150));
    EXPECT_EQ(sim.requests("GetProcess").size(), asked);
    // Kept in a variable so that begin() and end() belong to the same list.
    const auto requests = sim.requests("GetProcess");
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(), [](const auto &r) { return r.printerId.empty(); }), 0)
        << "no poll without a printer id";
    EXPECT_TRUE(ToastService::toasts().isEmpty());
}

// One refusal is enough: printer "a" would take its file, yet there is one failure toast for the
// batch, no progress is asked of either printer and no dialog opens.
TEST_F(StoredFileDownloadTest, APrinterThatRefusesTheFileFailsTheWholeDownload)
{
    useFiles(Json{{"ImageDownloadParam", enabled()}});
    connectAll({printer(zpl, "a", 1), printer(zpl, "b", 2)});
    open();
    choose("图片");
    zuno_sim::ScriptRule refuse;
    refuse.funcname = "FileDownLoad";
    refuse.deviceId = "b";
    refuse.code = 710;
    sim.addRule(refuse);
    testsupport::await(download()._downFileManage());
    EXPECT_EQ(ToastService::toasts(), QStringList{tr("downFailed")});
    EXPECT_TRUE(sim.requests("GetProcess").empty());
    EXPECT_EQ(download().dialog(), nullptr);
}

// The request is built before the printers are prepared. Incomplete settings therefore show up as
// a failed download with no file sent and no extra delay command.
TEST_F(StoredFileDownloadTest, ACustomDownloadWithoutItsValuesSendsNothing)
{
    useFiles(Json{{"VectorParam", enabled({{"FunctionType", 3}, {"pre_method", 1}})}});
    connectAll({printer(zpl)});
    open();
    choose("字体下载");
    testsupport::await(download()._downFileManage());
    EXPECT_EQ(ToastService::toasts(), QStringList{tr("downFailed")});
    EXPECT_TRUE(sim.requests("FileDownLoad").empty());
    // Only the reconnect's open set the delay time.
    EXPECT_EQ(sim.requests("SetDelayTime").size(), sim.requests("PrinterOpen").size());
}

TEST_F(StoredFileDownloadTest, PollFailuresEndTheirRow)
{
    struct Case {
        bool drop;
        std::optional<int> custom;
        QString toast;
    };
    // A lost answer gives the general failure text; a code from the printer, here 706, gives the
    // text belonging to that code.
    const QList<Case> cases{{true, std::nullopt, tr("downFailed")}, {false, 706, error_text::errorCode(706)}};
    useFiles(Json{{"VectorParam", enabled()}});
    connectAll({printer(zpl)});
    open();
    choose("字体下载");
    for (const Case &c : cases) {
        ToastService::clearRecord();
        // Removes the rule of the first round; otherwise its dropped answers would hide the code
        // that the second round sets.
        sim.clearRules();
        zuno_sim::ScriptRule rule;
        rule.funcname = "GetProcess";
        if (c.drop)
            rule.drop = true;
        else
            sim.setProgress("p", {{*c.custom, "0"}});
        if (c.drop)
            sim.addRule(rule);
        ASSERT_TRUE(downloadAndFollowUp());
        EXPECT_TRUE(ToastService::toasts().contains(c.toast)) << c.toast.toStdString();
        // A failed row stays in the list, just no longer running, so index 0 exists here.
        EXPECT_FALSE(download().progressList()[0].running);
        EXPECT_EQ(download().runningPolls(), 0);
    }
}

// FunctionType 10 on a printer that speaks ESC goes the receipt way, whose request has another
// shape: a fixed task id, no "custom" member, and a package size given as the text "1k" instead of
// a number.
TEST_F(StoredFileDownloadTest, EscPosImagesGoWithTheReceiptImageDownload)
{
    useFiles(Json{{"ImageDownloadParam", enabled({{"FunctionType", 10}})}});
    zuno_sim::DeviceSpec spec = printer(esc);
    spec.escposName = "POS-80";
    spec.nvGraphics = {"01"};
    connectAll({spec});
    open();
    choose("图片");
    ASSERT_TRUE(downloadAndFollowUp());
    const auto requests = sim.requests("FileDownLoad");
    ASSERT_EQ(requests.size(), 1u);
    const Json envelope = requests[0].json();
    EXPECT_EQ(envelope["taskid"], "007");
    EXPECT_FALSE(envelope.contains("custom"));
    EXPECT_EQ(envelope["params"]["type"], "image");
    EXPECT_EQ(envelope["params"]["method"], "common");
    EXPECT_EQ(envelope["params"]["packagesize"], "1k");
    // Afterwards the NV graphics key list is read again.
    EXPECT_EQ(manager().list("bitmaps"), QStringList{"01"});
}

} // namespace

namespace {

using namespace storagetest;

// These tests need no file on disk, so they use the plain storage fixture.
class StoredFileButtonsTest : public StorageTest {};

// Clicks the real buttons, where the tests above call the actions themselves. It covers the wiring
// between button and action and the lock while the page is busy.
TEST_F(StoredFileButtonsTest, TheButtonsReachTheirActionsAndAreInertWhileThePageIsBusy)
{
    useFiles(Json{{"ImageDownloadParam", enabled()}});
    connectAll({printer(zpl)});
    open();
    auto *choose = panel->findChild<InsButton *>("chooseFile");
    auto *down = panel->findChild<InsButton *>("down");
    ASSERT_TRUE(choose && down);

    tools->mutableState().busy = true;
    // The state is written directly, so changed() is emitted by hand to let the panel take up the
    // new busy value.
    emit tools->changed();
    choose->click();
    down->click();
    // Gives a wrongly started action time to show itself before its absence is checked.
    testsupport::pumpEvents(std::chrono::milliseconds(20));
    EXPECT_TRUE(dialogs->openCalls.isEmpty());
    EXPECT_TRUE(ToastService::toasts().isEmpty());

    tools->mutableState().busy = false;
    emit tools->changed();
    // The answer is laid ready before the click, because the dialog asks for it as soon as it
    // opens.
    dialogs->answerOpen({QStringLiteral("/tmp/logo.bmp")});
    choose->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel->findChild<QLineEdit *>("fileName")->text() == "/tmp/logo.bmp"; }));
    down->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !ToastService::toasts().isEmpty(); }));
    // The file is set but no kind is, so the download stops at its first check. That toast is
    // enough to prove that the button reached the action.
    EXPECT_EQ(ToastService::toasts(), QStringList{tr("chooseFileType")});
}

} // namespace
