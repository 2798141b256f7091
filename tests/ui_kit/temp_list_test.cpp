// The template list and the dot input.
#include "kit_fixture.h"

#include "ui_kit/ins_button.h"
#include "ui_kit/ins_button_group.h"
#include "ui_kit/temp_list.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QTest>

namespace {

// Exercises a titled list with a row of buttons under it, and a small text input whose value
// belongs to the page. The fixture builds the list's parameters and gathers the reported
// positions, so a test can compare what the list keeps with what it told the page. A tap changes
// the list's own selection as well as being reported. The layout tests set the window size in
// DesignSize first, since widths and spaces are derived from it.
class TempListTest : public KitTest {
protected:
    // Every call makes a new button, and a widget can stand in one place only, so each list needs
    // its own call.
    TempListParams params(QStringList items, int selected)
    {
        TempListParams p;
        p.title = QStringLiteral("search");
        p.items = std::move(items);
        p.selectedIndex = selected;
        p.onSelect = [this](int index) { taps << index; };
        InsButtonParams b;
        b.title = QStringLiteral("send");
        p.buttons = {new InsButton(b)};
        return p;
    }
    // The reported positions in order, with repeated taps of one entry included.
    QList<int> taps;
};

TEST_F(TempListTest, HighlightsTheSelectedEntryOnly)
{
    struct Case {
        int selected;
        int highlighted;
    };
    // Three entries make 0 to 2 the valid positions. 3 and -1 lie outside and both give -1; as no
    // row equals -1, the loop then expects every row to be unmarked.
    for (const Case c : {Case{1, 1}, Case{0, 0}, Case{3, -1}, Case{-1, -1}}) {
        TempList list(params({"logo.bmp", "a.tpl", "b.tpl"}, c.selected), window());
        EXPECT_EQ(list.highlightedIndex(), c.highlighted) << c.selected;
        for (int row = 0; row < list.list()->count(); ++row) {
            const bool selected = list.list()->item(row)->data(Qt::UserRole).toBool();
            EXPECT_EQ(selected, row == c.highlighted) << c.selected << " row " << row;
            EXPECT_EQ(list.list()->item(row)->foreground().color(), selected ? QColor(Qt::white) : QColor(Qt::black));
        }
    }
}

TEST_F(TempListTest, TappingStoresThePositionAndReportsIt)
{
    TempList list(params({"logo.bmp", "a.tpl", "b.tpl"}, 0), window());
    list.show();
    QCoreApplication::processEvents();
    // Rows count from 0, so row 2 is the third entry, "b.tpl".
    const QRect second = list.list()->visualItemRect(list.list()->item(2));
    // visualItemRect answers in the viewport's coordinates, so the click goes to the viewport and
    // not to the list widget around it.
    QTest::mouseClick(list.list()->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(list.selectedIndex(), 2);
    EXPECT_EQ(list.highlightedIndex(), 2);
    list.tap(2); // the selected entry again
    EXPECT_EQ(taps, (QList<int>{2, 2}));
}

TEST_F(TempListTest, EmptyListShowsHeadingBoxAndButtons)
{
    DesignSize::setWindowSize(QSize(1000, 600));
    TempList list(params({}, 0), window());
    EXPECT_EQ(list.list()->count(), 0);
    EXPECT_EQ(list.titleLabel()->text(), QStringLiteral("Search"));
    EXPECT_EQ(list.buttonRow()->buttons().size(), 1);
    // 0.2 * 1000 is only 200, so the limit rises to 330: the button's 300 and 30 more.
    EXPECT_EQ(list.maximumWidth(), 330) << "0.2 of the window width holds no 300-wide buttons: the room they need";
}

TEST_F(TempListTest, ButtonsKeepTheir300WhereThePageHasTheRoomAndWholeCaptionsWhereNot)
{
    // Two lists side by side in a page of the given width, as the printer's storage shows them.
    struct Case {
        QSize window;
        int pageWidth;
        int listWidth;  // -1: as wide as the page leaves it
        int buttonWidth; // -1: less than 300, the caption whole
    };
    // 0.2 * 1920 = 384 is above the needed 330 and stands; 0.2 * 1366 is about 273 and is raised
    // to 330. Two lists of 330 take 660, which fits into 900 but not into 500, so there the
    // buttons have to shrink.
    const QList<Case> cases{
        {{1920, 1080}, 1200, 384, 300}, // 0.2 of the window holds the buttons
        {{1366, 860}, 900, 330, 300},   // 0.2 would be 273: the room the buttons need
        {{1000, 700}, 500, -1, -1},     // not even that: down to the whole captions
    };
    for (const Case &c : cases) {
        DesignSize::setWindowSize(c.window);
        QWidget page;
        page.resize(c.pageWidth, 700);
        auto *grid = new QGridLayout(&page);
        grid->setContentsMargins(0, 0, 0, 0);
        QList<TempList *> lists;
        for (int i = 0; i < 2; ++i) {
            TempListParams p = params({"a.tpl"}, 0);
            InsButtonParams b;
            b.title = QStringLiteral("printSelTem");
            // params() already put one button in; with this one each list has two captions to keep
            // whole.
            p.buttons << new InsButton(b);
            lists << new TempList(p);
            grid->addWidget(lists.last(), 0, i);
        }
        page.show();
        QCoreApplication::processEvents();
        for (TempList *list : lists) {
            const QString where = QStringLiteral("%1 x %2").arg(c.window.width()).arg(c.window.height());
            if (c.listWidth > 0) {
                EXPECT_EQ(list->width(), c.listWidth) << where.toStdString();
            }
            EXPECT_LE(list->geometry().right(), page.width() - 1) << where.toStdString();
            for (QWidget *w : list->buttonRow()->buttons()) {
                // The cast holds because every button in these rows was created as an InsButton
                // above.
                auto *button = static_cast<InsButton *>(w);
                if (c.buttonWidth > 0) {
                    EXPECT_EQ(button->width(), c.buttonWidth) << where.toStdString();
                } else {
                    EXPECT_LT(button->width(), 300) << where.toStdString();
                }
                // The padding is taken off at both sides; what is left must hold the caption in
                // the button's own font.
                EXPECT_GE(button->width() - 2 * button->captionPadding(), button->fontMetrics().horizontalAdvance(button->text()))
                    << where.toStdString() << " " << button->text().toStdString() << " is cut";
            }
        }
    }
}

TEST_F(TempListTest, TheSpaceAboveAndBelowTheBoxLiesOutsideItsBorder)
{
    DesignSize::setWindowSize(QSize(1920, 1080));
    TempList list(params({"logo.bmp"}, 0), window());
    list.show();
    QCoreApplication::processEvents();
    const int space = Dim::h(10).round();
    // With a space of 0 the two gap checks below could pass without any gap.
    ASSERT_GT(space, 0);
    const QRect box = list.box()->geometry();
    // The height is a share of the window's width too: 0.19 * 1920 = 364.8, rounded to 365.
    EXPECT_EQ(box.height(), Dim::screen(0.19).round());
    EXPECT_EQ(box.top() - list.titleLabel()->geometry().bottom() - 1, space);
    EXPECT_EQ(list.buttonRow()->geometry().top() - box.bottom() - 1, space);
    // Inside the border the list takes the whole box.
    EXPECT_EQ(list.list()->geometry(), list.box()->rect().adjusted(1, 1, -1, -1));
}

TEST_F(TempListTest, DotInputShowsThePagesValueAgainAtEveryRedraw)
{
    QStringList reported;
    // The callback refers to the list above, which is declared first and therefore outlives the
    // input.
    InputDot dot(60, QStringLiteral("12"), [&](const QString &text) { reported << text; }, true, window());
    dot.show();
    EXPECT_EQ(dot.width(), 60);
    // The typed character joins the end of "12", and the whole new text is reported, not just the
    // "3".
    QTest::keyClicks(&dot, QStringLiteral("3"));
    EXPECT_EQ(reported, QStringList{QStringLiteral("123")});
    // The page did not store the text: its redraw shows the old value again.
    dot.setValue(QStringLiteral("12"));
    EXPECT_EQ(dot.text(), QStringLiteral("12"));
    // The cursor stands behind the last character after the reset, so further typing appends.
    EXPECT_EQ(dot.cursorPosition(), 2);
}

} // namespace
