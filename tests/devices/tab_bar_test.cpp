// The group tab bar: one tab per group, the highlighted tab, and the thumb that appears while
// the row is wider than its view.
#include "devices/draggable_tab_bar.h"

#include "ui_kit/ins_button.h"

#include "support/idle.h"
#include "ui_kit/kit_fixture.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// Builds a DraggableTabBar alone in a test window, without a device page or a store. make()
// creates the bar from numbered groups and records its tap callbacks in taps, and setHost() later
// plays the part of the page that hands over a new list or selection. The tests then read the
// buttons, the height, and the scroll and thumb positions. Layout, thumb checks and the deletion
// of old buttons finish in later events, so several tests wait before reading them.
QList<Group> groups(int n)
{
    QList<Group> out;
    // Ids start at 1 and only the first name is a translation key: groups(3) gives
    // "defaultGroupName", "group 1" and "group 2".
    for (int i = 0; i < n; ++i)
        out.append(Group{i + 1, i == 0 ? QStringLiteral("defaultGroupName") : QStringLiteral("group %1").arg(i), 0, {}});
    return out;
}

class TabBar : public KitTest {
protected:
    DraggableTabBar *make(int n, int selected = 0)
    {
        // The window is passed as parent and so owns the bar; the tests never delete it.
        auto *bar = new DraggableTabBar(groups(n), [this](int i) { taps.append(i); }, selected, window());
        // With the width fixed, the number of groups decides whether the tabs overflow: 2 fit, 8
        // do not.
        bar->setFixedWidth(1000);
        bar->show();
        EXPECT_TRUE(testsupport::waitIdle());
        return bar;
    }
    // White text is what marks the selected tab, so a change to that colour has to be made here
    // too.
    static bool highlighted(const InsButton *tab) { return tab->params().textColor == QColor(Qt::white); }
    QList<int> taps;
};

TEST_F(TabBar, AnEmptyListDrawsNothing)
{
    DraggableTabBar *bar = make(0);
    EXPECT_EQ(bar->height(), 0);
    EXPECT_TRUE(bar->tabs().isEmpty());
}

TEST_F(TabBar, FewGroupsFitWithoutAThumb)
{
    DraggableTabBar *bar = make(2);
    ASSERT_EQ(bar->tabs().size(), 2);
    EXPECT_EQ(bar->tabs()[0]->caption(), translate("defaultGroupName")) << "names are shown translated";
    EXPECT_FALSE(bar->thumbVisible());
    EXPECT_EQ(bar->height(), qRound(DesignSize::w(70)));
    EXPECT_GE(bar->tabs()[0]->width(), qRound(DesignSize::w(300)));
}

TEST_F(TabBar, TappingHighlightsTheTabAndTellsTheHost)
{
    DraggableTabBar *bar = make(3);
    EXPECT_TRUE(highlighted(bar->tabs()[0]));
    bar->tabs()[2]->click();
    EXPECT_EQ(taps, QList<int>{2});
    EXPECT_EQ(bar->selectedIndex(), 2);
    EXPECT_TRUE(highlighted(bar->tabs()[2]));
    EXPECT_FALSE(highlighted(bar->tabs()[0]));
}

TEST_F(TabBar, TheHostCanChangeTheHighlightedTabWithoutATap)
{
    DraggableTabBar *bar = make(3);
    // The host already knows this index, so the callback must stay silent; taps is checked for
    // that below.
    bar->setHost(groups(3), 1);
    EXPECT_EQ(bar->selectedIndex(), 1);
    EXPECT_TRUE(highlighted(bar->tabs()[1]));
    EXPECT_TRUE(taps.isEmpty());
}

TEST_F(TabBar, ARebuildShowsOnlyTheNewTabsAtOnce)
{
    DraggableTabBar *bar = make(3);
    // A QPointer turns null when its button is destroyed, so the old buttons can be checked later
    // without touching freed memory.
    QList<QPointer<InsButton>> old;
    for (InsButton *tab : bar->tabs())
        old.append(tab);
    const auto shownTabs = [bar] {
        QList<InsButton *> shown;
        for (InsButton *button : bar->findChildren<InsButton *>())
            if (button->isVisibleTo(bar))
                shown.append(button);
        return shown;
    };
    QList<Group> renamed = groups(2);
    renamed[1].name = QStringLiteral("renamed");
    bar->setHost(renamed, 0);

    // Before any event runs: the old buttons, not yet deleted, are already out of the bar.
    for (const QPointer<InsButton> &tab : old) {
        ASSERT_FALSE(tab.isNull());
        EXPECT_FALSE(tab->isVisible());
        EXPECT_EQ(tab->parent(), nullptr);
    }
    for (InsButton *button : shownTabs())
        EXPECT_TRUE(bar->tabs().contains(button)) << "an old tab still shows";

    ASSERT_TRUE(testsupport::waitIdle());
    // Objects given to deleteLater() go only when their DeferredDelete event is delivered, so
    // those events are sent here before the pointers are expected to be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(bar->tabs().size(), 2);
    EXPECT_EQ(shownTabs(), bar->tabs());
    EXPECT_EQ(bar->tabs()[1]->params().title, "renamed");
    for (const QPointer<InsButton> &tab : old)
        EXPECT_TRUE(tab.isNull()) << "the old buttons are deleted";
}

TEST_F(TabBar, ManyGroupsShowTheThumbAndDraggingItToTheEndScrollsToTheEnd)
{
    DraggableTabBar *bar = make(8);
    ASSERT_GT(bar->scrollExtent(), 0);
    EXPECT_TRUE(bar->thumbVisible());
    EXPECT_EQ(bar->height(), qRound(DesignSize::w(70)) + qRound(DesignSize::w(20)));

    // Far more than the 1000 wide bar, so the drag must stop at the end instead of running past
    // it.
    bar->dragThumb(5000);
    EXPECT_EQ(bar->scrolled(), bar->scrollExtent());
    const double track = bar->scrollArea()->viewport()->width() - DesignSize::w(60);
    EXPECT_NEAR(bar->thumbOffset(), track, 1.0) << "the thumb follows to the strip's end";

    // Half the track back from the end is half the scroll range. The tolerance is 2% of the range
    // plus 1: for a range of 1000, anything within 21 of 500 passes.
    bar->dragThumb(-track / 2);
    EXPECT_NEAR(bar->scrolled(), bar->scrollExtent() / 2.0, bar->scrollExtent() * 0.02 + 1);
    bar->dragThumb(-5000);
    EXPECT_EQ(bar->scrolled(), 0);
    EXPECT_EQ(bar->thumbOffset(), 0);
}

TEST_F(TabBar, ChangingTheNumberOfGroupsRechecksTheThumbAfterTheNextFrame)
{
    DraggableTabBar *bar = make(8);
    // Moves the thumb away from the start, so the offset of 0 expected later shows a real reset.
    bar->dragThumb(200);
    ASSERT_TRUE(bar->thumbVisible());
    bar->setHost(groups(2), 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !bar->thumbVisible(); }, std::chrono::seconds(2)));
    EXPECT_EQ(bar->thumbOffset(), 0);
    EXPECT_EQ(bar->height(), qRound(DesignSize::w(70)));

    bar->setHost(groups(9), 0);
    EXPECT_TRUE(testsupport::waitUntil([&] { return bar->thumbVisible(); }, std::chrono::seconds(2)));
    EXPECT_EQ(bar->tabs().size(), 9);
}

} // namespace
