// The function test page: buttons from the model's configuration, the action chosen by the
// function's name, sends to every selected printer, the loop panel and the text print test.
#include "device_tools/function_test/function_test.h"

#include "device_tools/function_test/print_text_test_page.h"
#include "device_tools/print_barcode/print_barcode_page.h"
#include "device_tools/print_barcode/printer_barcode_bloc.h"

#include "core/tool/command/custom_instruction.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/loop_send_panel.h"
#include "ui_kit/panel.h"
#include "ui_kit/widget_dialog.h"

#include "tools_print/screen_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

using printtest::Json;
using printtest::ScreenTest;

using printtest::gbk;

// Builds one entry of the model's FunctionList. The tests use type 1 with Do_Command, the name of
// an action, and type 2 with Custom_Command, bytes in hex. The empty LanguageList leaves
// FunctionName as the button's title.
Json function(const std::string &name, int type, const std::string &doCommand, const std::string &custom,
              bool enable = true)
{
    return Json{{"IsEnable", enable},
                {"FunctionName", name},
                {"LanguageList", Json::array()},
                {"FunctionType", type},
                {"Do_Command", doCommand},
                {"Custom_Command", custom}};
}

// Opens the page in a window with simulated printers behind it. A test sets the model's
// configuration, connects printers if it needs them, opens the page, and then works through its
// buttons or the text test.
class FunctionTestPage : public ScreenTest {
protected:
    void TearDown() override
    {
        // Result and function dialogs are top-level widgets that a test may leave open. They are
        // deleted before the page so that resultDialog() in a later test cannot find an old one.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog *>(w))
                delete w;
        }
        delete page;
        ScreenTest::TearDown();
    }
    void useFunctions(Json list, bool textTest = true)
    {
        // The page takes its functions and the text test from this configuration when it is built,
        // so it has to be set before open().
        Json entry{{"ModelName", "QL-203"},
                   {"FunctionParam", {{"FunctionList", std::move(list)}, {"PrintTestText", {{"IsEnable", textTest}}}}}};
        system_config::setBatchPrinterConfig(entry);
    }
    FunctionTest *open()
    {
        page = new FunctionTest(window());
        showInWindow(page);
        return page;
    }
    InsButton *button(const QString &title) const
    {
        // Finds a button by its shown caption, which may be a translated title. A missing one is
        // recorded as a failure and null is returned.
        for (InsButton *b : page->functionButtons()) {
            if (b->caption() == title)
                return b;
        }
        ADD_FAILURE() << "no button " << title.toStdString();
        return nullptr;
    }
    // Two printers "a" (id 1) and "b" (id 2), selected.
    void twoPrinters(std::map<int, zuno_sim::Bytes> keysA = {}, std::map<int, zuno_sim::Bytes> keysB = {})
    {
        // The maps give the values a printer reports for its numbered keys. The text tests set key
        // 156, whose value decides the form of the job.
        auto a = usbDevice("a", 1);
        auto b = usbDevice("b", 2);
        for (auto &[k, v] : keysA)
            a.keys[k] = v;
        for (auto &[k, v] : keysB)
            b.keys[k] = v;
        connectAll({a, b});
    }
    QByteArray printed(const std::string &id) const { return printedBytes(id); }
    void runTextTest()
    {
        page->sendButton()->click();
        // The test runs asynchronously, so the click alone proves nothing: the helper waits until
        // the page counts no running tests.
        ASSERT_TRUE(testsupport::waitUntil([&] { return page->testsRunning() == 0; }));
    }
    AlertToast *resultDialog() const
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *alert = qobject_cast<AlertToast *>(w); alert && alert->isVisible())
                return alert;
        }
        return nullptr;
    }
    // The per-printer list of the result dialog; none without a dialog.
    InfoGroup *resultGroup() const
    {
        AlertToast *alert = resultDialog();
        if (!alert)
            return nullptr;
        // findChild looks at descendants and not at the widget itself, so the content is also
        // tried as the group.
        auto *group = alert->content()->findChild<InfoGroup *>();
        return group ? group : qobject_cast<InfoGroup *>(alert->content());
    }
    // The text test's language: the box ticked and entry `index` of the list chosen.
    void chooseLanguage(int index)
    {
        // The box is ticked first because the language list is disabled while it is unticked.
        page->languageCheck()->setChecked(true);
        ASSERT_TRUE(page->languageSelect()->openList());
        page->languageSelect()->popup()->choose(index);
    }
    QPointer<FunctionTest> page;
};

TEST_F(FunctionTestPage, OnlyEnabledFunctionsGetButtonsAndTitlesFollowTheLanguage)
{
    Json titled = function("走纸", 2, "", "1b 64 03");
    // The name stays Chinese while the list carries an English text, so a button reading "Feed"
    // shows that the title comes from the list in the current language.
    titled["LanguageList"] = Json::array({Json{{"LanguageType", 1}, {"LanguageText", "Feed"}},
                                          Json{{"LanguageType", 2}, {"LanguageText", "走纸"}}});
    // The disabled entry stands in the middle, so dropping it must not disturb its neighbours. The
    // last one has no translations and falls back to its name.
    useFunctions(Json::array({titled, function("全切", 2, "", "1d 56 00", false), function("保存参数", 1, "save_param_zone", "")}));
    open();
    ASSERT_NE(page->functionPanel(), nullptr);
    EXPECT_EQ(page->functionPanel()->title(), translate("functionTest"));
    QStringList titles;
    for (InsButton *b : page->functionButtons())
        titles.append(b->caption());
    EXPECT_EQ(titles, (QStringList{"Feed", "保存参数"}));
    EXPECT_GE(page->functionButtons()[0]->minimumSizeHint().width(), int(Dim::w(150).resolve()));
    ASSERT_NE(page->textPanel(), nullptr);
    // The loop panel appears only after a function that uses it is clicked.
    EXPECT_EQ(page->loopPanel(), nullptr);
}

TEST_F(FunctionTestPage, NoEnabledFunctionMeansNoFunctionPanel)
{
    useFunctions(Json::array({function("全切", 2, "", "1d 56 00", false)}), false);
    open();
    EXPECT_EQ(page->functionPanel(), nullptr);
    EXPECT_EQ(page->textPanel(), nullptr);
    // The page reads its configuration when built, so the second configuration needs a new page.
    delete page;
    system_config::setBatchPrinterConfig(Json{{"ModelName", "QL-203"}});
    open();
    EXPECT_EQ(page->functionPanel(), nullptr) << "no FunctionParam at all";
}

TEST_F(FunctionTestPage, ALoopFunctionShowsItsPanelAndAPlainOneSendsOnce)
{
    useFunctions(Json::array({function("全切", 2, "", "1d 56 00"), function("走纸", 2, "", "1b 64 03")}));
    twoPrinters();
    open();
    // Both entries have type 2 and a command; only the name differs. So it is the name that
    // decides between opening the loop panel and sending at once.
    button("全切")->click();
    ASSERT_NE(page->loopPanel(), nullptr);
    EXPECT_TRUE(page->loopPanel()->isVisibleTo(page));
    EXPECT_EQ(sim.requests("WriteData").size(), 0u) << "nothing sent yet";

    // The panel repeats the function.
    page->loopPanel()->countField()->setText("2");
    page->loopPanel()->_startSend();
    // The pointer is checked as well, since loopPanel() is null whenever no loop function is
    // chosen.
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->loopPanel() && !page->loopPanel()->sending(); }));
    EXPECT_EQ(page->loopPanel()->successCount(), 2);
    // Two rounds of three bytes. The length is given because the command contains 0x00, at which a
    // plain C string would end.
    EXPECT_EQ(printed("a"), QByteArray("\x1d\x56\x00\x1d\x56\x00", 6));
    EXPECT_EQ(printed("b"), QByteArray("\x1d\x56\x00\x1d\x56\x00", 6));

    button("走纸")->click();
    // A plain function takes the panel away at once, before its own send has finished.
    EXPECT_EQ(page->loopPanel(), nullptr);
    // The printers are sent to side by side, so either may finish first.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return printed("a").endsWith("\x1b\x64\x03") && printed("b").endsWith("\x1b\x64\x03"); }));
    // Six bytes from the loop and three from the single feed: the plain function was sent exactly
    // once and after the loop.
    for (const char *id : {"a", "b"})
        EXPECT_EQ(printed(id), QByteArray("\x1d\x56\x00\x1d\x56\x00\x1b\x64\x03", 9)) << id;
}

TEST_F(FunctionTestPage, ADoFunctionSendsTheNamedActionToEveryPrinter)
{
    twoPrinters();
    const Json save = function("保存参数", 1, "save_param_zone", "");
    // Called without a page: the action goes to the selected printers, and the result is true when
    // both have taken it.
    EXPECT_TRUE(testsupport::await(FunctionTest::_doCommand(save)));
    for (const char *id : {"a", "b"})
        EXPECT_EQ(sim.actions(id), std::vector<std::string>{"save_param_zone"}) << id;
    const auto writes = sim.requests("WriteData");
    // One write per printer, holding the text that custom_instruction builds for the action.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(QString::fromStdString(writes[0].json()["params"]["data"].get<std::string>()),
              custom_instruction::doCommand("save_param_zone"));

    // A printer that refuses makes the send fail.
    zuno_sim::ScriptRule refuse;
    // The rule matches "b" alone. "a" still accepts the command, so one refusal is enough to make
    // the whole send false.
    refuse.funcname = "WriteData";
    refuse.deviceId = "b";
    refuse.code = 5;
    sim.addRule(refuse);
    EXPECT_FALSE(testsupport::await(FunctionTest::_doCommand(save)));
}

TEST_F(FunctionTestPage, AFunctionWithoutACommandSendsNothing)
{
    twoPrinters();
    // Type 1 with only a custom command, type 2 with only an action name, and type 7 with neither.
    // A command in the field that belongs to the other type is not used as a substitute.
    for (const Json &item : {function("x", 1, "", "1b 40"), function("y", 2, "save", ""), function("z", 7, "", "")})
        EXPECT_FALSE(testsupport::await(FunctionTest::_doCommand(item))) << item.dump();
    EXPECT_EQ(sim.requestCount(), 0u) << "not even a reconnect";
    // No printer selected: nothing to send to.
    resetState();
    // This entry does have a valid command, so the false result comes from the empty selection.
    EXPECT_FALSE(testsupport::await(FunctionTest::_doCommand(function("w", 2, "", "1b 40"))));
    EXPECT_EQ(sim.requests("WriteData").size(), 0u);
}

TEST_F(FunctionTestPage, BarcodeFunctionsOpenTheDialogWithTheirTypes)
{
    // This name mentions both kinds of code and must give the two-dimensional types, so that kind
    // takes precedence. A name with neither gives an empty result.
    EXPECT_EQ(FunctionTest::_getBarcodeDialogType("打印二维码一维码"), BarcodeTypeClass::twoDimensional());
    EXPECT_EQ(FunctionTest::_getBarcodeDialogType("打印一维码"), BarcodeTypeClass::oneDimensional());
    EXPECT_FALSE(FunctionTest::_getBarcodeDialogType("打印测试文本"));

    useFunctions(Json::array({function("全切", 2, "", "1d 56 00"), function("打印二维码", 2, "", "")}));
    open();
    // The loop panel is opened first so that the barcode click has something to clear.
    button("全切")->click();
    ASSERT_NE(page->loopPanel(), nullptr);
    button("打印二维码")->click();
    EXPECT_EQ(page->loopPanel(), nullptr) << "the loop item is cleared";
    WidgetDialog *dialog = page->openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->frame()->params().title, translate("printBarcode"));
    EXPECT_EQ(dialog->frame()->params().width, 900);
    EXPECT_TRUE(dialog->frame()->params().absoluteWidth);
    EXPECT_TRUE(dialog->frame()->params().closable);
    // The dialog holds its page as a plain widget, so the cast also proves that the right page was
    // put in.
    auto *barcode = qobject_cast<PrintBarcodePage *>(dialog->frame()->params().content);
    ASSERT_NE(barcode, nullptr);
    EXPECT_EQ(barcode->bloc()->state().barcodeType, BarcodeTypeClass(BarcodeTypeClass::qrCode));
    EXPECT_EQ(barcode->bloc()->state().inputData, "123456789");
}

TEST_F(FunctionTestPage, TheTextPrintFunctionOpensItsDialog)
{
    useFunctions(Json::array({function("打印测试文本", 2, "", "")}));
    open();
    button("打印测试文本")->click();
    WidgetDialog *dialog = page->openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->frame()->params().title, translate("textPrintTest"));
    EXPECT_EQ(dialog->frame()->params().width, 600);
    EXPECT_NE(qobject_cast<PrintTextTestPage *>(dialog->frame()->params().content), nullptr);
    // Opening the dialog sends nothing; printing is a separate step inside it.
    EXPECT_EQ(sim.requestCount(), 0u);
}

TEST_F(FunctionTestPage, TheTextTestPrintsInEachPrintersLanguage)
{
    useFunctions(Json::array());
    // Key 156 tells the page how to write the job: in this test 0x00 leads to the ^XA form and
    // 0x01 to the form starting with "! 0 200 200". One text therefore produces two different
    // jobs.
    twoPrinters({{156, {0x00}}}, {{156, {0x01}}});
    open();
    page->testTextBox()->setPlainText("第一\n第二");
    // An assertion that fails inside the helper ends only the helper, so this wrapper stops the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(chooseLanguage(0)); // 中文
    EXPECT_EQ(page->state().language, "zh-cn");
    runTextTest();
    // The expected job comes from the page's own builder, so equality shows only that it was sent
    // unchanged in GBK. The literal pieces below fix the layout: the first line starts at 15 and
    // the second at 69, a step of 54. ASCII is the same in GBK, so they can be compared as they
    // are.
    const QByteArray zpl = gbk(FunctionTest::zplJob("第一\n第二", "zh-cn"));
    EXPECT_EQ(printed("a"), zpl);
    EXPECT_TRUE(zpl.startsWith("^XA\r\n^LL208\r\n^LH0,0\r\n^FO80,15^CI14^A@N,24,24,E:SIMSUN.TTF^FD"));
    EXPECT_TRUE(zpl.contains("^FO80,69^CI14"));
    // Here the lines are 40 apart, at 40 and 80, and the text is again sent in GBK.
    EXPECT_EQ(printed("b"), gbk("! 0 200 200 500 1\r\nTEXT 5 0 78 40 第一\r\nTEXT 5 0 78 80 第二\r\nFORM\r\nPRINT\r\n"));
    EXPECT_EQ(ToastService::toasts(), QStringList{translate("writeSuccess")});
    EXPECT_FALSE(ToastService::loadingShown());
    const auto reads = sim.requests("WriteAndReadDataExist");
    // One query per printer comes before the jobs, because the form of a job depends on the
    // answer.
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(QString::fromStdString(reads[0].json()["params"]["data"].get<std::string>()),
              custom_instruction::getKey(156, 1, 1));
    EXPECT_EQ(reads[0].json()["params"]["trytime"], 3);
}

TEST_F(FunctionTestPage, RussianStaysChosenAfterTheBoxIsUnticked)
{
    useFunctions(Json::array());
    twoPrinters({{156, {0x00}}}, {{156, {0x02}}});
    open();
    page->testTextBox()->setPlainText("Привет\nмир");
    ASSERT_NO_FATAL_FAILURE(chooseLanguage(2)); // russian
    // Unticking only locks the list. The jobs below are still Russian, so the chosen language must
    // not be reset with the box.
    page->languageCheck()->setChecked(false);
    EXPECT_TRUE(page->languageSelect()->params().disabled);
    runTextTest();
    // The Russian job goes out as UTF-8, which matches its ^CI28 command, unlike the GBK used for
    // the Chinese one.
    EXPECT_EQ(printed("a"), FunctionTest::zplJob("Привет\nмир", "ru-ru").toUtf8());
    EXPECT_TRUE(printed("a").startsWith("^XA\r\n^CI28\r\n^LL500\r\n^FO0,10\r\n^FO0,15\r\n^A@N,30,30,E:tt0003m_^FDПривет^FS\r\n"
                                        "^FO0,69\r\n^A@N,30,30,E:tt0003m_^FDмир^FS\r\n^XZ\r\n"));
    // For the value 0x02 the text is sent without a layout, in GBK and followed by CR LF.
    EXPECT_EQ(printed("b"), gbk("Привет\nмир\r\n"));
    // The jobs split at LF only: a CR stays in its line.
    EXPECT_TRUE(FunctionTest::zplJob("a\r\nb", "ru-ru").contains("^FDa\r^FS\r\n^FO0,69"));
}

TEST_F(FunctionTestPage, AnUnknownInstructionTypeIsListedUnderThePrintersName)
{
    useFunctions(Json::array());
    // 0x03 belongs to no known form and 0x02 means plain text, so one printer fails before any job
    // is sent while the other prints normally.
    twoPrinters({{156, {0x03}}}, {{156, {0x02}}});
    open();
    page->testTextBox()->setPlainText("abc");
    runTextTest();
    EXPECT_TRUE(printed("a").isEmpty());
    EXPECT_EQ(printed("b"), "abc\r\n");
    InfoGroup *group = resultGroup();
    ASSERT_NE(group, nullptr);
    // Only the failed printer is listed, under its name and not its id.
    ASSERT_EQ(group->groups().size(), 1);
    EXPECT_EQ(group->groups()[0].title, "printer a");
    ASSERT_EQ(group->groups()[0].items.size(), 1);
    EXPECT_EQ(group->groups()[0].items[0].label, translate("textPrintTest"));
    EXPECT_EQ(group->groups()[0].items[0].message, translate("unknownInstructionType"));
    EXPECT_FALSE(ToastService::loadingShown());
    // One failure is enough to hold back the success message, although "b" has printed.
    EXPECT_TRUE(ToastService::toasts().isEmpty());
}

TEST_F(FunctionTestPage, APrinterThatGivesNoAnswerStillEndsTheRun)
{
    useFunctions(Json::array());
    twoPrinters({{156, {0x02}}}, {{156, {0x02}}});
    // The rule drops the key query of "b", so the page never learns which form of job that printer
    // needs.
    zuno_sim::ScriptRule drop;
    drop.funcname = "WriteAndReadDataExist";
    drop.deviceId = "b";
    drop.drop = true;
    sim.addRule(drop);
    open();
    // The emoji has no GBK code, so the plain-text job for "a" cannot be encoded although that
    // printer does answer.
    page->testTextBox()->setPlainText("x😀");
    runTextTest();
    // "a" cannot take the text in GBK, "b" does not answer: both are listed, nothing hangs.
    InfoGroup *group = resultGroup();
    ASSERT_NE(group, nullptr);
    // Two different failures at different stages must both be counted before the run ends.
    EXPECT_EQ(group->groups().size(), 2);
    EXPECT_TRUE(printed("a").isEmpty());
    EXPECT_FALSE(ToastService::loadingShown());
}

TEST_F(FunctionTestPage, AJobThePrinterDoesNotTakeIsListed)
{
    useFunctions(Json::array());
    twoPrinters({{156, {0x02}}}, {{156, {0x02}}});
    // Both printers answer the key query here. The failure comes later, when the job is written:
    // "b" gives no reply and "a" returns an error code.
    zuno_sim::ScriptRule silent;
    silent.funcname = "WriteData";
    silent.deviceId = "b";
    silent.drop = true;
    sim.addRule(silent);
    zuno_sim::ScriptRule refused;
    refused.funcname = "WriteData";
    refused.deviceId = "a";
    refused.code = 1004;
    sim.addRule(refused);
    open();
    page->testTextBox()->setPlainText("abc");
    runTextTest();
    EXPECT_FALSE(ToastService::toasts().contains(translate("writeSuccess"))) << "no answer is no success";
    InfoGroup *group = resultGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->groups().size(), 2);
    // A missing reply and a refusal lead to the same message, with one item for each printer.
    for (const auto &printer : group->groups()) {
        ASSERT_EQ(printer.items.size(), 1) << printer.title.toStdString();
        EXPECT_EQ(printer.items[0].message, translate("writeFailed")) << printer.title.toStdString();
    }
    EXPECT_FALSE(ToastService::loadingShown());
}

TEST_F(FunctionTestPage, AnEmptyTextAsksForOne)
{
    useFunctions(Json::array());
    twoPrinters();
    open();
    // The button is clicked directly and checked without waiting: the empty text is caught before
    // a test starts, so no test is running and no printer is contacted.
    page->sendButton()->click();
    EXPECT_EQ(ToastService::toasts(), QStringList{translate("loadFileChar")});
    EXPECT_EQ(page->testsRunning(), 0);
    EXPECT_EQ(sim.requestCount(), 0u);
}

} // namespace
