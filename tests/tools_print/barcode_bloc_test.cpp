// The print barcode dialog's state holder: accepted and refused changes, the paper-width read
// and the print jobs as the simulated printers receive them.
#include "device_tools/print_barcode/printer_barcode_bloc.h"

#include "device_tools/print_barcode/barcode_checks.h"

#include "core/tool/localization.h"

#include "tools_print/print_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using printtest::Json;
using printtest::PrintTest;
using testsupport::await;
using T = BarcodeTypeClass;

// Values come in as int and are cast one by one, so bytes above 0x7f can be listed without a
// narrowing error, and zero bytes stay in the array, where a plain C string would end at the first
// one.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Owns one state holder per test and records each state it publishes. Tests drive it through
// add(), then compare state(), the recorded states, the toasts and the simulator's requests.
class BarcodeBloc : public PrintTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up before the bloc is built and torn down after it is destroyed,
        // so the bloc lives entirely within the base fixture's environment.
        PrintTest::SetUp();
        bloc = std::make_unique<PrinterBarcodeBloc>();
        // The connection belongs to this bloc object. A test that replaces the bloc must connect
        // again if it still needs the published list, as readPaperWidth() does.
        QObject::connect(bloc.get(), &PrinterBarcodeBloc::stateChanged,
                         [this](const BarcodeState &s) { published.append(s); });
    }
    void TearDown() override
    {
        bloc.reset();
        PrintTest::TearDown();
    }
    const BarcodeState &state() const { return bloc->state(); }
    void add(const PrintBarcodeEvent &e) { bloc->add(e); }
    // A model whose paper width is read from key 153 (two bytes).
    void paperWidthModel()
    {
        // The option pairs give the width in dots and its label, here 576 for 80mm and 384 for
        // 58mm.
        useModel(Json{{"BasicSettingConfig",
                       Json::array({keyEntry("纸张宽度", 153, 104, 2, Json::parse(R"([["576","80mm"],["384","58mm"]])"))})}});
    }
    // Waits for the paper-width read started now.
    void readPaperWidth()
    {
        // The count is taken before the event is added, so a state published during add() itself
        // also ends the wait.
        const qsizetype before = published.size();
        add(PrintBarcodeEvent::readPaperWidth());
        // The wait ends on the next published state, whichever event caused it, so no other event
        // should be pending. A failed assertion leaves this helper but not the calling test.
        ASSERT_TRUE(testsupport::waitUntil([&] { return published.size() > before; }));
    }
    // Prints and waits until the job's requests are answered (or the toast is shown).
    void printAndWait(std::size_t writes)
    {
        add(PrintBarcodeEvent::print());
        // The wait ends early when the expected writes and a toast are both there. A successful
        // print shows no toast and uses up the 300 ms, so the result is not checked here. With
        // writes at 0 the toast alone ends it.
        testsupport::waitUntil([&] { return sim.requests("WriteData").size() >= writes && !ToastService::toasts().isEmpty(); },
                               std::chrono::milliseconds(300));
        // Lets late replies and toasts arrive, so a test that expects nothing further would notice
        // them.
        testsupport::pumpEvents(std::chrono::milliseconds(50));
    }
    // Held by pointer so that tests can destroy the bloc or start with a fresh one partway
    // through.
    std::unique_ptr<PrinterBarcodeBloc> bloc;
    QList<BarcodeState> published;
};

TEST_F(BarcodeBloc, StartsFromTheInitialState)
{
    const BarcodeState s = state();
    EXPECT_EQ(s.barcodeType, T(T::code128));
    EXPECT_EQ(s.inputData, "123456789012");
    EXPECT_EQ(s.barcodeParam, (BarcodeParamClass{BarcodeHRIClass(2), BarcodeHRIFontClass(0), 2, 80}));
    EXPECT_EQ(s.qrcodeStyle, (QrCodeType{QrSizeClass(3), QrCodeEccLevelClass(0)}));
    EXPECT_EQ(s.pdf417type, (PDF417Type{PDF417RowColumnType(20), PDF417RowColumnType(1), PDF417WidthHeightType(3),
                                        PDF417WidthHeightType(3), PDF417GradeModeType(0)}));
    EXPECT_EQ(s.alignType, BarcodeAlignType(1));
    EXPECT_EQ(s.leftPadding, 0);
    // Before a paper width is read there is no label and the width is 360 dots. The fit
    // calculations in the tests below rest on this number.
    EXPECT_EQ(s.paperDotWidth, (PaperOption{"", 360}));
    EXPECT_EQ(s.validationRejectionCount, 0);
    EXPECT_EQ(s.progressState, ProgressState::normal);
}

TEST_F(BarcodeBloc, ATypeChangeBringsItsSample)
{
    const std::vector<std::pair<int, QString>> samples = {
        {T::code39, "123+A$334-5"}, {T::code93, "123456789"},    {T::qrCode, "123456789"},   {T::pdf417, "123456789"},
        {T::code128, "123456789012"}, {T::upcA, "123456789012"}, {T::upcE, "01234565"},      {T::ean8, "12345670"},
        {T::ean13, "1234567840123"}, {T::itf, "1234567890"},     {T::codabar, "1234567+-32"},
    };
    for (const auto &[type, sample] : samples) {
        add(PrintBarcodeEvent::barcodeTypeChange(T(type)));
        EXPECT_EQ(state().barcodeType, T(type));
        EXPECT_EQ(state().inputData, sample) << type;
    }
    // Eleven type changes give eleven published states, one for each event.
    EXPECT_EQ(published.size(), qsizetype(samples.size()));
}

TEST_F(BarcodeBloc, DataIsCheckedForTheSymbologyAndThePaper)
{
    add(PrintBarcodeEvent::barcodeTypeChange(T(T::ean13)));
    // The weighted sum of 123456784012 is 21 + 3 x 22 = 87, so the check digit must be 3. The
    // refused change leaves the earlier data in place.
    add(PrintBarcodeEvent::dataChange("1234567840124")); // wrong check digit
    EXPECT_EQ(state().inputData, "1234567840123");
    EXPECT_EQ(ToastService::toasts().last(), "EAN-13:" + translate("inputDataFormatErr"));
    add(PrintBarcodeEvent::dataChange(""));
    EXPECT_EQ(state().inputData, "1234567840123");
    add(PrintBarcodeEvent::dataChange("2345678901234"));
    EXPECT_EQ(state().inputData, "2345678901234");

    // CODE 128 that needs 24 x 11 + 13 modules > 360 dots at width 2.
    add(PrintBarcodeEvent::barcodeTypeChange(T(T::code128)));
    // The EAN-13 refusals above left toasts behind; without clearing them the exact list
    // comparison below would fail.
    ToastService::clearRecord();
    // 22 letters plus start and check make 24 characters, so 277 modules or 554 dots at width 2.
    // The characters are valid for CODE 128, which is why the toast is about the paper and not the
    // format.
    add(PrintBarcodeEvent::dataChange("ABCDEFGHIJKLMNOPQRSTUV"));
    EXPECT_EQ(state().inputData, "123456789012");
    EXPECT_EQ(ToastService::toasts(), QStringList{translate("printDataExceedsPaperWidth")});
    EXPECT_EQ(published.size(), 6) << "every event publishes, refusals included";
}

TEST_F(BarcodeBloc, TypedModuleWidthAndBarHeightAreRangeChecked)
{
    struct Case {
        bool width;
        QString typed;
        int kept;
        const char *toast; // none: accepted
    };
    // The initial data takes 11 x 8 + 13 = 101 modules. Width 3 needs 303 dots and fits in 360,
    // while width 6 is within the typed range but needs 606 and is refused for the paper instead.
    const std::vector<Case> cases = {
        {true, "7", 2, "barcodeWidthRange"},  {true, "1", 2, "barcodeWidthRange"},   {true, "abc", 2, "barcodeWidthRange"},
        {true, "", 2, "barcodeWidthRange"},   {true, "2.5", 2, "barcodeWidthRange"}, {true, "3", 3, nullptr},
        {true, "6", 2, "printDataExceedsPaperWidth"}, // 101 x 6 > 360
        {false, "abc", 80, "barcodeHeightRange"}, {false, "0", 80, "barcodeHeightRange"},
        {false, "256", 80, "barcodeHeightRange"}, {false, "255", 255, nullptr},
    };
    int rejections = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        ToastService::clearRecord();
        // The fresh bloc also restores width 2, height 80 and a rejection count of 0, which the
        // kept values and the count of 1 or 0 below depend on.
        bloc = nullptr;
        bloc = std::make_unique<PrinterBarcodeBloc>(); // no toast held back from the case before
        add(c.width ? PrintBarcodeEvent::changeBarcodeWidth(c.typed) : PrintBarcodeEvent::changeBarcodeHeight(c.typed));
        EXPECT_EQ(c.width ? state().barcodeParam.barcodeWidth : state().barcodeParam.barcodeHeight, c.kept);
        EXPECT_EQ(ToastService::toasts(), c.toast ? QStringList{translate(c.toast)} : QStringList{});
        EXPECT_EQ(state().validationRejectionCount, c.toast ? 1 : 0);
        rejections += c.toast ? 1 : 0;
    }
    // Nine of the eleven cases name a toast; the accepted ones are width 3 and height 255.
    EXPECT_EQ(rejections, 9);
}

TEST_F(BarcodeBloc, ChangesThatWidenTheSymbolMustFitThePaper)
{
    // The margin is given in millimetres and converted at 8 dots each. 19 mm gives 202 + 152 = 354
    // dots and is the largest margin that fits.
    add(PrintBarcodeEvent::changeLeftMargin(20)); // 101 x 2 + 160 = 362 > 360
    EXPECT_EQ(state().leftPadding, 0);
    add(PrintBarcodeEvent::changeLeftMargin(19));
    EXPECT_EQ(state().leftPadding, 19);

    add(PrintBarcodeEvent::barcodeTypeChange(T(T::qrCode)));
    // The margin of 19 survives the type change. Left in place it would add 152 dots to the 336 of
    // the next step, and the size change would be refused.
    add(PrintBarcodeEvent::changeLeftMargin(0));
    add(PrintBarcodeEvent::qrCodeSizeChange(QrSizeClass(16))); // 21 x 16 = 336
    EXPECT_EQ(state().qrcodeStyle.size, QrSizeClass(16));
    add(PrintBarcodeEvent::changeLeftMargin(4)); // 336 + 32
    EXPECT_EQ(state().leftPadding, 0);
    // Nine digits still fit the 21-module symbol at the highest level. A step up to 25 modules
    // would need 400 dots at size 16.
    add(PrintBarcodeEvent::eccLevelChange(QrCodeEccLevelClass(3)));
    EXPECT_EQ(state().qrcodeStyle.eccLevel, QrCodeEccLevelClass(3));

    add(PrintBarcodeEvent::barcodeTypeChange(T(T::pdf417)));
    add(PrintBarcodeEvent::changePDF417Width(PDF417WidthHeightType(8)));
    // The expected result is taken from the module counter. Even one column is 17 + 69 = 86
    // modules, or 688 dots at width 8, more than the 360 available.
    const bool fitsAt8 = state().pdf417type.width == PDF417WidthHeightType(8);
    EXPECT_EQ(fitsAt8, BarcodeModuleCounter::getPDF417WidthIsValid("123456789", 360, 8, 0, PDF417GradeModeType(0)));
    // The columns set the symbol's width and, with the rows, what it holds: checked as a
    // widening change; the row height is taken as it comes.
    add(PrintBarcodeEvent::changePDF417Width(PDF417WidthHeightType(2)));
    add(PrintBarcodeEvent::changePDF417Col(PDF417RowColumnType(2))); // (17 x 2 + 69) x 2 = 206
    EXPECT_EQ(state().pdf417type.column, PDF417RowColumnType(2));
    // 17 x 30 + 69 = 579 modules at width 2. The refusal keeps the two columns set before, and the
    // row checks below rely on them.
    add(PrintBarcodeEvent::changePDF417Col(PDF417RowColumnType(30))); // 1158 dots
    EXPECT_EQ(state().pdf417type.column, PDF417RowColumnType(2));
    add(PrintBarcodeEvent::changePDF417Row(PDF417RowColumnType(30)));
    EXPECT_EQ(state().pdf417type.row, PDF417RowColumnType(30));
    add(PrintBarcodeEvent::changePDF417Row(PDF417RowColumnType(1))); // two codewords cannot hold the data
    EXPECT_EQ(state().pdf417type.row, PDF417RowColumnType(30));
    add(PrintBarcodeEvent::changePDF417Height(PDF417WidthHeightType(8)));
    EXPECT_EQ(state().pdf417type.height, PDF417WidthHeightType(8));
}

TEST_F(BarcodeBloc, TheSameToastIsNotRepeatedWithinTwoSeconds)
{
    add(PrintBarcodeEvent::changeBarcodeWidth("9"));
    add(PrintBarcodeEvent::changeBarcodeWidth("9"));
    // The second identical refusal adds no toast.
    EXPECT_EQ(ToastService::toasts(), QStringList{translate("barcodeWidthRange")});
    add(PrintBarcodeEvent::changeBarcodeHeight("x"));
    add(PrintBarcodeEvent::changeBarcodeWidth("9"));
    // The width toast comes back once the height toast has been shown in between, so the
    // comparison is with the latest toast and not with each one shown in the last two seconds.
    EXPECT_EQ(ToastService::toasts(),
              (QStringList{translate("barcodeWidthRange"), translate("barcodeHeightRange"), translate("barcodeWidthRange")}));
    // Holding back a toast does not affect the counter: all four refusals are counted, though
    // three toasts were shown.
    EXPECT_EQ(state().validationRejectionCount, 4);
}

TEST_F(BarcodeBloc, JobsCarryTheEscPosCommandsOfTheType)
{
    BarcodeState qr = BarcodeState::initial().copyWith({.barcodeType = T(T::qrCode), .inputData = "123456789"});
    // The stored length 0x0c covers the nine digits and the three bytes 0x31 0x50 0x30. The CR LF
    // after the data is not counted.
    EXPECT_EQ(PrinterBarcodeBloc::buildCommands(qr),
              bytes({0x1b, 0x61, 1, 0x1d, 0x4c, 0, 0,                      //
                     0x1d, 0x28, 0x6b, 3, 0, 0x31, 0x43, 3,                 // module size
                     0x1d, 0x28, 0x6b, 3, 0, 0x31, 0x45, 0,                 // level L
                     0x1d, 0x28, 0x6b, 0x0c, 0, 0x31, 0x50, 0x30,           // store 9 + 3
                     0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x0d, 0x0a, //
                     0x1d, 0x28, 0x6b, 3, 0, 0x31, 0x51, 0x30,              // print
                     0, 10, 0, 10, 0, 10, 0, 10, 0, 10}));
    // Outside ASCII the stored length counts UTF-8 bytes.
    const QByteArray wide = PrinterBarcodeBloc::buildCommands(qr.copyWith({.inputData = "汉字"}));
    // Offset 23 skips alignment (3 bytes), margin (4), module size (8) and level (8). The two
    // characters take six bytes in UTF-8, so the length is 9.
    EXPECT_EQ(wide.mid(23, 8), bytes({0x1d, 0x28, 0x6b, 6 + 3, 0, 0x31, 0x50, 0x30}));

    const BarcodeState codabar =
        BarcodeState::initial().copyWith({.barcodeType = T(T::codabar), .inputData = "1234567+-32", .leftPadding = 10});
    // A margin of 10 mm becomes 80 dots, sent low byte first as 0x50 0x00. The length 13 is the
    // eleven typed characters plus the start letter D and stop letter A that the job adds; the CR
    // LF is again outside the count.
    QByteArray expected = bytes({0x1b, 0x61, 1, 0x1d, 0x4c, 0x50, 0x00, 0x1d, 0x77, 2, 0x1d, 0x68, 80, 0x1d, 0x48, 2,
                                 0x1d, 0x66, 0, 0x1d, 0x6b, 0x47, 13});
    expected += "D1234567+-32A\r\n";
    for (int i = 0; i < 6; ++i)
        expected += bytes({0, 10});
    EXPECT_EQ(PrinterBarcodeBloc::buildCommands(codabar), expected);

    const QByteArray code128 = PrinterBarcodeBloc::buildCommands(BarcodeState::initial());
    // Offset 19 skips the alignment, margin, width, height, text position and font commands: 3 + 4
    // + 3 + 3 + 3 + 3 bytes.
    EXPECT_EQ(code128.mid(19, 4 + 12), bytes({0x1d, 0x6b, 0x49, 12}) + "123456789012") << "sent as typed, no code set";
    EXPECT_EQ(code128.size(), 19 + 4 + 12 + 12);

    // Rows, columns, width, height and level all have different values, so two fields swapped in
    // the job would show up in the comparison.
    const BarcodeState pdf = BarcodeState::initial().copyWith(
        {.barcodeType = T(T::pdf417),
         .pdf417type = PDF417Type{PDF417RowColumnType(5), PDF417RowColumnType(6), PDF417WidthHeightType(4),
                                  PDF417WidthHeightType(7), PDF417GradeModeType(8)},
         .inputData = "AB",
         .alignType = BarcodeAlignType(2)});
    EXPECT_EQ(PrinterBarcodeBloc::buildCommands(pdf),
              bytes({0x1b, 0x61, 2, 0x1d, 0x4c, 0, 0,            //
                     0x1d, 0x28, 0x6b, 3, 0, 0x30, 0x42, 5,       // rows
                     0x1d, 0x28, 0x6b, 3, 0, 0x30, 0x41, 6,       // columns
                     0x1d, 0x28, 0x6b, 3, 0, 0x30, 0x43, 4,       // module width
                     0x1d, 0x28, 0x6b, 3, 0, 0x30, 0x44, 7,       // row height
                     0x1d, 0x28, 0x6b, 4, 0, 0x30, 0x45, 0, 8,    // level 8
                     0x1d, 0x28, 0x6b, 5, 0, 0x30, 0x50, 0x30, 'A', 'B', 0x0d, 0x0a, //
                     0x1d, 0x28, 0x6b, 3, 0, 0x30, 0x51, 0x30, 0x1b, 0x53, //
                     0, 10, 0, 10, 0, 10, 0, 10, 0, 10}));
    // 0xff must come out as two digits, which a sign-extended char would not give.
    EXPECT_EQ(PrinterBarcodeBloc::commandHex(bytes({0x1b, 0x61, 0xff})), "1b 61 ff");
}

TEST_F(BarcodeBloc, APrintReachesEveryBatchPrinter)
{
    // The second printer is added before connecting, so that the connection takes in both.
    sim.addDevice(usbDevice("q", 2));
    connectPrinter();
    printAndWait(2);
    const QByteArray job = PrinterBarcodeBloc::buildCommands(state());
    EXPECT_EQ(printedBytes("p"), job);
    EXPECT_EQ(printedBytes("q"), job);
    EXPECT_TRUE(ToastService::toasts().isEmpty()) << "a successful print shows nothing";
    EXPECT_EQ(requestsTo("PrinterOpen", "p"), 1) << "reconnected first";
}

TEST_F(BarcodeBloc, APrinterThatRefusesMakesThePrintFail)
{
    sim.addDevice(usbDevice("q", 2));
    connectPrinter();
    // The rule matches on function and device, so writes to "p" still succeed.
    zuno_sim::ScriptRule refuse;
    refuse.funcname = "WriteData";
    refuse.deviceId = "q";
    refuse.code = 5;
    sim.addRule(refuse);
    printAndWait(2);
    // One refusing printer is enough for the failure toast, and it is shown once for the whole
    // job.
    EXPECT_EQ(ToastService::toasts(), QStringList{translate("printFailed")});
    EXPECT_EQ(printedBytes("p"), PrinterBarcodeBloc::buildCommands(state())) << "the other printer still printed";
}

TEST_F(BarcodeBloc, APrintWithoutPrintersOrTooWideSendsNothing)
{
    printAndWait(0);
    EXPECT_EQ(ToastService::toasts(), QStringList{translate("printFailed")});

    connectPrinter();
    ToastService::clearRecord();
    // The CODE 39 sample is 13 x (11 + 2) = 169 modules, or 338 dots at width 2. It fits the
    // initial 360 dots, so the type change is accepted before the paper narrows to 180.
    add(PrintBarcodeEvent::barcodeTypeChange(T(T::code39)));
    paperWidthModel();
    sim.setKey("p", 153, {0xb4, 0x00}); // 180 dots: the sample no longer fits
    readPaperWidth();
    EXPECT_EQ(state().paperDotWidth.dotWidth, 180);
    // Drops the requests recorded so far, so the count of zero below speaks for this print alone.
    sim.clearRecords();
    ToastService::clearRecord();
    printAndWait(0);
    // Reading a narrower paper leaves the symbol as it was; the print checks the fit again and
    // stops before writing.
    EXPECT_EQ(ToastService::toasts(), QStringList{translate("printDataExceedsPaperWidth")});
    EXPECT_EQ(sim.requests("WriteData").size(), 0u);
}

TEST_F(BarcodeBloc, ThePaperWidthIsReadFromTheFirstPrinter)
{
    paperWidthModel();
    // The two bytes are low byte first: 0x40 0x02 is 0x0240, or 576.
    connectPrinter({{153, {0x40, 0x02}}});
    readPaperWidth();
    EXPECT_EQ(state().paperDotWidth, (PaperOption{"80MM", 576}));
    EXPECT_TRUE(ToastService::toasts().isEmpty());

    sim.setKey("p", 153, {0x10, 0x02}); // 528: a width the table does not name
    readPaperWidth();
    // A width without a label is still used as read, with an empty name and no fallback.
    EXPECT_EQ(state().paperDotWidth, (PaperOption{"", 528}));
}

TEST_F(BarcodeBloc, AnUnknownPaperWidthFallsBackTo576)
{
    struct Case {
        const char *what;
        std::function<void()> arrange;
        const char *toast;
    };
    const std::vector<Case> cases = {
        {"no printer", [] {}, "ConnectPrint"},
        {"value 0", [this] { paperWidthModel(); connectPrinter({{153, {0, 0}}}, {}, "p1"); }, "paperLengthNotDetected"},
        {"no such parameter", [this] { useModel(Json{{"BasicSettingConfig", Json::array()}}); connectPrinter({}, {}, "p2"); },
         "paperLengthNotDetected"},
        {"unreadable reply", [this] {
             paperWidthModel();
             // The printer holds a valid 576 here, the same number as the fallback, so in this
             // case it is the toast that shows the reply was rejected.
             connectPrinter({{153, {0x40, 0x02}}}, {}, "p3");
             zuno_sim::ScriptRule r;
             r.funcname = "WriteAndReadDataExist";
             r.code = 716;
             r.merge = nlohmann::json{{"data", "zz"}};
             sim.addRule(r);
         }, "paperLengthNotDetected"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture. Connections, rows and reply rules from one case would
        // otherwise change the outcome of the next.
        resetState();
        rows.clear();
        sim.clearRules();
        // A new bloc starts at 360 dots, so finding 576 afterwards proves the fallback was applied
        // and not left over from the case before.
        bloc = std::make_unique<PrinterBarcodeBloc>();
        QObject::connect(bloc.get(), &PrinterBarcodeBloc::stateChanged, [this](const BarcodeState &s) { published.append(s); });
        ToastService::clearRecord();
        c.arrange();
        readPaperWidth();
        EXPECT_EQ(state().paperDotWidth.dotWidth, 576);
        EXPECT_EQ(ToastService::toasts().last(), translate(c.toast));
    }
}

TEST_F(BarcodeBloc, AReadThatEndsAfterTheDialogIsGonePublishesNothing)
{
    paperWidthModel();
    connectPrinter({{153, {0x40, 0x02}}});
    zuno_sim::ScriptRule hold;
    hold.funcname = "WriteAndReadDataExist";
    hold.hold = true;
    const int rule = sim.addRule(hold);
    add(PrintBarcodeEvent::readPaperWidth());
    // Makes sure the read has reached the printer and is waiting there. Otherwise the bloc could
    // be destroyed before the read had started, and the test would prove nothing.
    ASSERT_TRUE(testsupport::waitUntil([&] { return sim.ruleHits(rule) == 1; }));
    // Later events are not held back by the read.
    add(PrintBarcodeEvent::changeAlign(BarcodeAlignType(2)));
    EXPECT_EQ(state().alignType, BarcodeAlignType(2));
    // The order matters: the bloc goes first and the held reply is released afterwards, so the
    // reply arrives with no dialog to receive it.
    bloc.reset();
    sim.release(rule);
    testsupport::pumpEvents(std::chrono::milliseconds(200));
    // The one published state is the alignment change made while the read was waiting.
    EXPECT_EQ(published.size(), 1);
    EXPECT_TRUE(ToastService::toasts().isEmpty());
}

} // namespace
