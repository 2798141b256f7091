// The print barcode dialog on screen: rows by type, committed text inputs, the margin slider,
// the preview (decoded back from what was drawn) and the page's start.
#define ZX_USE_UTF8
#include "device_tools/print_barcode/barcode_preview.h"
#include "device_tools/print_barcode/print_barcode_body.h"
#include "device_tools/print_barcode/print_barcode_page.h"
#include "device_tools/print_barcode/print_common_input_widget.h"
#include "device_tools/print_barcode/print_common_select_widget.h"

#include "device_tools/print_barcode/barcode_checks.h"
#include "ui_kit/ins_button.h"

#include "tools_print/screen_fixture.h"

#include <ZXing/ReadBarcode.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>

#include <gtest/gtest.h>

namespace {

using printtest::Json;
using printtest::ScreenTest;
using Row = PrintBarcodeBody::Row;
using T = BarcodeTypeClass;

// What ZXing reads back from an image; empty when it reads nothing.
QString decode(const QImage &image, ZXing::BarcodeFormat format)
{
    // Grayscale8 holds one byte per pixel, the layout ImageFormat::Lum stands for. ImageView keeps
    // a pointer to the pixels without copying them, so gray has to stay alive until ReadBarcode
    // has returned.
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    // The row stride is passed because QImage pads each row to a multiple of four bytes: a row 310
    // pixels wide takes 312 bytes. Without it the reader would take rows as packed and see a
    // slanted image.
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                int(gray.bytesPerLine()));
    // Limiting the hints to one format makes a symbol drawn in another symbology come back empty,
    // so a comparison of the text also checks the type.
    const ZXing::Result result = ZXing::ReadBarcode(view, ZXing::DecodeHints().setFormats(format).setTryHarder(true));
    return result.isValid() ? QString::fromStdString(result.text()) : QString();
}

// The bytes ZXing reads from an image; none when it reads nothing.
std::optional<QByteArray> decodeBytes(const QImage &image, ZXing::BarcodeFormat format)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                int(gray.bytesPerLine()));
    // The raw bytes are wanted here and not text(), because text() depends on which character set
    // the reader assumes, while a comparison with a print job needs the exact content.
    const ZXing::Result result = ZXing::ReadBarcode(view, ZXing::DecodeHints().setFormats(format).setTryHarder(true));
    // nullopt means that no symbol was read, which the caller can tell apart from a symbol whose
    // content is empty.
    if (!result.isValid())
        return std::nullopt;
    const auto &bytes = result.bytes();
    // This QByteArray constructor copies the bytes, so the returned array stays valid after result
    // is gone.
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

// The data of the symbol store command (GS ( k ... fn 80) of a printed job: the bytes the
// printer puts into the symbol.
QByteArray storedSymbolData(const QByteArray &job, char symbology)
{
    const QByteArray head = QByteArray("\x1d\x28\x6b", 3);
    // The search resumes one byte after a rejected head, so commands of other functions or
    // symbologies are passed over until the store command is found.
    for (qsizetype at = job.indexOf(head); at >= 0; at = job.indexOf(head, at + 1)) {
        // A store command starts with eight fixed bytes: the three of the head, two of length,
        // then symbology, 0x50 and 0x30. The size test stands first so that a head cut off at the
        // end of the job is skipped before its bytes are indexed.
        if (at + 8 > job.size() || job[at + 5] != symbology || job[at + 6] != 0x50 || job[at + 7] != 0x30)
            continue;
        // The length is low byte first and counts the three bytes after it as well as the data,
        // hence the minus 3: for "plain 42" the bytes 11 and 0 give 11 - 3 = 8. uchar is needed
        // because a signed char would turn a low byte of 200 into -56.
        const int length = uchar(job[at + 3]) + 256 * uchar(job[at + 4]) - 3;
        return job.mid(at + 8, length);
    }
    // No store command for this symbology gives an empty array, which differs from any non-empty
    // data a test expects.
    return {};
}

// Fixture around one open page. body(), shown() and typeAndLeave() all go through page, so a test
// calls openPage() before it uses them, and connectPrinter() before that when it prints.
class BarcodeScreen : public ScreenTest {
protected:
    // Without a list the page offers its own eleven types and starts on CODE 128; a list given
    // here replaces them, and its first entry becomes the selected type.
    PrintBarcodePage *openPage(std::optional<QList<T>> types = std::nullopt)
    {
        page = new PrintBarcodePage(std::move(types), window());
        showInWindow(page);
        // The paper-width read finishes (no printer: 576 dots).
        EXPECT_TRUE(testsupport::waitUntil([&] { return page->bloc()->state().paperDotWidth.dotWidth == 576; }));
        return page;
    }
    PrintBarcodeBody *body() const { return page->body(); }
    // isVisibleTo(page) tells whether the row would be visible if the page were, so the answer
    // reflects the row's own hiding and not the state of the window.
    bool shown(Row row) const { return body()->row(row)->isVisibleTo(page); }
    // Types into the row's field and leaves it.
    void typeAndLeave(Row row, const QString &text)
    {
        QLineEdit *field = body()->input(row)->field();
        field->setFocus();
        // The value is committed when focus leaves, so the field must really have it first. A
        // failing ASSERT leaves this helper but not the calling test.
        ASSERT_TRUE(testsupport::waitUntil([&] { return field->hasFocus(); }, std::chrono::milliseconds(2000)));
        // Selecting the old text lets the del() in QTest_keyClicks remove all of it; otherwise the
        // new characters would be added to the old value.
        field->selectAll();
        QTest_keyClicks(field, text);
        // The print button serves as another widget to hold the focus. It isn't clicked, so
        // leaving the field this way prints nothing.
        body()->printButton()->setFocus();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !field->hasFocus(); }, std::chrono::milliseconds(2000)));
    }
    // Typing as the keyboard does it: every character an edit.
    static void QTest_keyClicks(QLineEdit *field, const QString &text)
    {
        // del() removes the selection, or just one character after the cursor when nothing is
        // selected, so callers select the whole text beforehand.
        field->del();
        for (const QChar c : text)
            field->insert(QString(c));
        // The signal carries what the field now holds and not the argument, since insert()
        // validates each step and the two can differ.
        emit field->textEdited(field->text());
    }
    void choose(PropertySelectorRow *selector, int value)
    {
        // Options are looked up by value because the popup wants a position, and positions depend
        // on the list in use: CODE 128 is last among the nine linear types but not necessarily in
        // the full list.
        const auto &items = selector->select()->params().items;
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items[i].value.toInt() == value) {
                ASSERT_TRUE(selector->select()->openList());
                selector->select()->popup()->choose(int(i));
                return;
            }
        }
        // Reached when no option has the value. Failing here keeps a test from running on with the
        // earlier selection.
        FAIL() << "no option " << value;
    }
    QPointer<PrintBarcodePage> page;
};

TEST_F(BarcodeScreen, TheOneDimensionalListOffersNineSymbologiesAndNoTwoDimensionalRows)
{
    openPage(T::oneDimensional());
    const auto &items = body()->typeSelector()->select()->params().items;
    QStringList titles;
    for (const SelItem &item : items)
        titles.append(item.label);
    EXPECT_EQ(titles, (QStringList{"UPC-A", "UPC-E", "EAN-13", "EAN-8", "CODE 39", "ITF", "CODABAR", "CODE 93", "CODE 128"}));
    EXPECT_EQ(page->bloc()->state().barcodeType, T(T::upcA)) << "the first type of the list";
    EXPECT_EQ(body()->input(Row::data)->field()->text(), "123456789012");
    for (const int type : {T::upcE, T::ean13, T::code39, T::itf, T::codabar, T::code93, T::code128}) {
        choose(body()->typeSelector(), type);
        // None of the seven rows for QR code and PDF417 may appear, whichever linear type is
        // picked, while the position of the readable text stays on offer.
        for (const Row row : {Row::qrSize, Row::qrLevel, Row::pdfColumns, Row::pdfRows, Row::pdfRowHeight,
                              Row::pdfModuleWidth, Row::pdfLevel})
            EXPECT_FALSE(shown(row)) << type;
        EXPECT_TRUE(shown(Row::hri));
    }
}

TEST_F(BarcodeScreen, SwitchingToQrShowsItsRowsAndSample)
{
    openPage();
    // Eleven is the nine linear types plus QR code and PDF417.
    EXPECT_EQ(body()->typeSelector()->select()->params().items.size(), 11);
    for (const Row row : {Row::hri, Row::hriFont, Row::barcodeWidth, Row::barcodeHeight})
        EXPECT_TRUE(shown(row));
    EXPECT_FALSE(shown(Row::qrSize));
    choose(body()->typeSelector(), T::qrCode);
    for (const Row row : {Row::hri, Row::hriFont, Row::barcodeWidth, Row::barcodeHeight, Row::pdfLevel})
        EXPECT_FALSE(shown(row));
    EXPECT_TRUE(shown(Row::qrSize));
    EXPECT_TRUE(shown(Row::qrLevel));
    EXPECT_TRUE(shown(Row::data));
    EXPECT_TRUE(shown(Row::alignment));
    // Changing the type also replaces the data: the twelve digits of CODE 128 give way to the
    // sample of the QR code.
    EXPECT_EQ(body()->input(Row::data)->field()->text(), "123456789");
    EXPECT_EQ(body()->selector(Row::qrSize)->select()->shownLabel(), "3");
    EXPECT_EQ(body()->selector(Row::qrLevel)->select()->shownLabel(), "(LevelL)");
    choose(body()->selector(Row::qrLevel), 2);
    // State and screen are checked separately, since the choice has to reach the bloc as value 2
    // and return to the selector as the label for level Q.
    EXPECT_EQ(page->bloc()->state().qrcodeStyle.eccLevel, QrCodeEccLevelClass(2));
    EXPECT_EQ(body()->selector(Row::qrLevel)->select()->shownLabel(), "(LevelQ)");

    // Going straight from QR code to PDF417 shows that the rows of the type just left are hidden
    // again.
    choose(body()->typeSelector(), T::pdf417);
    for (const Row row : {Row::pdfColumns, Row::pdfRows, Row::pdfRowHeight, Row::pdfModuleWidth, Row::pdfLevel})
        EXPECT_TRUE(shown(row));
    EXPECT_FALSE(shown(Row::qrSize));
}

TEST_F(BarcodeScreen, ARefusedModuleWidthReturnsToTheKeptWidth)
{
    openPage();
    // The record is emptied first because the next check compares the whole list and so proves
    // that one refusal raises exactly one toast.
    ToastService::clearRecord();
    typeAndLeave(Row::barcodeWidth, "9");
    EXPECT_EQ(ToastService::toasts(), QStringList{translate("barcodeWidthRange")});
    // The field is rewritten from the state, which still holds 2, so the refused 9 doesn't stay on
    // screen as if it applied.
    EXPECT_EQ(body()->input(Row::barcodeWidth)->field()->text(), "2");
    typeAndLeave(Row::barcodeWidth, "3");
    EXPECT_EQ(page->bloc()->state().barcodeParam.barcodeWidth, 3);
    EXPECT_EQ(body()->input(Row::barcodeWidth)->field()->text(), "3");
    typeAndLeave(Row::barcodeHeight, "abc");
    // last() is used because the toast about the width is still in the record.
    EXPECT_EQ(ToastService::toasts().last(), translate("barcodeHeightRange"));
    EXPECT_EQ(body()->input(Row::barcodeHeight)->field()->text(), "80");
}

TEST_F(BarcodeScreen, TypedDataCountsOnlyOnceTheFieldIsLeft)
{
    connectPrinter();
    openPage();
    QLineEdit *field = body()->input(Row::data)->field();
    field->setFocus();
    ASSERT_TRUE(testsupport::waitUntil([&] { return field->hasFocus(); }, std::chrono::milliseconds(2000)));
    field->selectAll();
    QTest_keyClicks(field, "ABC");
    EXPECT_EQ(field->text(), "ABC");
    EXPECT_EQ(page->bloc()->state().inputData, "123456789012") << "nothing raised while typing";

    // A print now uses the data held in the state.
    page->bloc()->add(PrintBarcodeEvent::print());
    // The print event was added to the bloc directly, so the focus is still in the field and "ABC"
    // is not committed when the job is built.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !printedBytes().isEmpty(); }));
    EXPECT_TRUE(printedBytes().contains("123456789012"));
    EXPECT_FALSE(printedBytes().contains("ABC"));

    // Moving the focus away is the commit: the state takes over "ABC" now, too late for the job
    // above.
    body()->printButton()->setFocus();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !field->hasFocus(); }, std::chrono::milliseconds(2000)));
    EXPECT_EQ(page->bloc()->state().inputData, "ABC");
}

TEST_F(BarcodeScreen, AStateArrivingWhileTheOperatorTypesKeepsTheTypedText)
{
    openPage();
    QLineEdit *field = body()->input(Row::data)->field();
    field->setFocus();
    ASSERT_TRUE(testsupport::waitUntil([&] { return field->hasFocus(); }, std::chrono::milliseconds(2000)));
    field->selectAll();
    QTest_keyClicks(field, "HELLO");
    // A late state: the paper-width read finishing, another control changed meanwhile.
    page->bloc()->add(PrintBarcodeEvent::readPaperWidth());
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->bloc()->state().paperDotWidth.dotWidth == 576; }));
    page->bloc()->add(PrintBarcodeEvent::changeAlign(BarcodeAlignType(2)));
    // Pumping events gives both state changes time to reach the widgets. Checking at once could
    // miss a field that is overwritten a moment later.
    testsupport::pumpEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(field->text(), "HELLO") << "what is typed stays";
    body()->printButton()->setFocus();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !field->hasFocus(); }, std::chrono::milliseconds(2000)));
    EXPECT_EQ(page->bloc()->state().inputData, "HELLO");
    EXPECT_EQ(field->text(), "HELLO");
}

TEST_F(BarcodeScreen, RefusedDataIsReplacedByTheKeptData)
{
    openPage();
    ToastService::clearRecord();
    typeAndLeave(Row::data, "中文");
    // The message starts with the name of the selected type, here CODE 128, which can't encode
    // Chinese characters.
    EXPECT_EQ(ToastService::toasts(), QStringList{"CODE 128:" + translate("inputDataFormatErr")});
    EXPECT_EQ(body()->input(Row::data)->field()->text(), "123456789012");
}

TEST_F(BarcodeScreen, TheSliderSetsTheMarginAndSpringsBackWhenRefused)
{
    openPage();
    body()->marginSlider()->setValue(12);
    // The state is read right after setValue() without waiting, so the slider's change has to be
    // handled synchronously.
    EXPECT_EQ(page->bloc()->state().leftPadding, 12);
    EXPECT_EQ(body()->marginLabel()->text(), "12 " + translate("unit_mm"));
    // 68 mm is 544 dots at 8 dots per mm. The twelve digits take 101 modules (start 11, six digit
    // pairs 66, check 11, stop 13), 202 dots at module width 2, and 202 + 544 = 746 exceeds the
    // 576 dots of the paper. At 12 mm the sum is 96 + 202 = 298, which fits.
    body()->marginSlider()->setValue(68); // 101 x 2 + 544 > 576
    EXPECT_EQ(page->bloc()->state().leftPadding, 12);
    EXPECT_EQ(body()->marginSlider()->value(), 12);
    // 68 lies within the slider's own range, so the return to 12 comes from the refusal in the
    // state and not from the slider limiting its value.
    EXPECT_EQ(body()->marginSlider()->maximum(), 68);
}

TEST_F(BarcodeScreen, ThePreviewDrawsASymbolThatReadsBackAsTheData)
{
    openPage();
    const BarcodePreview *preview = body()->preview();
    struct Case {
        int type;
        ZXing::BarcodeFormat format;
        QString read; // what a reader gives back for the sample
    };
    // EAN and UPC symbols end in a check digit, so the text read back includes it. For EAN-8, 3 x
    // (1+3+5+7) + (2+4+6) = 60 is already a multiple of ten, which makes the last digit of
    // 12345670 a 0.
    const std::vector<Case> cases = {
        {T::code128, ZXing::BarcodeFormat::Code128, "123456789012"},
        {T::ean13, ZXing::BarcodeFormat::EAN13, "1234567840123"},
        {T::ean8, ZXing::BarcodeFormat::EAN8, "12345670"},
        {T::upcA, ZXing::BarcodeFormat::UPCA, "123456789012"},
        {T::upcE, ZXing::BarcodeFormat::UPCE, "01234565"},
        {T::code39, ZXing::BarcodeFormat::Code39, "123+A$334-5"},
        {T::code93, ZXing::BarcodeFormat::Code93, "123456789"},
        {T::itf, ZXing::BarcodeFormat::ITF, "1234567890"},
        {T::qrCode, ZXing::BarcodeFormat::QRCode, "123456789"},
        {T::pdf417, ZXing::BarcodeFormat::PDF417, "123456789"},
    };
    for (const Case &c : cases) {
        // Picking a type loads its sample data, so the loop sets no data of its own and each
        // expected text belongs to that sample.
        choose(body()->typeSelector(), c.type);
        EXPECT_EQ(preview->symbolImage().size(), QSize(300, 80)) << "a sample fits its box";
        EXPECT_EQ(decode(preview->symbolImage(), c.format), c.read) << c.type;
    }
    choose(body()->typeSelector(), T::codabar);
    // Codabar encloses its data in start and stop characters, so the test looks for the data
    // inside the text read and doesn't demand equality.
    EXPECT_TRUE(decode(preview->symbolImage(), ZXing::BarcodeFormat::Codabar).contains("1234567+-32"));

    // Data typed by the operator is drawn once accepted.
    choose(body()->typeSelector(), T::code128);
    typeAndLeave(Row::data, "Hello-42");
    EXPECT_EQ(decode(preview->symbolImage(), ZXing::BarcodeFormat::Code128), "Hello-42");
    // Every accepted datum is drawn, the short UPC-E form included.
    choose(body()->typeSelector(), T::upcE);
    typeAndLeave(Row::data, "123455");
    // Six digits are completed with number system 0 and a check digit. A final 5 expands 123455 to
    // 0 12345 00005, and 3 x (0+2+4+0+0+5) + (1+3+5+0+0) = 42 needs 8 to reach 50, hence 01234558.
    EXPECT_EQ(decode(preview->symbolImage(), ZXing::BarcodeFormat::UPCE), "01234558");
}

TEST_F(BarcodeScreen, TwoDimensionalPreviewsHoldTheBytesThePrinterIsSent)
{
    connectPrinter();
    openPage();
    const BarcodePreview *preview = body()->preview();
    struct Case {
        int type;
        ZXing::BarcodeFormat format;
        char symbology; // the cn byte of the printer's symbol commands
    };
    const Case kinds[] = {{T::qrCode, ZXing::BarcodeFormat::QRCode, 0x31}, {T::pdf417, ZXing::BarcodeFormat::PDF417, 0x30}};
    for (const Case &kind : kinds) {
        choose(body()->typeSelector(), kind.type);
        // The texts differ in how they could be encoded. "Grüße" would also fit Latin-1 with five
        // bytes, but takes seven in UTF-8, so a preview using the shorter encoding would fail the
        // byte comparison although it reads as the same word.
        for (const QString &data : {QStringLiteral("Grüße 中文"), QStringLiteral("Привет"), QStringLiteral("Grüße"),
                                   QStringLiteral("plain 42")}) {
            page->bloc()->add(PrintBarcodeEvent::dataChange(data));
            ASSERT_EQ(page->bloc()->state().inputData, data);
            const std::optional<QByteArray> shown = decodeBytes(preview->symbolImage(), kind.format);
            ASSERT_TRUE(shown.has_value()) << kind.type << " " << data.toStdString() << ": the preview is not blank";
            // printedBytes() keeps growing over the loop. Its size before the click marks where
            // the new job begins, so that the symbol of an earlier round isn't found instead.
            const qsizetype before = printedBytes().size();
            body()->printButton()->click();
            ASSERT_TRUE(testsupport::waitUntil([&] { return printedBytes().size() > before; }));
            const QByteArray sent = storedSymbolData(printedBytes().mid(before), kind.symbology);
            EXPECT_EQ(sent, data.toUtf8()) << "the printer gets UTF-8";
            EXPECT_EQ(*shown, sent) << kind.type << " " << data.toStdString() << ": the preview is the printed symbol";
        }
    }
}

TEST_F(BarcodeScreen, APreviewLargerThanItsBoxKeepsAPixelPerModuleAndScrolls)
{
    struct Case {
        int type;
        QString data;
        ZXing::BarcodeFormat format;
    };
    // 25 letters of CODE 128: 310 modules; a QR code of version 40 (177 modules square).
    const Case cases[] = {{T::code128, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY"), ZXing::BarcodeFormat::Code128},
                          {T::qrCode, QString(2000, QLatin1Char('x')), ZXing::BarcodeFormat::QRCode}};
    for (const Case &c : cases) {
        // The state is built by hand and given to a preview without page or bloc, so the data
        // reaches the drawing without passing the checks on typed input.
        const BarcodeState state = BarcodeState::initial().copyWith({.barcodeType = T(c.type), .inputData = c.data});
        BarcodePreview preview(state);
        // Showing the widget makes Qt lay it out; the scroll bar ranges checked below depend on
        // that layout.
        preview.show();
        const QImage &image = preview.symbolImage();
        ASSERT_FALSE(image.isNull());
        if (c.type == T::code128) {
            // 25 letters take 11 + 25 x 11 + 11 + 13 = 310 modules. With fewer pixels than
            // modules, bars would merge and the symbol could not be read.
            EXPECT_GE(image.width(), int(BarcodeModuleCounter::countModules(c.data, T(c.type))));
            EXPECT_GT(image.width(), BarcodePreview::boxWidth);
        } else {
            EXPECT_GT(image.height(), BarcodePreview::boxHeight);
        }
        EXPECT_EQ(decode(image, c.format), c.data) << c.type << ": the drawn symbol reads back";
        EXPECT_EQ(preview.symbolBox()->width(), BarcodePreview::boxWidth) << "the box keeps its size and scrolls";
        // A maximum above 0 means the content exceeds the visible area. One direction is enough,
        // as the linear symbol is too wide and the square one is at least too high.
        const bool scrolls = preview.symbolBox()->horizontalScrollBar()->maximum() > 0
                             || preview.symbolBox()->verticalScrollBar()->maximum() > 0;
        EXPECT_TRUE(scrolls);
    }
}

TEST_F(BarcodeScreen, TheHumanReadableTextFollowsPositionAndFont)
{
    openPage();
    const BarcodePreview *preview = body()->preview();
    struct Case {
        int hri;
        bool above;
        bool below;
    };
    // The position works like two bits, 1 for above and 2 for below. The round ends on 3, so both
    // labels are visible for the font checks that follow.
    for (const Case &c : std::vector<Case>{{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}}) {
        choose(body()->selector(Row::hri), c.hri);
        EXPECT_EQ(preview->textAbove()->isVisibleTo(page), c.above) << c.hri;
        EXPECT_EQ(preview->textBelow()->isVisibleTo(page), c.below) << c.hri;
    }
    EXPECT_EQ(preview->textAbove()->text(), "123456789012");
    EXPECT_EQ(preview->textAbove()->font().pixelSize(), 15);
    choose(body()->selector(Row::hriFont), 1);
    EXPECT_EQ(preview->textBelow()->font().pixelSize(), 12);
    // QR code: no text however the position is set.
    choose(body()->typeSelector(), T::qrCode);
    // The position is still 3 from the loop, so it is the type alone that hides both labels here.
    EXPECT_FALSE(preview->textAbove()->isVisibleTo(page));
    EXPECT_FALSE(preview->textBelow()->isVisibleTo(page));
    // Changes that do not concern the preview do not redraw it.
    const int draws = preview->drawCount();
    choose(body()->selector(Row::alignment), 0);
    choose(body()->selector(Row::qrSize), 4);
    EXPECT_EQ(preview->drawCount(), draws);
}

TEST_F(BarcodeScreen, PositionAndFontOfTheTextKeepTheScreenSizeAndTheSymbolInPlace)
{
    openPage();
    const BarcodePreview *preview = body()->preview();
    // Events are pumped before measuring because Qt recomputes layouts through posted events;
    // without this the values could date from before the change.
    const auto layoutNow = [&] {
        testsupport::pumpEvents(std::chrono::milliseconds(10));
        return std::pair(page->sizeHint(), preview->symbolBox()->mapTo(page, QPoint()));
    };
    const auto first = layoutNow();
    for (const int font : {1, 0}) {
        choose(body()->selector(Row::hriFont), font);
        // Together with the outer loop this covers all eight combinations. Position 0 hides both
        // labels, so equal measurements show that hidden text keeps its space, as does the smaller
        // font.
        for (const int hri : {1, 2, 3, 0}) {
            choose(body()->selector(Row::hri), hri);
            EXPECT_EQ(layoutNow(), first) << "position " << hri << ", font " << font;
        }
    }
}

TEST_F(BarcodeScreen, TheLongestLabelWidensTheLabelColumn)
{
    // Measured before the file changes, to have the width that the original translations need.
    const int before = PrintBarcodeBody::_getLabelMaxWidth();
    // A translation of one label much longer than all others.
    const QString file = programDir.file("data/app_assets/assets/lang/en-US.json");
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QJsonObject texts = QJsonDocument::fromJson(in.readAll()).object();
    // The file is closed before the same path is written, since some platforms refuse to replace
    // an open file.
    in.close();
    texts["hriFont"] = QString(80, 'W');
    programDir.write("data/app_assets/assets/lang/en-US.json", QJsonDocument(texts).toJson());
    // Switching to another language and back makes the changed en-US texts take effect, even if
    // asking for the language already in use would do nothing.
    ASSERT_TRUE(Localization::instance().setLocale("zh-CN"));
    ASSERT_TRUE(Localization::instance().setLocale("en-US"));
    const int after = PrintBarcodeBody::_getLabelMaxWidth();
    EXPECT_GT(after, before);
    openPage();
    // Every label gets the common width, not just the one with the long text, so the controls
    // beside them stay aligned.
    for (QLabel *label : body()->rowLabels())
        EXPECT_EQ(label->width(), after);
}

TEST_F(BarcodeScreen, ThePrintButtonPrintsOnThePrinters)
{
    connectPrinter();
    openPage();
    body()->printButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !printedBytes().isEmpty(); }));
    // Equality covers the whole job: nothing may be sent before or after the commands built from
    // the current state.
    EXPECT_EQ(printedBytes(), PrinterBarcodeBloc::buildCommands(page->bloc()->state()));
}

} // namespace
