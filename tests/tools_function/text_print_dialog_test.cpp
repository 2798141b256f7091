// The text print test dialog against a simulated printer: the start-up reads, their time
// limit, and the job sent in the command set, encoding and font chosen.
#include "device_tools/function_test/print_text_test_page.h"

#include "device_tools/print_text/print_text_test.h"

#include "core/tool/localization.h"

#include "ui_kit/ins_button.h"
#include "ui_kit/select_widget.h"

#include "tools_print/screen_fixture.h"

#include <QLabel>
#include <QPlainTextEdit>

#include "core/tool/timing.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

using printtest::Json;
using printtest::ScreenTest;
namespace ptt = print_text_test;

using printtest::gbk;

QByteArray bytesOf(const std::string &text)
{
    return QByteArray::fromStdString(text);
}

// Fixture for one dialog at a time. A test first describes its printer with printer(), then calls
// open(), because opening the page starts the reads; waitLoaded() and send() follow in that order.
// The page is held by a QPointer, which turns null when the page is deleted, so a test may delete
// it itself and open another.
class TextPrintDialog : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // The start-up reads race a time limit: shortened less than elsewhere, so that reads
        // that answer are not overtaken on a busy machine.
        timing::setScale(0.3);
        // The model supplies the option lists that turn a raw reply into a name: a paper type
        // reply of 1 is looked up as "1" and shows as 黑标纸.
        useModel(Json{{"BasicSettingConfig",
                       Json::array({commandSetEntry(),
                                    keyEntry("纸张类型", 152, 102, 1,
                                             Json::parse(R"([["0","间隙纸"],["1","黑标纸"],["2","标签纸"]])"))})}});
    }
    // A printer with command set `commandSet` (key 156), paper type (key 152) and fonts.
    void printer(int commandSet, int paperType, std::optional<std::string> fonts)
    {
        // Without fonts the "fonts" value is absent altogether, which is a different case from a
        // value that is present but names no font.
        std::map<std::string, zuno_sim::Bytes> values;
        if (fonts)
            values["fonts"] = zuno_sim::Bytes(fonts->begin(), fonts->end());
        connectPrinter({{156, {std::uint8_t(commandSet)}}, {152, {std::uint8_t(paperType)}}}, values);
    }
    PrintTextTestPage *open()
    {
        page = new PrintTextTestPage(window());
        showInWindow(page);
        return page;
    }
    // Holds every answer to the printer's parameter reads until the rule is released.
    int holdReads()
    {
        // The rule matches by function name, so it holds the command set and paper type reads but
        // not the font read. A held request still counts as a hit, which lets a test see that a
        // read has begun.
        zuno_sim::ScriptRule hold;
        hold.funcname = "WriteAndReadDataExist";
        hold.hold = true;
        return sim.addRule(hold);
    }
    // Loading ends either when the reads are done or when the time limit runs out, so a test that
    // needs the printer's values must check them itself.
    void waitLoaded() { ASSERT_TRUE(testsupport::waitUntil([&] { return !page->state().loading; })); }
    static QStringList labels(const QList<SelItem> &items)
    {
        QStringList out;
        for (const SelItem &item : items)
            out.append(item.label);
        return out;
    }
    // Picks by the option's value, not its translated label, and goes through the opened list as
    // an operator would. It returns right after the choice, so the item list is not touched once
    // the choice has taken effect.
    void choose(SelectWidget *select, const QString &value)
    {
        const auto &items = select->params().items;
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items[i].value.toString() == value) {
                ASSERT_TRUE(select->openList());
                select->popup()->choose(int(i));
                return;
            }
        }
        FAIL() << "no option " << value.toStdString();
    }
    // Types the text, picks the encoding and presses send; waits for the job.
    void send(const QString &text, const QString &language)
    {
        page->textBox()->setPlainText(text);
        if (!language.isEmpty())
            choose(page->languageSelect(), language);
        page->sendButton()->click();
        ASSERT_TRUE(testsupport::waitUntil([&] { return page->sendsRunning() == 0; }));
    }
    QPointer<PrintTextTestPage> page;
};

TEST_F(TextPrintDialog, StartsWithTheReadsOfTheSelectedPrinter)
{
    // Command set 3 must come out as TSPL, paper type 1 as 黑标纸, and the font reply must be split
    // at its comma into two entries.
    printer(3, 1, "SIMSUN.TTF,ARIAL.TTF");
    open();
    EXPECT_TRUE(page->loadingView()->isVisible()) << "the progress view while the reads run";
    waitLoaded();
    EXPECT_TRUE(page->formView()->isVisible());
    EXPECT_EQ(page->state().instructionSet, "TSPL");
    EXPECT_EQ(page->instructionSetSelect()->shownLabel(), "TSPL");
    EXPECT_EQ(page->state().paperType, "黑标纸");
    EXPECT_EQ(labels(page->state().fontOptions), (QStringList{"SIMSUN.TTF", "ARIAL.TTF"}));
    EXPECT_EQ(labels(page->instructionSetSelect()->params().items), (QStringList{"CPCL", "ESC", "TSPL", "Auto"}));
    EXPECT_EQ(labels(page->languageSelect()->params().items),
              (QStringList{translate("doubleByteAsianEncoding"), translate("Unicode(UTF-8)")}));
    ASSERT_NE(page->languageSelect()->captionLabel(), nullptr);
    EXPECT_TRUE(page->languageSelect()->captionLabel()->text().startsWith("Encoding"))
        << "the encoding row keeps its own caption: " << page->languageSelect()->captionLabel()->text().toStdString();
    // No encoding is preselected, so the operator has to choose one before a job can go out.
    EXPECT_EQ(page->state().language, "");
    EXPECT_FALSE(ToastService::loadingShown());
    const auto fontReads = sim.requests("WriteAndReadData_Value_Key");
    ASSERT_EQ(fontReads.size(), 1u);
    EXPECT_EQ(fontReads[0].json()["params"]["type"], "value");
    EXPECT_EQ(fontReads[0].json()["params"]["clearbuffer"], 1);
    EXPECT_EQ(requestsTo("ReadDataExist", "p"), 1) << "drained before the font read";
}

TEST_F(TextPrintDialog, TsplOnBlackMarkPaperWithoutAFontUsesFontZero)
{
    printer(3, 1, std::nullopt);
    open();
    waitLoaded();
    EXPECT_TRUE(page->state().fontOptions.isEmpty()) << "no font value: the list stays empty";
    const QString text = QStringLiteral("测试\n第二行");
    send(text, "gbk");
    // The expected job uses font "0" because no font was read or chosen. The false flag goes with
    // GBK here, as true goes with UTF-8 in the AUTO test.
    EXPECT_EQ(printedBytes(), gbk(ptt::printTextTestByTSPl(text, false, "0", "黑标纸")));
    // The opening is also checked as literal text, so the test does not rest on the job builder
    // alone: black mark paper has to yield a BLINE line.
    EXPECT_TRUE(printedBytes().startsWith("SIZE 100mm,60mm\r\nBLINE 2mm,0mm\r\n"));
    EXPECT_EQ(ptt::currentCharCodeType(), "gbk");
    EXPECT_FALSE(ToastService::loadingShown());
    EXPECT_TRUE(ToastService::toasts().isEmpty()) << "no success message";
}

TEST_F(TextPrintDialog, AZplPrinterKeepsAutoAndGetsTheDefaultForm)
{
    printer(0, 0, "F1");
    open();
    waitLoaded();
    EXPECT_EQ(page->state().instructionSet, "AUTO");
    choose(page->fontSelect(), "F1");
    // The option's value is spelled "uft-8", and choose() compares values exactly, so the tests
    // have to use the same spelling.
    send("abc", "uft-8");
    EXPECT_EQ(printedBytes(), ptt::printTextTestByCustomize("abc", true, "F1").toUtf8());
    EXPECT_EQ(ptt::currentCharCodeType(), "uft-8");
}

TEST_F(TextPrintDialog, CpclGetsTheDrivePrefixAndTheChosenInstructionSetWins)
{
    printer(1, 0, "E:F9");
    open();
    waitLoaded();
    EXPECT_EQ(page->state().instructionSet, "CPCL");
    choose(page->fontSelect(), "E:F9");
    send("x", "gbk");
    // The font chosen as E:F9 appears in the T line as E_F9, with the colon replaced.
    EXPECT_EQ(printedBytes(), bytesOf("! 0 200 200 320 1\r\nT E_F9 24 0 32 x\r\nFORM\r\nPRINT\r\n"));
    // The printed bytes add up over the jobs, so the length so far marks where the second job
    // starts.
    const qsizetype before = printedBytes().size();
    choose(page->instructionSetSelect(), "ESC");
    send("x", "");
    // The choice of ESC overrides the CPCL that was read from the printer. The job is ESC @, the
    // text and four line ends; the hex escape stops at the @, which is not a hex digit.
    EXPECT_EQ(printedBytes().mid(before), bytesOf("\x1b@x\r\n\r\n\r\n\r\n"));
}

TEST_F(TextPrintDialog, FontRepliesWithoutNamesOfferNoFonts)
{
    // The zero byte is given with its length, since a string built from the bare literal would end
    // before it and be empty.
    for (const std::string &reply : {std::string("\0", 1), std::string(" ")}) {
        SCOPED_TRACE(reply == " " ? "one blank" : "00");
        resetState();
        rows.clear();
        // On the first pass the pointer is null and the delete does nothing; on the second it
        // removes the page of the previous reply before the next printer is connected.
        delete page;
        sim.clearRecords();
        const std::string id = reply == " " ? "b" : "z";
        zuno_sim::DeviceSpec spec = usbDevice(id, 1);
        spec.values["fonts"] = zuno_sim::Bytes(reply.begin(), reply.end());
        connectAll({spec});
        open();
        waitLoaded();
        EXPECT_TRUE(page->state().fontOptions.isEmpty());
        // The font read did go out, so the empty list comes from the reply and not from a skipped
        // read. The device id differs per pass, which keeps the counts apart.
        EXPECT_EQ(requestsTo("WriteAndReadData_Value_Key", id), 1);
    }
}

TEST_F(TextPrintDialog, APrinterThatDoesNotAnswerGetsTheFormAfterTheLimit)
{
    printer(3, 2, "F1,F2");
    const int rule = holdReads();
    open();
    waitLoaded();
    EXPECT_EQ(page->state().instructionSet, "AUTO");
    EXPECT_EQ(page->state().paperType, "");
    EXPECT_TRUE(page->state().fontOptions.isEmpty());
    // The reads run one after another: while the command set read is held, the paper type read has
    // not been sent, hence a single hit.
    EXPECT_EQ(sim.ruleHits(rule), 1);
    // The reads go on and fill the form in when they are answered.
    sim.release(rule);
    // The fonts are read last, so once both names are there the command set and paper type have
    // been filled in too.
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->state().fontOptions.size() == 2; }));
    EXPECT_EQ(page->state().instructionSet, "TSPL");
    EXPECT_EQ(page->state().paperType, "标签纸");
    EXPECT_FALSE(ToastService::loadingShown());
}

TEST_F(TextPrintDialog, NothingIsSentWithoutTextOrEncoding)
{
    printer(3, 0, std::nullopt);
    open();
    waitLoaded();
    // Text and encoding are both missing here, yet the message is about the text: it is checked
    // first. With the text filled in, the second click reaches the encoding check.
    page->sendButton()->click();
    EXPECT_EQ(ToastService::toasts(), QStringList{translate("enterTextTip")});
    page->textBox()->setPlainText("abc");
    page->sendButton()->click();
    EXPECT_EQ(ToastService::toasts().last(), translate("noCharacterSelect"));
    testsupport::pumpEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(sim.requests("WriteData").size(), 0u);
    EXPECT_EQ(page->sendsRunning(), 0);
}

TEST_F(TextPrintDialog, TwoSelectedPrintersReadNoFontsAndSendNothing)
{
    // The second printer is added before printer() connects, so two are selected by the time the
    // page opens.
    sim.addDevice(usbDevice("q", 2));
    printer(3, 0, "F1");
    open();
    waitLoaded();
    EXPECT_EQ(sim.requests("WriteAndReadData_Value_Key").size(), 0u);
    // Text and encoding are both valid, so the number of printers is what keeps the job back.
    send("abc", "gbk");
    testsupport::pumpEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(sim.requests("WriteData").size(), 0u);
}

TEST_F(TextPrintDialog, TextTheEncodingCannotHoldIsRefusedWithAMessage)
{
    printer(2, 0, std::nullopt);
    open();
    waitLoaded();
    send(QStringLiteral("abc😀"), "gbk");
    EXPECT_EQ(sim.requests("WriteData").size(), 0u);
    ASSERT_EQ(ToastService::toasts().size(), 1);
    // Only the first ten characters are compared, so what the message fills in further on does not
    // matter.
    EXPECT_TRUE(ToastService::toasts()[0].startsWith(translate("textNotEncodable", {}, {""}).left(10)));
    EXPECT_FALSE(ToastService::loadingShown());
    // In UTF-8 the same text goes out.
    send(QStringLiteral("abc😀"), "uft-8");
    // The comparison covers the whole output, so it also shows that the refused attempt left no
    // bytes behind.
    EXPECT_EQ(printedBytes(), ptt::printTextTestByEcs(QStringLiteral("abc😀")).toUtf8());
}

TEST_F(TextPrintDialog, ClosingTheDialogStopsTheStartUpReads)
{
    printer(3, 1, "F1");
    const int rule = holdReads();
    open();
    // Waits until the first read is under way, so that the page is deleted in the middle of it and
    // the answer arrives after the page has gone.
    ASSERT_TRUE(testsupport::waitUntil([&] { return sim.ruleHits(rule) == 1; }));
    delete page;
    sim.release(rule);
    testsupport::pumpEvents(std::chrono::milliseconds(200));
    // The one request is the command set read that was already held; a second would be the paper
    // type read that follows it.
    EXPECT_EQ(sim.requests("WriteAndReadDataExist").size(), 1u) << "no paper type read";
    EXPECT_EQ(sim.requests("WriteAndReadData_Value_Key").size(), 0u) << "no font read";
    EXPECT_FALSE(ToastService::loadingShown());
}

TEST_F(TextPrintDialog, WithoutAPrinterTheFormComesAtOnce)
{
    open();
    waitLoaded();
    EXPECT_EQ(page->state().instructionSet, "AUTO");
    EXPECT_EQ(sim.requestCount(), 0u);
}

} // namespace

namespace {

TEST_F(TextPrintDialog, TheThreeBoxesStartAtOnePositionInEachLanguage)
{
    // "Command set", "Encoding" and "Font" differ in width: one caption column for the three.
    for (const char *locale : {"en-US", "ru-RU"}) {
        ASSERT_TRUE(Localization::instance().setLocale(QString::fromLatin1(locale)));
        delete page.data();
        open();
        // The layout settles while events are processed; positions taken before that would not be
        // the final ones.
        QCoreApplication::processEvents();
        // The positions are mapped to the page, which gives boxes with different parents a common
        // origin to compare.
        const int first = page->instructionSetSelect()->box()->mapTo(page, QPoint(0, 0)).x();
        EXPECT_EQ(page->languageSelect()->box()->mapTo(page, QPoint(0, 0)).x(), first) << locale;
        EXPECT_EQ(page->fontSelect()->box()->mapTo(page, QPoint(0, 0)).x(), first) << locale;
        EXPECT_GE(page->instructionSetSelect()->captionLabel()->width(), 100) << locale << ": never narrower than its own 100";
    }
    // The locale belongs to a process-wide instance, so it is set back for the tests that compare
    // English captions.
    ASSERT_TRUE(Localization::instance().setLocale(QStringLiteral("en-US")));
}

} // namespace
