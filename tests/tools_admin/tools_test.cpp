// The admin tools page offscreen against the simulated print service: the command box sent
// once or in a loop to every printer of the batch in each format and encoding, send and
// receive, reading what a printer sent, loading command files, and the printer language read
// at start-up.
#include "device_tools/admin_tools/tools.h"
#include "core/tool/timing.h"

#include "device_tools/admin_tools/printer_storage_panel.h"

#include "core/tool/command/custom_instruction.h"
#include "core/tool/error_code.h"
#include "core/tool/files/file.h"
#include "core/tool/localization.h"
#include "ui_kit/ins_button.h"

#include "fake_file_dialogs.h"
#include "tools_print/screen_fixture.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QFile>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;

// Holds one page at a time, with faked file dialogs and the simulated print service behind it. The
// command buffer is static and outlives a page, so it is emptied both before and after each test;
// otherwise one test's command would show up in the next.
class ToolsTest : public printtest::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        dialogs = std::make_shared<testsupport::FakeFileDialogs>();
        file::setFileDialogs(dialogs);
        ToolsState::setCommandBuffer(QString());
    }
    void TearDown() override
    {
        // The page goes first, and the events it leaves behind are delivered while the fake
        // dialogs and the simulated service are still in place.
        page.reset();
        testsupport::pumpEvents(std::chrono::milliseconds(30));
        file::setFileDialogs(nullptr);
        ToolsState::setCommandBuffer(QString());
        ScreenTest::TearDown();
    }

    // Printers "a", "b", ... as rows 1, 2, ..., connected and selected.
    void printers(int count)
    {
        std::vector<zuno_sim::DeviceSpec> specs;
        for (int i = 0; i < count; ++i)
            specs.push_back(usbDevice(std::string(1, char('a' + i)), i + 1));
        connectAll(specs);
    }
    Tools &open()
    {
        // On a second call the new page is built before the assignment destroys the old one, so
        // both exist for a moment. A test that must see the old page gone first resets it itself.
        page = std::make_unique<Tools>();
        // Let the start-up read of the printer language finish.
        EXPECT_TRUE(testsupport::waitUntil([&] { return !page->state()->state().instructionSet.isEmpty(); }));
        // Requests and toasts from the start-up read are dropped, so the tests can count their own
        // from zero.
        sim.clearRecords();
        ToastService::clearRecord();
        return *page;
    }
    ToolsState &state() { return *page->state(); }
    std::string sentData(std::size_t i = 0) const
    {
        // The index counts WriteData requests since the last clearRecords(). at() throws when
        // there are too few, which fails the test instead of reading past the end.
        return sim.requests("WriteData").at(i).json()["params"]["data"].get<std::string>();
    }
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = QDir(scratch.path()).filePath(name);
        // Opened without the Text flag, so line endings reach the disk exactly as given on every
        // platform. A file of the same name is replaced, and its content is complete once f is
        // destroyed on return.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    bool idle()
    {
        // Both signs of work must be gone: the busy flag in the state and the loading display. A
        // toast can appear while either is still set, so the tests wait for the toast and then for
        // this.
        return testsupport::waitUntil([&] { return !state().state().busy && !ToastService::loadingShown(); });
    }
    static QString tr(const char *key) { return translate(QString::fromLatin1(key)); }

    std::shared_ptr<testsupport::FakeFileDialogs> dialogs;
    std::unique_ptr<Tools> page;
    QTemporaryDir scratch;
};

TEST_F(ToolsTest, AnEmptyCommandIsNotSent)
{
    printers(1);
    open();
    testsupport::await(state()._sendCommand());
    EXPECT_EQ(ToastService::toasts(), QStringList{tr("loadFileChar")});
    // Together with the toast this shows that the refusal comes from the page itself; the printer
    // was never asked.
    EXPECT_EQ(sim.requestCount(), 0u);
}

TEST_F(ToolsTest, TheCommandIsSentInTheChosenFormatAndEncoding)
{
    struct Case {
        int format;
        QString method;
        QString command;
        std::string data;
        int num;
        QString toast;
    };
    // The character 中 takes two bytes in GBK (d6 d0) and three in UTF-8 (e4 b8 ad), so with the
    // "A" the count is 3 or 4. The hexadecimal row goes out as typed, double space included, while
    // its count of 3 is the number of byte pairs and not of characters.
    const QList<Case> cases{
        {ToolsState::textFormat, "gbk", QStringLiteral("中A"), "d6 d0 41", 3, tr("textLabel") + " " + tr("formatDataSendSuccess")},
        {ToolsState::textFormat, "uft-8", QStringLiteral("中A"), "e4 b8 ad 41", 4, tr("textLabel") + " " + tr("formatDataSendSuccess")},
        {ToolsState::hexFormat, "gbk", QStringLiteral("1b 40  0a"), "1b 40  0a", 3, tr("hexadecimal") + " " + tr("formatDataSendSuccess")},
    };
    printers(2);
    open();
    for (const Case &c : cases) {
        // Without this the second case would already find the two toasts of the first one and the
        // wait below would end too early.
        sim.clearRecords();
        ToastService::clearRecord();
        state().setFormat(c.format);
        state().setLoadMethod(c.method);
        ToolsState::setCommandBuffer(c.command);
        testsupport::await(state()._sendCommand());
        // Each of the two printers gives its own toast. The wait is needed because the end of
        // _sendCommand() is not taken as the end of the writes.
        ASSERT_TRUE(testsupport::waitUntil([&] { return ToastService::toasts().size() == 2; }));
        ASSERT_TRUE(idle());
        ASSERT_EQ(sim.requests("WriteData").size(), 2u);
        EXPECT_EQ(sentData(0), c.data);
        EXPECT_EQ(sim.requests("WriteData")[0].json()["params"]["num"], c.num);
        // A total of two writes could also mean two to the same printer, so each printer is
        // counted separately.
        EXPECT_EQ(requestsTo("WriteData", "a"), 1);
        EXPECT_EQ(requestsTo("WriteData", "b"), 1);
        EXPECT_EQ(ToastService::toasts(), (QStringList{c.toast, c.toast}));
    }

    // A character GBK cannot hold is not sent; the operator is told.
    sim.clearRecords();
    ToastService::clearRecord();
    state().setFormat(ToolsState::textFormat);
    state().setLoadMethod("gbk");
    ToolsState::setCommandBuffer(QStringLiteral("😀"));
    testsupport::await(state()._sendCommand());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !ToastService::toasts().isEmpty(); }));
    ASSERT_TRUE(idle());
    EXPECT_TRUE(sim.requests("WriteData").empty());
    // The expected text is cut at its "{0}" placeholder, so the check covers the translated
    // beginning and leaves the reason that follows open.
    EXPECT_TRUE(ToastService::toasts().first().startsWith(tr("operationFail").section("{0}", 0, 0)));
}

TEST_F(ToolsTest, HexadecimalInputIsCheckedBeforeAnythingIsSent)
{
    printers(1);
    open();
    state().setFormat(ToolsState::hexFormat);
    // Each entry breaks one rule: letters that are not hexadecimal, three digits in a group, a
    // single digit at the end, two pairs without a space between them, one wrong digit in a pair,
    // and a 0x prefix.
    for (const char *command : {"hello", "1b4", "1b 4", "1b40", "1b 4g", "0x1b"}) {
        sim.clearRecords();
        ToastService::clearRecord();
        ToolsState::setCommandBuffer(QString::fromLatin1(command));
        testsupport::await(state()._sendCommand());
        EXPECT_EQ(ToastService::toasts(), QStringList{tr("hexDataInvalid")}) << command;
        EXPECT_EQ(sim.requestCount(), 0u) << command << ": nothing reaches the print service";
        EXPECT_FALSE(state().state().busy);
        EXPECT_FALSE(ToastService::loadingShown());
    }
    // Makes sure the key has a real translation; otherwise the toast checks above could be
    // comparing the bare key with itself.
    EXPECT_NE(tr("hexDataInvalid"), "hexDataInvalid");
    // The accepted form: pairs in either letter case, separated by spaces, tabs or line breaks,
    // with blanks allowed at both ends.
    EXPECT_TRUE(ToolsState::isHexCommand(" 1b 40\n0A \t0d "));
}

TEST_F(ToolsTest, APageStartingAnewKeepsTheFormatOfTheTextInTheBox)
{
    printers(1);
    open();
    page->show();
    // "hello" is valid as text but refused as hexadecimal, so a format that changed while the text
    // stayed would make the box impossible to send.
    state().setFormat(ToolsState::textFormat);
    ToolsState::setCommandBuffer(QStringLiteral("hello"));
    page->hide();
    page->show(); // the page starts anew
    EXPECT_EQ(state().state().format, ToolsState::textFormat) << "the box still holds text";
    EXPECT_TRUE(page->findChild<QRadioButton *>("textFormat")->isChecked());
    sim.clearRecords();
    testsupport::await(state()._sendCommand());
    // The write is the real proof: the five letters arrive as their character codes. Had the page
    // gone back to hexadecimal, no write would come and this wait would run out.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !sim.requests("WriteData").empty(); }));
    EXPECT_EQ(sentData(), "68 65 6c 6c 6f");
    ASSERT_TRUE(idle());
}

TEST_F(ToolsTest, ARefusedWriteShowsTheServicesMessageAndClearAfterSendEmptiesTheBox)
{
    printers(1);
    open();
    zuno_sim::ScriptRule refuse;
    refuse.funcname = "WriteData";
    refuse.code = 1004;
    // The rule carries a message of its own, and that text is expected in the toast word for word.
    refuse.msg = "printer busy";
    const int rule = sim.addRule(refuse);
    ToolsState::setCommandBuffer(QStringLiteral("1b 40"));
    state().setClearAfterSend(true);
    testsupport::await(state()._sendCommand());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !ToastService::toasts().isEmpty(); }));
    ASSERT_TRUE(idle());
    EXPECT_EQ(ToastService::toasts(), QStringList{"printer busy"});
    // The box is emptied even though the printer refused the write: clearing depends on the option
    // and not on the result. The widget is checked as well as the buffer, since the two could
    // drift apart.
    EXPECT_TRUE(ToolsState::commandBuffer().isEmpty());
    EXPECT_TRUE(page->findChild<QPlainTextEdit *>("command")->toPlainText().isEmpty());
    sim.removeRule(rule);
}

TEST_F(ToolsTest, SendAndReceiveShowsTheReplyAndAReadAppendsToIt)
{
    printers(1);
    open();
    state().setSendReceive(true);
    // getval "model": the device answers its model name.
    ToolsState::setCommandBuffer(custom_instruction::getVal(QStringLiteral("model")));
    testsupport::await(state()._sendCommand());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !ToastService::toasts().isEmpty(); }));
    ASSERT_TRUE(idle());
    const QString received = state().state().receivedText;
    ASSERT_FALSE(received.isEmpty());
    // The toast gives the label, a full-width colon and the number of bytes received, taken with
    // the same byteCount() the page offers.
    EXPECT_EQ(ToastService::toasts(),
              QStringList{tr("sendReceive") + "：" + QString::number(ToolsState::byteCount(received))});
    EXPECT_EQ(page->findChild<QPlainTextEdit *>("received")->toPlainText(), received);
    // The loop box is replaced by the inert square while send and receive is ticked.
    EXPECT_TRUE(page->findChild<QCheckBox *>("loopSend")->isHidden());

    // A refused exchange shows the code's message.
    ToastService::clearRecord();
    zuno_sim::ScriptRule refuse;
    refuse.funcname = "WriteAndReadDataExist";
    // No message is set this time, so the toast falls back to the text belonging to the code.
    refuse.code = 1004;
    sim.addRule(refuse);
    // Sends the same command again; the box still holds it because clearing after a send was not
    // switched on. An empty box would give the toast for a missing command instead.
    testsupport::await(state()._sendCommand());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !ToastService::toasts().isEmpty(); }));
    ASSERT_TRUE(idle());
    EXPECT_EQ(ToastService::toasts(), QStringList{error_text::errorCode(1004)});
    // A failed exchange leaves the earlier reply on display.
    EXPECT_EQ(state().state().receivedText, received);

    // A read appends what the printer sent.
    ToastService::clearRecord();
    zuno_sim::ScriptRule pending;
    pending.funcname = "ReadDataExist";
    pending.merge = Json{{"code", 0}, {"data", "41 42 43"}};
    sim.addRule(pending);
    testsupport::await(state()._readData());
    // The new bytes are joined directly to the old text, with no separator added. The toast counts
    // just the new piece: "41 42 43" is 3 bytes, however long the earlier reply was.
    EXPECT_EQ(state().state().receivedText, received + "41 42 43");
    EXPECT_EQ(ToastService::toasts(), QStringList{tr("sendReceive") + "：3"});
    EXPECT_FALSE(ToastService::loadingShown());
    EXPECT_FALSE(state().state().busy);

    // Clearing empties the boxes and keeps the count.
    state()._clearData();
    EXPECT_TRUE(state().state().receivedText.isEmpty());
    EXPECT_TRUE(ToolsState::commandBuffer().isEmpty());
}

TEST_F(ToolsTest, ALoopSendsEveryIntervalUntilStoppedAndCountsCycles)
{
    printers(3);
    open();
    // Several printers: no read, no send and receive, no data length.
    EXPECT_TRUE(page->findChild<InsButton *>("read")->isHidden());
    EXPECT_TRUE(page->findChild<QCheckBox *>("sendReceive")->parentWidget()->isHidden());
    ToolsState::setCommandBuffer(QStringLiteral("1b 40"));
    state().setLoopSend(true);
    state().setSendIntervalText(QStringLiteral("100"));
    testsupport::await(state()._sendCommand());
    EXPECT_FALSE(ToastService::loadingShown());
    // Six writes are two full cycles of three printers, which shows that the timer started at
    // least one cycle after the first.
    ASSERT_TRUE(testsupport::waitUntil([&] { return state().state().sentCount >= 6; }));
    EXPECT_TRUE(state().state().loopRunning);
    EXPECT_EQ(page->findChild<InsButton *>("send")->params().title, "stop");
    state()._stopCommand();
    ASSERT_TRUE(idle());
    // A cycle under way at the stop may still finish its writes. After this pause the count in the
    // state and the requests seen by the service can be compared.
    testsupport::pumpEvents(std::chrono::milliseconds(50));
    const int sent = state().state().sentCount;
    EXPECT_EQ(int(sim.requests("WriteData").size()), sent);
    // Whole cycles are counted by integer division: with three printers, 6, 7 or 8 writes all make
    // 2 cycles.
    EXPECT_EQ(state().cycleCount(), sent / 3);
    EXPECT_EQ(page->findChild<QLabel *>("cycleCount")->text(), QString::number(sent / 3));
    EXPECT_FALSE(state().state().loopRunning);
    EXPECT_EQ(page->findChild<InsButton *>("send")->params().title, "send");
    // A loop send shows no toast per write.
    EXPECT_TRUE(ToastService::toasts().isEmpty());
    testsupport::pumpEvents(std::chrono::milliseconds(50));
    // The count is read again after another pause; a timer left running would have raised it.
    EXPECT_EQ(state().state().sentCount, sent);

    state()._clearData();
    // Clearing the boxes does not reset the number of writes, so the cycle count stays as well.
    EXPECT_EQ(state().state().sentCount, sent);
}

TEST_F(ToolsTest, ALoopHasAFloorOnItsIntervalNeverOverlapsAndSendsTheCommandUntilStopped)
{
    printers(1);
    open();
    ToolsState::setCommandBuffer(QStringLiteral("1b 40"));
    state().setLoopSend(true);
    // Clearing is combined with looping on purpose: if the box were emptied after each cycle, the
    // next cycle would have nothing to send.
    state().setClearAfterSend(true);
    state().setSendIntervalText(QStringLiteral("1")); // below the floor
    // The printer does not answer the first write until released.
    zuno_sim::ScriptRule held;
    held.funcname = "WriteData";
    held.hold = true;
    const int rule = sim.addRule(held);
    testsupport::await(state()._sendCommand());
    // The requested 1 ms is raised to the minimum. Both sides go through timing::scaled(), so the
    // comparison also holds when the tests run with shortened times.
    EXPECT_EQ(state().loopInterval(), timing::scaled(std::chrono::milliseconds(ToolsState::minimumSendInterval)));
    ASSERT_TRUE(testsupport::waitUntil([&] { return sim.requests("WriteData").size() == 1; }));
    // Many intervals pass while the cycle waits: no second cycle starts beside it.
    testsupport::pumpEvents(timing::scaled(std::chrono::milliseconds(ToolsState::minimumSendInterval)) * 6);
    EXPECT_EQ(sim.requests("WriteData").size(), 1u) << "cycles do not overlap";
    sim.release(rule);
    // Needs writes after the held one, so the loop must pick up again once the slow printer has
    // answered.
    ASSERT_TRUE(testsupport::waitUntil([&] { return sim.requests("WriteData").size() >= 3; })) << "the loop goes on";
    state()._stopCommand();
    // Gives a last cycle time to end before the writes are examined and the box is expected to be
    // empty.
    testsupport::pumpEvents(std::chrono::milliseconds(100));
    for (const auto &w : sim.requests("WriteData"))
        EXPECT_EQ(w.json()["params"]["data"], "1b 40") << "no empty command during the loop";
    EXPECT_TRUE(ToolsState::commandBuffer().isEmpty()) << "cleared when the loop stopped";
    // An empty box alone would not prove the stop; the timer must be off too.
    EXPECT_FALSE(state().loopTimerActive());
}

TEST_F(ToolsTest, LoadedFilesFillTheCommandBoxByFormat)
{
    printers(1);
    open();
    const QString crlf = writeFile("job.txt", QByteArray("A\r\nB"));
    const QString gbk = writeFile("gbk.txt", QByteArray("\xd6\xd0", 2));
    const QString broken = writeFile("bad.txt", QByteArray("\xff\xfe\xfd", 3));
    struct Case {
        QString path;
        int format;
        QString method;
        QString buffer;
    };
    // The order matters because the buffer carries over from row to row. As text, CR LF becomes a
    // single line feed; as hexadecimal, the same file keeps both bytes, 0d 0a. The last file is
    // not valid UTF-8, so the 中 loaded by the row before must remain.
    const QList<Case> cases{
        {crlf, ToolsState::textFormat, "gbk", "A\nB"},
        {crlf, ToolsState::hexFormat, "gbk", "41 0d 0a 42"},
        {gbk, ToolsState::textFormat, "gbk", QStringLiteral("中")},
        {broken, ToolsState::textFormat, "uft-8", QStringLiteral("中")}, // not UTF-8: unchanged
    };
    for (const Case &c : cases) {
        state().setFormat(c.format);
        state().setLoadMethod(c.method);
        // One answer is queued for each import. After the loop none is left, and the fake then
        // acts as a dialog that was cancelled.
        dialogs->answerOpen({c.path});
        testsupport::await(state()._importFile());
        EXPECT_EQ(ToolsState::commandBuffer(), c.buffer) << c.path.toStdString();
        EXPECT_FALSE(state().state().busy);
    }
    // The file that could not be decoded does not take over the path either: path and buffer still
    // belong to the last successful load.
    EXPECT_EQ(state().state().loadedFilePath, gbk);
    EXPECT_EQ(dialogs->openCalls.first().extensions, (QStringList{"txt", "bin", "prn"}));
    EXPECT_EQ(page->findChild<QPlainTextEdit *>("command")->toPlainText(), QStringLiteral("中"));
    // Cancelled: nothing changes.
    testsupport::await(state()._importFile());
    EXPECT_EQ(ToolsState::commandBuffer(), QStringLiteral("中"));

    // The buffer outlives the page.
    page.reset();
    open();
    EXPECT_EQ(page->findChild<QPlainTextEdit *>("command")->toPlainText(), QStringLiteral("中"));
    EXPECT_TRUE(state().state().loadedFilePath.isEmpty());
}

TEST_F(ToolsTest, ThePrinterLanguageReadAtStartUp)
{
    struct Case {
        zuno_sim::Bytes value;
        QString instructionSet;
        bool reRead;
    };
    // The values 01 and 02 have names; 00 and 03 both fall back to "AUTO". None of them asks for
    // another read, because the printer did answer.
    const QList<Case> cases{{{0x01}, "CPCL", false}, {{0x02}, "ESC", false}, {{0x00}, "AUTO", false}, {{0x03}, "AUTO", false}};
    printers(1);
    useModel(Json{{"BasicSettingConfig", Json::array({commandSetEntry()})}});
    for (const Case &c : cases) {
        // The language is read when a page starts, so the value must be set before open() builds a
        // new page for the row.
        sim.setKey("a", 156, c.value);
        open();
        EXPECT_EQ(state().state().instructionSet, c.instructionSet);
        EXPECT_EQ(state().state().reReadInstructionSet, c.reRead);
    }
    // A printer that refuses the read: "AUTO", to be read again.
    zuno_sim::ScriptRule silent;
    silent.funcname = "WriteAndReadDataExist";
    silent.code = 1004;
    sim.addRule(silent);
    // open() waits for a language that is not empty, and "AUTO" satisfies that even after the
    // refusal. The flag is what tells this case from a printer that really reported an automatic
    // setting.
    open();
    EXPECT_EQ(state().state().instructionSet, "AUTO");
    EXPECT_TRUE(state().state().reReadInstructionSet);
}

TEST_F(ToolsTest, TheFilePanelFollowsTheModelsFileParam)
{
    struct Case {
        Json fileParam;
        bool shown;
    };
    // An enabled image or vector entry shows the panel. FontParam by itself does not, as the third
    // row shows, and an entry without IsEnable counts as switched off.
    const QList<Case> cases{
        {Json::parse(R"({"ImageDownloadParam":{"IsEnable":true}})"), true},
        {Json::parse(R"({"VectorParam":{"IsEnable":true},"FontParam":{"IsEnable":true}})"), true},
        {Json::parse(R"({"FontParam":{"IsEnable":true},"TemplateDownloadParam":{"IsEnable":false}})"), false},
        {Json::parse(R"({"AutoTemplateDownloadParam":{}})"), false},
    };
    for (const Case &c : cases) {
        system_config::setBatchPrinterConfig(Json{{"ModelName", "QL-203"}, {"FileParam", c.fileParam}});
        open();
        EXPECT_EQ(state().state().filePanelShown, c.shown) << c.fileParam.dump();
        // The panel is built in any case; the model decides just whether its slot is shown.
        EXPECT_NE(page->fileManagementSlot()->findChild<FileManagePanel *>(), nullptr);
        // The page itself is not on screen here, so isVisible() would be false for every row.
        // isVisibleTo() asks whether the slot would show along with the page.
        EXPECT_EQ(page->fileManagementSlot()->isVisibleTo(page.get()), c.shown) << c.fileParam.dump();
    }
}

TEST_F(ToolsTest, EachShowStartsAnewFromTheModelAndPrinterOfThatMoment)
{
    // Printer "a" speaks CPCL, printer "b" ESC/POS; only "a" is selected at first.
    zuno_sim::DeviceSpec a = usbDevice("a", 1);
    a.keys[156] = {0x01};
    zuno_sim::DeviceSpec b = usbDevice("b", 2);
    b.keys[156] = {0x02};
    sim.addDevice(a);
    sim.addDevice(b);
    connect(1);
    // Connected but left out of the batch, so the first read of the language must go to "a".
    connect(2, false);
    const auto useFiles = [](const char *model, const Json &fileParam) {
        system_config::setBatchPrinterConfig(
            Json{{"ModelName", model},
                 {"BasicSettingConfig", Json{{"IsEnable", true}, {"BasicSettingList", Json::array({commandSetEntry()})}}},
                 {"FileParam", fileParam}});
    };
    const auto kindValues = [&] {
        QStringList values;
        // The panel is looked up on each call, because a new start may replace it and a kept
        // pointer would then dangle.
        for (const PrinterStorageManager::Kind &kind : page->findChild<FileManagePanel *>()->manager()->kindList())
            values << kind.value;
        return values;
    };
    useFiles("QL-203", Json::parse(R"({"ImageDownloadParam":{"IsEnable":true,"FunctionType":10},
                                       "TemplateDownloadParam":{"IsEnable":true}})"));
    open();
    page->show();
    EXPECT_EQ(state().state().instructionSet, "CPCL");
    EXPECT_EQ(kindValues(), (QStringList{QStringLiteral("图片"), QStringLiteral("模板")}));
    dialogs->answerOpen({writeFile("job.txt", QByteArray("1b 40"))});
    testsupport::await(state()._importFile());
    ASSERT_FALSE(state().state().loadedFilePath.isEmpty());
    // Importing has changed the buffer, so its text is remembered here and compared after the page
    // has started anew.
    const QString buffer = ToolsState::commandBuffer();

    // The operator goes to the device list and connects a printer of another model instead.
    page->hide();
    // Swaps the batch from row 1 to row 2 while the page is hidden. Nothing tells the page about
    // it; the next show has to find out.
    HttpApi::batchIdsList = {2};
    useFiles("QL-300", Json::parse(R"({"VectorParam":{"IsEnable":true}})"));
    page->show();
    // The page is not rebuilt and the language of "a" may still stand there at first, so the test
    // waits for the new value and not merely for one that is not empty.
    EXPECT_TRUE(testsupport::waitUntil([&] { return state().state().instructionSet == "ESC"; }))
        << "the language of the printer now in the batch";
    EXPECT_EQ(state().state().fileParam, Json::parse(R"({"VectorParam":{"IsEnable":true}})"));
    EXPECT_EQ(kindValues(), QStringList{QStringLiteral("字体下载")});
    // The path is dropped although the text loaded from that file stays in the box.
    EXPECT_TRUE(state().state().loadedFilePath.isEmpty());
    EXPECT_TRUE(page->findChild<QLineEdit *>("loadedPath")->placeholderText().isEmpty());
    // The panel for the old model must be gone and not just covered by the new one.
    EXPECT_EQ(page->findChildren<FileManagePanel *>().size(), 1);
    EXPECT_EQ(ToolsState::commandBuffer(), buffer) << "the command buffer keeps its text";

    // A show without a hide before it (the page already on screen) keeps the state.
    dialogs->answerOpen({writeFile("job.txt", QByteArray("1b 40"))});
    testsupport::await(state()._importFile());
    // What starts the page anew is a show that follows a hide. Without the hide, the path just
    // loaded has to survive.
    page->show();
    EXPECT_FALSE(state().state().loadedFilePath.isEmpty());
}

} // namespace
