// The self test dialog: the report of the first printer of the batch, shown and saved.
#include "device_tools/self_test/self_test_page.h"

#include "core/tool/error_hooks.h"
#include "core/tool/files/file.h"
#include "core/tool/localization.h"
#include "fake_file_dialogs.h"
#include "ui_kit/ins_button.h"

#include "device/device_fixture.h"
#include "support/idle.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using testsupport::waitUntil;

// Drives the page against simulated printers and a fake save dialog. connectTwo() prepares the
// printers, while read() and save() click a button and return only when the work behind it has
// ended, so tests can check results directly.
class SelfTestTest : public devicetest::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        programDir.copyAssets();
        ASSERT_TRUE(Localization::instance().setLocale(QStringLiteral("en-US")));
        // The fixture keeps a share of the fake, so a test can queue answers and look at the
        // recorded calls after the file code has received it.
        dialogs = std::make_shared<testsupport::FakeFileDialogs>();
        file::setFileDialogs(dialogs);
        // The observer captures this fixture, so it must be removed before the fixture goes away.
        error_hooks::setObserver([this](const QString &line) { errors.append(line); });
        dialog = new SelfCheckPage;
    }
    void TearDown() override
    {
        // Undone before the base class: first the observer that points into this fixture, then the
        // fake dialogs and the page, and last the simulated devices.
        error_hooks::setObserver({});
        file::setFileDialogs(nullptr);
        delete dialog.data();
        DeviceTest::TearDown();
    }
    // Devices "a" (row 1) and "b" (row 2) with their reports, both connected, batch b then a.
    void connectTwo()
    {
        zuno_sim::DeviceSpec a = usbDevice("a", 1);
        a.configurationReport = "report of a";
        zuno_sim::DeviceSpec b = usbDevice("b", 2);
        // The byte 0xE9 is not valid UTF-8 on its own, so a page that decoded the report as UTF-8
        // would not show "é".
        b.configurationReport = std::string("caf\xe9\r\nAB\r\n");
        connectAll({a, b});
        // The list puts id 2 first, so the first printer of the batch is "b" although "a" has the
        // lower row. This tells batch order from row order.
        HttpApi::batchIdsList = {2, 1};
    }
    QString shown() const { return dialog->page()->reportView()->toPlainText(); }
    void read()
    {
        // Counted before the click, so that a repeated read waits for its own request and not for
        // an earlier one.
        const std::size_t before = sim.requests("WriteAndReadData_Value_Key").size();
        dialog->page()->readButton()->click();
        ASSERT_TRUE(waitUntil([&] { return sim.requests("WriteAndReadData_Value_Key").size() > before; }));
        // The request has arrived by now, but its answer may still be on the way to the page.
        ASSERT_TRUE(testsupport::waitIdle()) << "the read has not ended";
    }
    void save(std::optional<QString> path)
    {
        const int before = int(dialogs->saveCalls.size());
        // The answer is queued before the click, since the page asks for it while saving. A
        // nullopt stands for a cancelled dialog.
        dialogs->answerSave(std::move(path));
        dialog->page()->saveButton()->click();
        ASSERT_TRUE(waitUntil([&] { return dialogs->saveCalls.size() > before; }));
        ASSERT_TRUE(testsupport::waitIdle()) << "the save has not ended";
    }

    std::shared_ptr<testsupport::FakeFileDialogs> dialogs;
    QStringList errors;
    QPointer<SelfCheckPage> dialog;
};

TEST_F(SelfTestTest, TheReportOfTheFirstPrinterIsShownByteForCharacter)
{
    connectTwo();
    dialog->present();
    EXPECT_EQ(dialog->frame()->titleLabel()->text(), translate(QStringLiteral("readSelfTestPage")));
    EXPECT_TRUE(shown().isEmpty());
    read();
    // Only "b" is asked; the second printer of the batch gets no request.
    EXPECT_EQ(requestsTo("WriteAndReadData_Value_Key", "b"), 1);
    EXPECT_EQ(requestsTo("WriteAndReadData_Value_Key", "a"), 0);
    const auto request = sim.requests("WriteAndReadData_Value_Key").front().json();
    EXPECT_EQ(request["params"]["data"], SelfTestPageBloc::reportCommand);
    EXPECT_EQ(request["params"]["type"], "value");
    EXPECT_EQ(request["params"]["clearbuffer"], 1);
    // Byte 0xE9 is the character U+00E9 (no UTF-8 decoding); CR LF stays a line break.
    EXPECT_EQ(dialog->bloc()->state().readTestPageValue, QStringLiteral("caf\u00e9\r\nAB\r\n"));
    EXPECT_EQ(dialog->page()->redrawCount(), 1);

    // The same report again: no new state, nothing redrawn.
    read();
    EXPECT_EQ(dialog->page()->redrawCount(), 1);
}

TEST_F(SelfTestTest, FailedReadsAreToldAndKeepTheTextAndNoPrinterSaysSo)
{
    connectTwo();
    read();
    // A successful read gives the text that must survive the failures below.
    const QString before = dialog->bloc()->state().readTestPageValue;
    ASSERT_FALSE(before.isEmpty());

    struct Case {
        const char *name;
        zuno_sim::ScriptRule rule;
    };
    // Four ways to fail: no reply at all, an error code, a success code without a data field, and
    // data that is not hex. In "41 zz" the first byte is valid, so the case also shows that a
    // partly readable report does not replace the text.
    zuno_sim::ScriptRule drop;
    drop.drop = true;
    zuno_sim::ScriptRule refused;
    refused.code = 1005;
    zuno_sim::ScriptRule noData;
    noData.rawBody = R"({"code":0,"msg":"ok","printerid":"x"})";
    zuno_sim::ScriptRule notHex;
    notHex.merge = nlohmann::json{{"data", "41 zz"}};
    for (Case c : {Case{"no reply", drop}, Case{"refused", refused}, Case{"no data", noData}, Case{"not hex", notHex}}) {
        c.rule.funcname = "WriteAndReadData_Value_Key";
        // The rule is removed at the end of the round, so the next case meets only its own
        // failure.
        const int rule = sim.addRule(c.rule);
        ToastService::clearRecord();
        dialog->page()->readButton()->click();
        // Waits for the message instead of the request, with up to 20 seconds because a dropped
        // request brings no reply.
        ASSERT_TRUE(waitUntil([&] { return !ToastService::toasts().isEmpty(); }, std::chrono::milliseconds(20000)))
            << c.name << ": the failure is shown";
        EXPECT_EQ(ToastService::toasts(), QStringList{translate(QStringLiteral("readFail"))}) << c.name;
        EXPECT_EQ(dialog->bloc()->state().readTestPageValue, before) << c.name;
        sim.removeRule(rule);
    }

    HttpApi::batchIdsList.clear();
    // Cleared so that the zero below counts from here: with an empty batch nothing may be sent.
    sim.clearRecords();
    // The message of the last case is still recorded, so the new one is recognised by the longer
    // list and read from its end.
    const qsizetype shownBefore = ToastService::toasts().size();
    dialog->page()->readButton()->click();
    ASSERT_TRUE(waitUntil([&] { return ToastService::toasts().size() > shownBefore; }));
    EXPECT_EQ(ToastService::toasts().last(), translate(QStringLiteral("ConnectPrint")));
    EXPECT_EQ(sim.requestCount(), 0u);
    EXPECT_EQ(dialog->bloc()->state().readTestPageValue, before);
}

TEST_F(SelfTestTest, SavingWritesTheReportAsUtf8UnderATxtName)
{
    // Before any read the file is empty.
    save(programDir.file(QStringLiteral("empty")));
    ASSERT_TRUE(programDir.exists(QStringLiteral("empty.txt")));
    EXPECT_TRUE(programDir.read(QStringLiteral("empty.txt")).isEmpty());

    connectTwo();
    read();
    // ".txt" is added unless the name already ends in exactly that. The check respects case, so
    // "UPPER.TXT" becomes "UPPER.TXT.txt".
    const struct {
        const char *chosen;
        const char *written;
    } cases[] = {{"report", "report.txt"}, {"named.txt", "named.txt"}, {"UPPER.TXT", "UPPER.TXT.txt"}};
    for (const auto &c : cases) {
        save(programDir.file(QString::fromLatin1(c.chosen)));
        // The single byte E9 from the printer is written as the UTF-8 pair C3 A9, and CR LF passes
        // through unchanged.
        EXPECT_EQ(programDir.read(QString::fromLatin1(c.written)), QByteArray("caf\xc3\xa9\r\nAB\r\n")) << c.chosen;
    }
    EXPECT_EQ(dialogs->saveCalls.last(), QStringLiteral("txt"));
    EXPECT_FALSE(programDir.exists(QStringLiteral("named.txt.txt")));

    // Cancelled: nothing; an unwritable place is said.
    save(std::nullopt);
    // Cleared after the cancelled save, so the one message expected below comes from the path
    // whose folder does not exist.
    ToastService::clearRecord();
    save(programDir.file(QStringLiteral("no/such/folder/report")));
    EXPECT_EQ(ToastService::toasts(), QStringList{translate(QStringLiteral("saveFileFail"))});
}

TEST_F(SelfTestTest, TheCloseIconClosesTheDialog)
{
    dialog->present();
    ASSERT_NE(dialog->frame()->closeButton(), nullptr);
    QTest::mouseClick(dialog->frame()->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !dialog->isVisible(); }));
    // Closing hides the dialog first and deletes it later; the pending deletion is delivered here
    // so the pointer can turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
}

} // namespace
