// Colours, scaling, buttons, the button row, the panel, the dotted separator and page backgrounds.
#include "kit_fixture.h"

#include "ui_kit/app_colors.h"
#include "ui_kit/app_text_style.h"
#include "ui_kit/dotted_line.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/ins_button_group.h"
#include "ui_kit/kit_support.h"
#include "ui_kit/panel.h"

#include <QBoxLayout>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <stdexcept>

namespace {

// Checks the kit's look at three levels: plain values such as parsed colours and scaled sizes, the
// geometry of laid-out widgets, and single pixels of grabbed images. The scale is state shared
// through DesignSize, set either directly or by tracking a window; the tests that track one end
// with track(nullptr), so that tracking does not go on after them. Where a layout has to settle,
// the test shows the widget and runs the pending events before it measures. The icon tests write
// their own small pictures into a temporary folder, so that they can change a file between two
// paintings.
struct HexCase {
    const char *text;
    QRgb argb;
};

TEST(ColorUtilTest, ReadsTheTextAsArgb)
{
    // Six digits get full alpha, eight bring their own alpha in front, and the "#" is optional.
    // "#fff" is not widened to white: its three digits are read as the number 0xFFF, with an alpha
    // of 0.
    const HexCase cases[] = {
        {"#19549c", 0xFF19549C}, {"19549c", 0xFF19549C}, {"80DFEDFF", 0x80DFEDFF},
        {"#fff", 0x00000FFF},    {"#000000", 0xFF000000}, {"#80DFEDFF", 0x80DFEDFF},
    };
    for (const HexCase &c : cases)
        EXPECT_EQ(ColorUtil::fromHex(QString::fromLatin1(c.text)).rgba(), c.argb) << c.text;
}

TEST(ColorUtilTest, RefusesTextThatIsNotHexadecimal)
{
    // One wrong digit at the end is enough, and a text with no digits is refused as well. The
    // refusal is an exception, not a fallback colour, so a caller with unchecked text must be
    // ready to catch it.
    for (const char *text : {"#19549g", "blue", "", "#"})
        EXPECT_THROW(ColorUtil::fromHex(QString::fromLatin1(text)), std::invalid_argument) << text;
}

TEST(ColorUtilTest, NamedColoursAndStyles)
{
    EXPECT_EQ(AppColors::theme().rgba(), 0xFF19549Cu);
    EXPECT_EQ(AppColors::bgColor().rgba(), 0xFFE2EDFDu);
    EXPECT_EQ(AppColors::pluGradientTopColor().rgba(), 0xFF377EA8u);
    // This colour ends in 548C and the theme colour above in 549C: they are two separate colours
    // and cannot replace each other.
    EXPECT_EQ(AppTextStyle::setColorStyle().color.rgba(), 0xFF19548Cu);
    EXPECT_EQ(AppTextStyle::setGroupStyle().weight, 600);
    EXPECT_EQ(AppTextStyle::setActiveUserStyle().weight, 700);
    EXPECT_EQ(AppTextStyle::setColorStyleHead().family, QStringLiteral("Microsoft YaHei"));
}

TEST_F(KitTest, DesignUnitsFollowTheWindow)
{
    // Half of 1920 by 1080 in both directions, so the w, h and font units below resolve to half
    // their number.
    DesignSize::setWindowSize(QSize(960, 540));
    struct Case {
        Dim dim;
        double pixels;
    };
    // screen takes a share of the window's width, 0.2 * 960 = 192, and px passes through unscaled.
    // resolve does not round: 65 in h units gives 32.5.
    const Case cases[] = {{Dim::w(380), 190}, {Dim::h(65), 32.5}, {Dim::font(26), 13},
                          {Dim::screen(0.2), 192}, {Dim::px(35), 35}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(c.dim.resolve(), c.pixels) << c.dim.value << " kind " << c.dim.kind;
    // A named style's size is scaled with the width ratio; an unscaled one is not.
    EXPECT_EQ(AppTextStyle::setColorStyle().font().pixelSize(), 13);
    // Scaled by the width ratio, 14 would become 7 here; the closing false keeps it at 14.
    TextStyle fixed{Qt::black, 14, 400, {}, false};
    EXPECT_EQ(fixed.font().pixelSize(), 14);
}

TEST_F(KitTest, WidgetsFollowAWindowThatIsResized)
{
    QWidget *shell = window();
    // The shell's size sets the scale from here on, which is how the button, whose own size is
    // never set by the test, follows the two resizes.
    DesignSize::track(shell);
    InsButtonParams params;
    params.title = QStringLiteral("exit");
    params.minWidth = Dim::w(380);
    params.height = Dim::h(65);
    InsButton button(params, shell);
    shell->resize(1920, 1080);
    QCoreApplication::processEvents();
    EXPECT_EQ(button.height(), 65);
    shell->resize(960, 540);
    QCoreApplication::processEvents();
    // 65 * 540 / 1080 is 32.5, and as a widget's height is a whole number it is rounded up to 33.
    // The width, 380 * 960 / 1920, comes to 190 exactly.
    EXPECT_EQ(button.height(), 33);
    EXPECT_EQ(button.minimumWidth(), 190);
    DesignSize::track(nullptr);
}

TEST_F(KitTest, AWindowNeverSizedLeavesTheSizeInUseUntilItsFirstResize)
{
    // A new widget's default size says nothing of the window it will be: the screens built for
    // the size in use are not laid out for it in between.
    DesignSize::setWindowSize(QSize(1366, 860));
    QWidget unsized;
    DesignSize::track(&unsized);
    EXPECT_EQ(DesignSize::windowSize(), QSize(1366, 860));
    unsized.resize(960, 540);
    unsized.show(); // a hidden widget hears of its resize when shown
    EXPECT_EQ(DesignSize::windowSize(), QSize(960, 540));
    DesignSize::track(nullptr);
}

TEST_F(KitTest, ButtonTranslatesItsTitleAndRunsItsAction)
{
    int presses = 0;
    InsButtonParams params;
    params.title = QStringLiteral("send");
    params.onPressed = [&] { ++presses; };
    InsButton button(params, window());
    button.show();
    EXPECT_EQ(button.text(), QStringLiteral("Send"));
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);

    // With translation off, the title is shown as the bare key. The changed parameters are handed
    // over with setParams before the text is read again.
    params.translateTitle = false;
    button.setParams(params);
    EXPECT_EQ(button.text(), QStringLiteral("send"));

    // Stops the test if the locale cannot be set, since the Japanese caption expected below would
    // then mean nothing.
    ASSERT_TRUE(Localization::instance().setLocale(QStringLiteral("ja-JP")));
    params.translateTitle = true;
    button.setParams(params);
    EXPECT_EQ(button.text(), QStringLiteral("送信"));
}

TEST_F(KitTest, DisabledButtonKeepsCaptionAndSizeAndIgnoresPresses)
{
    int presses = 0;
    InsButtonParams params;
    params.title = QStringLiteral("send");
    params.minWidth = 200;
    params.height = 40;
    params.onPressed = [&] { ++presses; };
    // Both buttons come from the same parameters and differ only in the disabled flag, so equal
    // captions and size hints show that the flag changes neither.
    InsButton enabled(params, window());
    params.disabled = true;
    InsButton disabled(params, window());
    enabled.show();
    disabled.show();
    QTest::mouseClick(&disabled, Qt::LeftButton);
    // click() is the way in from code, without a mouse event. Qt ignores it on a disabled button,
    // so neither way runs the action.
    disabled.click();
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(disabled.text(), enabled.text());
    EXPECT_EQ(disabled.sizeHint(), enabled.sizeHint());
    EXPECT_FALSE(disabled.isEnabled());
}

TEST_F(KitTest, RoundButtonIsPillShapedAndSquareOneHasSmallCorners)
{
    InsButtonParams params;
    params.title = QStringLiteral("send");
    params.height = 40;
    InsButton round(params, window());
    params.isRound = false;
    InsButton square(params, window());
    // Half the height, 40 / 2 = 20, turns each end into a half circle.
    EXPECT_DOUBLE_EQ(round.cornerRadius(), 20.0);
    EXPECT_DOUBLE_EQ(square.cornerRadius(), 4.0);
}

TEST_F(KitTest, ButtonGroupInsetsTakeOnlyTheGivenSides)
{
    InsButtonGroupParams params;
    // Only the left side is named; the other three must come out as 0 and not as some default
    // space.
    params.insets = {{QStringLiteral("left"), 35}};
    params.buttons = {new QLabel(QStringLiteral("a"))};
    InsButtonGroup group(params, window());
    EXPECT_EQ(group.insetMargins(), QMargins(35, 0, 0, 0));
}

TEST_F(KitTest, ButtonGroupStacksButtonsThatDoNotFitInOneRow)
{
    InsButtonGroupParams params;
    // Three buttons of at least 150 need 450 plus the gaps between them. The width of 600 holds
    // that in one row; the later 200 does not, so the row becomes a column.
    for (int i = 0; i < 3; ++i) {
        InsButtonParams b;
        b.title = QStringLiteral("send");
        b.minWidth = 150;
        params.buttons.append(new InsButton(b));
    }
    params.alignment = Qt::AlignRight;
    InsButtonGroup group(params, window());
    group.resize(600, 200);
    group.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(group.rowLayout()->stacked());
    const auto buttons = group.buttons();
    EXPECT_EQ(buttons[0]->y(), buttons[2]->y());
    EXPECT_LT(buttons[0]->x(), buttons[1]->x());
    // Aligned to the end of the row.
    EXPECT_EQ(buttons[2]->geometry().right(), group.width() - 1);

    group.resize(200, 300);
    QCoreApplication::processEvents();
    EXPECT_TRUE(group.rowLayout()->stacked());
    // Counts the free rows between two buttons. As bottom() is still inside the upper one, a
    // further 1 comes off: a bottom of 39 and a next top of 70 leave 30.
    EXPECT_EQ(buttons[1]->y() - buttons[0]->geometry().bottom() - 1, 30);
    EXPECT_EQ(buttons[0]->x(), buttons[1]->x());
}

TEST_F(KitTest, ButtonGroupGivesEveryButtonAtLeast100)
{
    InsButtonGroupParams params;
    // A label with a single letter asks for far less than 100 by itself, so the width checked
    // below has to come from the group.
    auto *narrow = new QLabel(QStringLiteral("x"));
    params.buttons = {narrow};
    InsButtonGroup group(params, window());
    group.resize(400, 60);
    group.show();
    QCoreApplication::processEvents();
    EXPECT_GE(narrow->width(), 100);
}

TEST(DottedLineTest, DrawsOneDashPerEightPixelsFromTopToBottom)
{
    struct Case {
        int height;
        int dashes;
    };
    // The count is the height divided by 8, rounded down: 7 gives none, 15 still one and 16 two.
    for (const Case c : {Case{0, 0}, Case{7, 0}, Case{8, 1}, Case{15, 1}, Case{16, 2}, Case{80, 10}}) {
        const auto dashes = DottedLine::dashRects(c.height);
        ASSERT_EQ(dashes.size(), c.dashes) << c.height;
        // first() and last() below need a list that is not empty.
        if (c.dashes == 0)
            continue;
        EXPECT_DOUBLE_EQ(dashes.first().top(), 0.0);
        for (const QRectF &dash : dashes) {
            EXPECT_EQ(dash.size(), QSizeF(1, 4));
            EXPECT_DOUBLE_EQ(dash.left(), 5.0);
        }
        // From two dashes on, the first starts at 0 and the last ends at the full height: at 16
        // they lie at 0 to 4 and 12 to 16. A single dash of 4 starts at the top and cannot reach
        // the lower end, so it is left out.
        if (c.dashes > 1) {
            EXPECT_DOUBLE_EQ(dashes.last().bottom(), c.height) << c.height;
        }
    }
    EXPECT_EQ(DottedLine::dashColor().alpha(), 31);
}

TEST_F(KitTest, PlaceholderTakesTwentyNineShares)
{
    QWidget row;
    auto *layout = new QHBoxLayout(&row);
    // Without margins and spacing the shares can be counted exactly: 1 + 29 = 30 shares of 300
    // pixels are 10 each, so the filler gets 290.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *one = new QWidget;
    one->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(one, 1);
    QWidget *filler = WidgetHelper::expendedPlaceholder();
    layout->addWidget(filler, WidgetHelper::placeholderStretch);
    row.resize(300, 20);
    row.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(filler->width(), 290);
    EXPECT_EQ(filler->sizePolicy().horizontalStretch(), 29);
}

TEST_F(KitTest, PanelTitleInterruptsTheBorderLine)
{
    Panel plain(QStringLiteral("Network"), new QLabel(QStringLiteral("child")), false, window());
    Panel light(QStringLiteral("Network"), new QLabel(QStringLiteral("child")), true, window());
    plain.resize(400, 200);
    const QRectF border = plain.borderRect();
    const QRectF title = plain.titleRect();
    EXPECT_NEAR(border.top(), 15.5, 0.01);
    // The title begins at 6, above the border line at 15.5, and must end below it, so that the
    // line meets the text and is interrupted there.
    EXPECT_DOUBLE_EQ(title.left(), 15.0);
    EXPECT_DOUBLE_EQ(title.top(), 6.0);
    EXPECT_TRUE(title.top() < border.top() && title.bottom() > border.top());
    // Inner space 30 on all sides besides the outer margins.
    EXPECT_EQ(plain.layout()->contentsMargins(), QMargins(30, 45, 30, 55));
    EXPECT_TRUE(light.lightBlue());
    // The title is shown as given, untranslated.
    Panel keyed(QStringLiteral("send"), nullptr);
    // A button turns the key "send" into "Send", but a panel shows it unchanged. This panel also
    // has no content, so a null child must be accepted.
    EXPECT_EQ(keyed.title(), QStringLiteral("send"));
}

TEST_F(KitTest, PanelKeepsRoomForItsContentBesideAButtonRow)
{
    QWidget column;
    auto *layout = new QVBoxLayout(&column);
    InsButtonGroupParams params;
    InsButtonParams b;
    b.title = QStringLiteral("send");
    params.buttons = {new InsButton(b), new InsButton(b)};
    // Row, panel and label get no parent here. Adding a widget to a layout installed on the column
    // makes the column its parent, and the column deletes it.
    layout->addWidget(new InsButtonGroup(params));
    auto *label = new QLabel(QStringLiteral("panel content"));
    auto *panel = new Panel(QStringLiteral("Network"), label, true);
    layout->addWidget(panel);
    layout->addStretch(1);
    column.resize(500, 150);
    column.show();
    QCoreApplication::processEvents();
    // The button row must not win its height at the panel's expense: the panel keeps at least its
    // own minimum even in a column asked to be just 150 high.
    EXPECT_GE(panel->height(), panel->minimumSizeHint().height());
    EXPECT_LE(label->geometry().bottom(), panel->borderRect().bottom()) << "the content stays inside the border";
}

TEST_F(KitTest, AFilledBackgroundLeavesTheWidgetsInsideAsTheyAre)
{
    QWidget page;
    QPalette grey = page.palette();
    grey.setColor(QPalette::Window, QColor(0xFF808080));
    page.setPalette(grey);
    auto *content = new QWidget(&page);
    content->setGeometry(0, 0, 200, 100);
    kit::fillBackground(content, Qt::white);
    // The box is created after the fill, so a palette or style sheet that the fill passed down to
    // children would show up in it.
    auto *box = new QLineEdit(content);
    box->setGeometry(10, 10, 80, 30);
    page.resize(300, 100);
    page.show();
    QCoreApplication::processEvents();
    const QImage shot = page.grab().toImage();
    // Both points are clear of the box, which covers 10 to 89 across and 10 to 39 down. The filled
    // widget ends at 199, so 150 lies inside it and 250 on the bare page.
    EXPECT_EQ(shot.pixel(150, 80), QColor(Qt::white).rgb()) << "the filled widget";
    EXPECT_EQ(shot.pixel(250, 80), QColor(0xFF808080).rgb()) << "beside it, the page's own colour";
    // The box keeps the palette it has from the page (its outline is drawn from it), and no
    // style sheet comes into play.
    EXPECT_EQ(box->palette().color(QPalette::Window), QColor(0xFF808080));
    EXPECT_TRUE(content->styleSheet().isEmpty());
    // Qt draws a widget under a style sheet through its internal QStyleSheetStyle class, so the
    // class name tells whether one is in effect.
    EXPECT_STRNE(box->style()->metaObject()->className(), "QStyleSheetStyle");
}

// A square of one colour, as a picture file.
void writeSquare(const QString &path, const char *colour)
{
    QFile file(path);
    // A failed ASSERT returns from this helper only, which is why it returns void; the calling
    // test goes on. Truncate clears the old contents, which matters when the same file is written
    // a second time.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                          "<rect width=\"10\" height=\"10\" fill=\"")
               + colour + "\"/></svg>");
}

TEST_F(KitTest, AnIconIsReadOnceAndDrawnAgainOnlyWhenWhatItShowsChanges)
{
    QTemporaryDir dir;
    const QString red = dir.filePath(QStringLiteral("red.svg"));
    const QString green = dir.filePath(QStringLiteral("green.svg"));
    writeSquare(red, "#FF0000");
    writeSquare(green, "#00FF00");
    SvgIcon icon(red, 20);
    // Each call grabs the widget and so makes it paint itself once more.
    const auto centre = [&icon] { return icon.grab().toImage().pixelColor(icon.width() / 2, icon.height() / 2); };
    EXPECT_EQ(centre(), QColor(Qt::red));

    // Painting again (as under a turning spinner) does not read the file again.
    writeSquare(red, "#0000FF");
    EXPECT_EQ(centre(), QColor(Qt::red));

    struct Change {
        const char *what;
        std::function<void()> apply;
        QColor shown;
    };
    // The changes run in this order on one icon, each from the state the one before left: the
    // white tint lies over the green picture. By the last step red.svg holds a blue square, so
    // seeing blue proves that the file was read again.
    const Change changes[] = {
        {"another picture", [&] { icon.setIcon(green); }, QColor(Qt::green)},
        {"a tint", [&] { icon.setTint(QColor(Qt::white)); }, QColor(Qt::white)},
        {"no tint: the picture as it now is on disk", [&] { icon.setIcon(red); icon.setTint(std::nullopt); }, QColor(Qt::blue)},
    };
    for (const Change &change : changes) {
        change.apply();
        EXPECT_EQ(centre(), change.shown) << change.what;
    }

    // A larger icon is drawn over all of itself, not only over its former size.
    icon.setFixedSize(40, 40);
    // The point 35, 35 lies outside the former 20 by 20, so a drawing kept from the smaller size
    // would leave it empty.
    EXPECT_EQ(icon.grab().toImage().pixelColor(35, 35), QColor(Qt::blue));

    SvgIcon missing(dir.filePath(QStringLiteral("none.svg")), 20);
    EXPECT_FALSE(missing.isValidIcon());
    EXPECT_EQ(missing.grab().toImage().pixelColor(10, 10).alpha(), 0) << "a missing picture draws nothing";
}

TEST_F(KitTest, AnSvgIconIsDrawnAtTheSizeAndRatioShownAndGreyedWhenDisabled)
{
    QTemporaryDir dir;
    const QString red = dir.filePath(QStringLiteral("red.svg"));
    writeSquare(red, "#FF0000");
    const QIcon icon = kit::svgIcon(red);
    ASSERT_FALSE(icon.isNull());

    struct Case {
        qreal ratio;
        QIcon::Mode mode;
        int pixels;
        bool red;
    };
    // The requested size stays 16 by 16; a ratio of 2 doubles the pixels to 32. The disabled icon
    // keeps its size, but its centre must no longer be pure red.
    const Case cases[] = {
        {1.0, QIcon::Normal, 16, true},
        {2.0, QIcon::Normal, 32, true},
        {1.0, QIcon::Disabled, 16, false},
    };
    for (const Case &c : cases) {
        const QImage drawn = icon.pixmap(QSize(16, 16), c.ratio, c.mode).toImage();
        EXPECT_EQ(drawn.size(), QSize(c.pixels, c.pixels)) << c.ratio;
        EXPECT_EQ(drawn.pixelColor(c.pixels / 2, c.pixels / 2) == QColor(Qt::red), c.red) << c.ratio << " " << c.mode;
    }

    const QIcon missing = kit::svgIcon(dir.filePath(QStringLiteral("none.svg")));
    EXPECT_TRUE(missing.isNull());
    // Static because the message handler is a plain function pointer, and a lambda with captures
    // does not convert to one. It is set to 0 again below because a static would keep its count if
    // the test ran twice in one process.
    static int warnings = 0;
    warnings = 0;
    // Installed after the icon was made, so it counts only messages from the three pixmap calls.
    // It takes messages of any type for the whole process until the previous handler is put back.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) { ++warnings; });
    for (int paint = 0; paint < 3; ++paint)
        EXPECT_TRUE(missing.pixmap(QSize(16, 16)).isNull());
    qInstallMessageHandler(previous);
    EXPECT_EQ(warnings, 1) << "an unreadable file is reported once, not at every paint";
}

} // namespace
