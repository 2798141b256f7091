// The QR setting dialog: the scanner payload, the form rows of each function and the QR code
// it draws, decoded back.
#include "device_tools/qr_setting/qr_setting_page.h"
#include "device_tools/qr_setting/qr_setting_payload_builder.h"

#include "core/tool/localization.h"
#include "ui_kit/design_size.h"
#include "ui_kit/input_widget.h"
#include "ui_kit/select_widget.h"

#include "support/temp_program_dir.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <ZXing/ReadBarcode.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

using qr_setting_payload_builder::buildQrPayload;

// ESC (0x1b) separates the name part of a Wi-Fi payload from the password part, and CR (0x0d) ends
// both the Wi-Fi and the volume payload.
const QString esc(QChar(0x1b));
const QString cr(QChar(0x0d));

// Runs buildQrPayload over a table and compares the whole optional, so a row can expect an exact
// string or no payload at all.
TEST(QrPayload, VolumeAndWifiPayloads)
{
    // The rows fill these fields by position, so their order must match the rows. A payload of
    // nullopt means there is nothing to encode.
    struct Case {
        const char *name;
        QrSettingType type;
        QrVolumeMode mode;
        int volume;
        QString ssid, password;
        std::optional<QString> payload;
    };
    // The markers are spelled out here instead of being taken from the builder, so a changed
    // character in the builder's output fails the test.
    const QString volume = QStringLiteral("#<TOLVEXSetting>#$Volumn$@");
    const QString ssid = QStringLiteral("#<TOLVEXSetting>#$Wi-Fi_SSID$@");
    const QString pwd = QStringLiteral("#$Wi-Fi_PWD$@");
    // "increase" with value 5 must give the marker, "+" and CR: the 5 appears nowhere. A password
    // of two blanks counts as missing, yet " office " keeps its outer blanks, so trimming may
    // decide whether there is a payload but must not alter it. A name that itself ends in ESC is
    // followed by the separator, giving two ESC in a row.
    const Case cases[] = {
        {"increase ignores the value", QrSettingType::volume, QrVolumeMode::increase, 5, {}, {}, volume + "+" + cr},
        {"decrease", QrSettingType::volume, QrVolumeMode::decrease, 1, {}, {}, volume + "-" + cr},
        {"set 8", QrSettingType::volume, QrVolumeMode::set, 8, {}, {}, volume + "8" + cr},
        {"no name", QrSettingType::wifi, QrVolumeMode::increase, 1, {}, "pw", std::nullopt},
        {"blank password", QrSettingType::wifi, QrVolumeMode::increase, 1, "office", "  ", std::nullopt},
        {"blanks kept around the name", QrSettingType::wifi, QrVolumeMode::set, 3, " office ", "pw",
         ssid + " office " + esc + pwd + "pw" + cr},
        {"markers inserted unchanged", QrSettingType::wifi, QrVolumeMode::increase, 1, "a$@#" + esc, "#$@",
         ssid + "a$@#" + esc + esc + pwd + "#$@" + cr},
    };
    for (const Case &c : cases)
        EXPECT_EQ(buildQrPayload(c.type, c.mode, QrVolumeValue(c.volume), c.ssid, c.password), c.payload) << c.name;
}

// What the preview shows, decoded: the code's bytes and error-correction level (none when the
// preview is empty or holds no QR code).
struct Decoded {
    // Raw bytes rather than decoded text, so the comparison does not depend on which character set
    // the decoder would assume.
    QByteArray bytes;
    std::wstring ecLevel;
    bool eci = false; // an ECI header names a character set
    bool operator==(const Decoded &) const = default;
};
// Turns the label's pixmap into an 8-bit gray image and lets ZXing search it for a QR code. Both
// an empty label and an undecodable picture give nullopt.
std::optional<Decoded> decodePreview(QLabel *preview)
{
    const QPixmap pixmap = preview->pixmap();
    if (pixmap.isNull())
        return std::nullopt;
    const QImage gray = pixmap.toImage().convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    // ImageView only refers to the pixels, so gray has to stay alive during the call. The line
    // length is passed because QImage pads its rows to four bytes: a gray image 201 pixels wide
    // takes 204 bytes per row, and reading it as 201 would skew the picture.
    const ZXing::Result result = ZXing::ReadBarcode(
        ZXing::ImageView(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum, int(gray.bytesPerLine())),
        hints);
    if (!result.isValid())
        return std::nullopt;
    const auto &bytes = result.bytes();
    return Decoded{QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())), result.ecLevel(), result.hasECI()};
}

// Holds one open dialog per test. The tests act through the form's widgets and check the result in
// the bloc's state or in the decoded preview.
class QrSettingTest : public testsupport::ProgramDirTest {
protected:
    void SetUp() override
    {
        // The window size is set before the view is built; a test that needs another size or
        // locale therefore replaces the dialog. If the locale cannot be set, the test body is
        // skipped and TearDown deletes a null pointer, which does nothing.
        programDir.copyAssets();
        ASSERT_TRUE(Localization::instance().setLocale(QStringLiteral("en-US")));
        DesignSize::setWindowSize(QSize(1920, 1080));
        dialog = new QrSettingView;
        dialog->present();
    }
    void TearDown() override { delete dialog.data(); }

    QrSettingForm *form() const { return dialog->form(); }
    // Types as the keyboard does (one key event per character, also beyond ASCII).
    static void type(InputWidget *input, const QString &text)
    {
        // Text goes in at the cursor, so a second call on the same input continues what is there:
        // " " and then "k3y" leave " k3y".
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(input->field(), &press);
        }
    }
    static void pick(SelectWidget *select, const QString &title)
    {
        // A failed assertion here leaves only this helper; the calling test goes on with the
        // failure recorded.
        ASSERT_TRUE(select->openList());
        const QList<SelItem> &items = select->params().items;
        // The first item with the wanted label is chosen and the function returns, so FAIL is
        // reached only when no label matches.
        for (int i = 0; i < items.size(); ++i)
            if (items.at(i).label == title)
                return select->popup()->choose(i);
        FAIL() << "no item " << title.toStdString();
    }

    // A QPointer, because a closed dialog deletes itself: the pointer then becomes null, which the
    // closing test checks and TearDown relies on.
    QPointer<QrSettingView> dialog;
};

TEST_F(QrSettingTest, WifiCodeAppearsOnceNameAndPasswordHoldMoreThanBlanks)
{
    EXPECT_EQ(dialog->bloc()->state(), QrSettingState::initial());
    EXPECT_EQ(form()->functionSelect()->shownLabel(), translate(QStringLiteral("qr_setting_type_wifi")));
    // isVisibleTo asks whether the row would show if the dialog did, so the answer does not depend
    // on the dialog being on screen.
    EXPECT_TRUE(form()->wifiNameInput()->isVisibleTo(dialog));
    EXPECT_FALSE(form()->modeSelect()->isVisibleTo(dialog));
    EXPECT_EQ(form()->wifiPasswordInput()->field()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form()->wifiNameInput()->field()->placeholderText(),
              translate(QStringLiteral("pleaseEnter")) + " " + translate(QStringLiteral("wifiName")));
    EXPECT_EQ(decodePreview(form()->preview()), std::nullopt);

    type(form()->wifiNameInput(), QStringLiteral("Café 网络"));
    // One blank is not yet a password, so the preview stays empty. It is kept all the same and
    // leads the password in the payload expected below.
    type(form()->wifiPasswordInput(), QStringLiteral(" "));
    EXPECT_EQ(decodePreview(form()->preview()), std::nullopt);
    type(form()->wifiPasswordInput(), QStringLiteral("k3y"));

    const std::optional<Decoded> code = decodePreview(form()->preview());
    ASSERT_TRUE(code.has_value());
    const QString payload = QStringLiteral("#<TOLVEXSetting>#$Wi-Fi_SSID$@Café 网络") + esc +
                            QStringLiteral("#$Wi-Fi_PWD$@ k3y") + cr;
    EXPECT_EQ(code->bytes, payload.toUtf8()) << "the payload's UTF-8 bytes, nothing else";
    EXPECT_EQ(code->ecLevel, L"L");
    EXPECT_FALSE(code->eci) << "plain byte mode: no ECI header (it would take room the data may need)";
}

TEST_F(QrSettingTest, TheCodeFillsItsCardAtTheDefaultWindowSize)
{
    // The dialog from SetUp was built for 1920x1080, so it is replaced after the smaller size is
    // set.
    delete dialog.data();
    DesignSize::setWindowSize(QSize(1366, 860));
    dialog = new QrSettingView;
    dialog->present();
    type(form()->wifiNameInput(), QStringLiteral("office"));
    type(form()->wifiPasswordInput(), QStringLiteral("secret"));
    ASSERT_TRUE(decodePreview(form()->preview()).has_value());
    const QImage shown = form()->preview()->pixmap().toImage().convertToFormat(QImage::Format_Grayscale8);
    // Both bounds start beyond the opposite edge, so the first dark pixel sets them both. The
    // successful decode above ensures that there are dark pixels.
    int left = shown.width();
    int right = -1;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (qGray(shown.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // The finder patterns touch the code's left and right edges, so the dark span is the width of
    // the code. For a span of 420 px the margin may be 420 * 4 / 21 + 2 = 82 px, the two pixels
    // allowing for rounding. A code with more modules has a narrower quiet zone, so the limit is
    // generous there.
    const int span = right - left + 1;
    // Around the modules only the quiet zone of four modules (a code has at least 21 across).
    EXPECT_LE(left, span * 4 / 21 + 2) << "code " << span << " px on a card of " << shown.width();
    EXPECT_LE(shown.width() - 1 - right, span * 4 / 21 + 2) << "code " << span << " px on a card of " << shown.width();
}

TEST_F(QrSettingTest, VolumeRowsFollowTheModeAndTheWifiTextsSurviveASwitch)
{
    // Typed before the switch, so the end of the test can show that both the field and the state
    // kept it.
    type(form()->wifiNameInput(), QStringLiteral("office"));
    pick(form()->functionSelect(), translate(QStringLiteral("qr_setting_type_volume")));
    EXPECT_EQ(dialog->bloc()->state().settingType, QrSettingType::volume);
    EXPECT_FALSE(form()->wifiNameInput()->isVisibleTo(dialog));
    EXPECT_TRUE(form()->modeSelect()->isVisibleTo(dialog));
    EXPECT_FALSE(form()->volumeSelect()->isVisibleTo(dialog));
    ASSERT_TRUE(decodePreview(form()->preview()).has_value());
    // No mode has been picked yet: the "+" comes from the initial mode, increase, which needs no
    // volume row.
    EXPECT_EQ(decodePreview(form()->preview())->bytes, QByteArray("#<TOLVEXSetting>#$Volumn$@+\r"));

    pick(form()->modeSelect(), translate(QStringLiteral("set")));
    EXPECT_TRUE(form()->volumeSelect()->isVisibleTo(dialog));
    EXPECT_EQ(form()->volumeSelect()->shownLabel(), QStringLiteral("1"));
    pick(form()->volumeSelect(), QStringLiteral("8"));
    EXPECT_EQ(decodePreview(form()->preview())->bytes, QByteArray("#<TOLVEXSetting>#$Volumn$@8\r"));
    // Leaving "set" hides the volume row without resetting it, so 8 rather than the initial 1 must
    // be back afterwards.
    pick(form()->modeSelect(), translate(QStringLiteral("decrease")));
    EXPECT_FALSE(form()->volumeSelect()->isVisibleTo(dialog));
    pick(form()->modeSelect(), translate(QStringLiteral("set")));
    EXPECT_EQ(form()->volumeSelect()->shownLabel(), QStringLiteral("8")) << "the value chosen earlier";

    pick(form()->functionSelect(), translate(QStringLiteral("qr_setting_type_wifi")));
    EXPECT_EQ(form()->wifiNameInput()->field()->text(), QStringLiteral("office"));
    EXPECT_EQ(dialog->bloc()->state().wifiSsid, QStringLiteral("office"));
}

TEST_F(QrSettingTest, ClosingTheDialogEndsTheStateHolder)
{
    QPointer<QrSettingBloc> bloc(dialog->bloc());
    dialog->reject();
    // Deferred deletions wait for an event loop, which the test does not run, so they are
    // delivered by hand before the pointers are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_TRUE(bloc.isNull());
}

} // namespace

namespace {

TEST_F(QrSettingTest, EveryRowsBoxStartsAtOnePositionInEachLanguage)
{
    // The captions differ in width ("Wi-Fi password" against "Function"): the rows share one
    // caption column, so the select box and the fields line up.
    for (const char *locale : {"en-US", "ru-RU"}) {
        ASSERT_TRUE(Localization::instance().setLocale(QString::fromLatin1(locale)));
        delete dialog.data();
        dialog = new QrSettingView;
        dialog->present();
        // Lets pending layout requests run; before that the positions read below could be out of
        // date.
        QCoreApplication::processEvents();
        // Positions are mapped to the form because the boxes sit in different parents. This first
        // row is the reference for the others.
        const int select = form()->functionSelect()->box()->mapTo(form(), QPoint(0, 0)).x();
        EXPECT_EQ(form()->wifiNameInput()->fieldFrame()->mapTo(form(), QPoint(0, 0)).x(), select) << locale;
        EXPECT_EQ(form()->wifiPasswordInput()->fieldFrame()->mapTo(form(), QPoint(0, 0)).x(), select) << locale;
        pick(form()->functionSelect(), translate(QStringLiteral("qr_setting_type_volume")));
        // The volume row shows only in "set" mode, so this mode is needed to measure all the rows.
        // The newly shown rows then need another layout pass.
        pick(form()->modeSelect(), translate(QStringLiteral("set")));
        QCoreApplication::processEvents();
        ASSERT_TRUE(form()->volumeSelect()->isVisibleTo(dialog));
        EXPECT_EQ(form()->modeSelect()->box()->mapTo(form(), QPoint(0, 0)).x(), select) << locale;
        EXPECT_EQ(form()->volumeSelect()->box()->mapTo(form(), QPoint(0, 0)).x(), select) << locale;
    }
    // The localization object is shared by the whole process, so the language is put back for the
    // tests that follow.
    ASSERT_TRUE(Localization::instance().setLocale(QStringLiteral("en-US")));
}

} // namespace
