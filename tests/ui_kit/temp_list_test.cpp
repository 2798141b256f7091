// The template list and the dot input.
#include "kit_fixture.h"

#include "ui_kit/ins_button.h"
#include "ui_kit/ins_button_group.h"
#include "ui_kit/temp_list.h"

#include <QLabel>
#include <QListWidget>
#include <QTest>

namespace {

class TempListTest : public KitTest {
protected:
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
    QList<int> taps;
};

TEST_F(TempListTest, HighlightsTheSelectedEntryOnly)
{
    struct Case {
        int selected;
        int highlighted;
    };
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
    const QRect second = list.list()->visualItemRect(list.list()->item(2));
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
    EXPECT_EQ(list.width(), 200) << "always 0.2 of the window width";
}

TEST_F(TempListTest, TheSpaceAboveAndBelowTheBoxLiesOutsideItsBorder)
{
    DesignSize::setWindowSize(QSize(1920, 1080));
    TempList list(params({"logo.bmp"}, 0), window());
    list.show();
    QCoreApplication::processEvents();
    const int space = Dim::h(10).round();
    ASSERT_GT(space, 0);
    const QRect box = list.box()->geometry();
    EXPECT_EQ(box.height(), Dim::screen(0.19).round());
    EXPECT_EQ(box.top() - list.titleLabel()->geometry().bottom() - 1, space);
    EXPECT_EQ(list.buttonRow()->geometry().top() - box.bottom() - 1, space);
    // Inside the border the list takes the whole box.
    EXPECT_EQ(list.list()->geometry(), list.box()->rect().adjusted(1, 1, -1, -1));
}

TEST_F(TempListTest, DotInputShowsThePagesValueAgainAtEveryRedraw)
{
    QStringList reported;
    InputDot dot(60, QStringLiteral("12"), [&](const QString &text) { reported << text; }, true, window());
    dot.show();
    EXPECT_EQ(dot.width(), 60);
    QTest::keyClicks(&dot, QStringLiteral("3"));
    EXPECT_EQ(reported, QStringList{QStringLiteral("123")});
    // The page did not store the text: its redraw shows the old value again.
    dot.setValue(QStringLiteral("12"));
    EXPECT_EQ(dot.text(), QStringLiteral("12"));
    EXPECT_EQ(dot.cursorPosition(), 2);
}

} // namespace
