/*
 * Checks how route names become pages and how the navigator stacks, slides in and destroys them.
 * UnitRouter::generateRoute builds a page for a name, and the Navigator under test is constructed
 * with that same function. Route names change at once, while slides end and removed pages die
 * later in the event loop, so the tests read the names directly and wait for the rest.
 */
#include "core/router/navigator.h"
#include "core/router/unit_router.h"
#include "core/tool/timing.h"

#include "support/await_task.h"

#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

using testsupport::waitUntil;

namespace {
class NavigatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        timing::setScale(0.02);
        nav.resize(800, 600);
        nav.show();
    }
    void TearDown() override { timing::setScale(1.0); }
    Navigator nav{&UnitRouter::generateRoute};
};
} // namespace

TEST_F(NavigatorTest, NamedRoutesSlideInAndUnknownNamesSayNoRoute)
{
    struct Case { QString name; QString objectName; bool slide; };
    // The last two rows pin down that names match exactly, including case: "Login" is as unknown
    // as "settings". An unknown name still yields a page, but one that does not slide.
    const Case cases[] = {
        {"login", "LoginPage", true},
        {"home_shop", "HomePage", true},
        {"system_setting", "SystemParameterNavigation", true},
        {"Login", "UnknownRoutePage", false},
        {"settings", "UnknownRoutePage", false},
    };
    for (const auto &c : cases) {
        PageRoute route = UnitRouter::generateRoute(c.name);
        ASSERT_NE(route.page, nullptr);
        EXPECT_EQ(route.page->objectName(), c.objectName) << c.name.toStdString();
        EXPECT_EQ(route.slide, c.slide) << c.name.toStdString();
        if (c.objectName == "UnknownRoutePage") {
            auto *label = route.page->findChild<QLabel *>("routeText");
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), "No route defined for " + c.name);
        }
        // This page was never given to a navigator, so the test has to delete it.
        delete route.page;
    }
}

TEST_F(NavigatorTest, PushSlidesFromTheRightEdge)
{
    nav.pushNamed("login");
    nav.pushNamed("system_setting");
    QWidget *top = nav.currentPage();
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(nav.animating());
    // Read before any wait runs the event loop, so the page is still to the right of its resting
    // place at x = 0.
    EXPECT_GT(top->x(), 0);
    ASSERT_TRUE(waitUntil([&] { return !nav.animating(); }));
    EXPECT_EQ(top->pos(), QPoint(0, 0));
    EXPECT_EQ(nav.routeNames(), QStringList({"login", "system_setting"}));
    nav.pop();
    EXPECT_EQ(nav.routeNames(), QStringList({"login"}));
    // The pointer is taken after pop(), which works only because pop() drops the name at once but
    // leaves the widget alive for now. QPointer turns null when the widget is finally destroyed.
    QPointer<QWidget> popped(top);
    ASSERT_TRUE(waitUntil([&] { return popped.isNull(); }));
}

TEST_F(NavigatorTest, TheFirstPageIsThereAtOnce)
{
    nav.pushNamed("login");
    ASSERT_NE(nav.currentPage(), nullptr);
    EXPECT_FALSE(nav.animating());
    EXPECT_EQ(nav.currentPage()->pos(), QPoint(0, 0));
    EXPECT_TRUE(nav.currentPage()->isVisible());
}

TEST_F(NavigatorTest, ReplaceAllDestroysTheOldStack)
{
    nav.pushNamed("login");
    nav.pushNamed("system_setting");
    // The login page is covered by system_setting at this point, so it is looked up by object
    // name; currentPage() would give only the top one.
    QPointer<QWidget> oldLogin = [&] { return nav.findChild<QWidget *>("LoginPage"); }();
    QPointer<QWidget> oldSettings(nav.currentPage());
    nav.replaceAll("login");
    EXPECT_EQ(nav.routeNames(), QStringList({"login"}));
    ASSERT_TRUE(waitUntil([&] { return oldLogin.isNull() && oldSettings.isNull(); }));
    EXPECT_NE(nav.currentPage(), nullptr);
}
