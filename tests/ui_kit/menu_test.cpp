// The side menu: entries, the user header and its rights, the avatar, the exit; the toolbar.
#include "kit_fixture.h"

#include "ui_kit/design_size.h"

#include "core/request/http_api.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/kit_support.h"
#include "ui_kit/menu_list.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTest>

namespace {

// Drives the side menu, its user header and the icon toolbar as real widgets, and checks what
// clicks do to callbacks, stored preferences, files and the shared printer lists. The account, the
// file picker and the exit steps come in through the session hooks, which a test sets before it
// builds or clicks the widget that uses them. Setting hooks replaces the whole set, so tests that
// need earlier ones read the current set, change a member and store it back. Hooks that suspend
// finish only while events are pumped, so tests wait for them before their locals go away.
orm::User account(qint64 type, const QString &name = QStringLiteral("operator"))
{
    orm::User user;
    user.id = 7;
    user.userName = name;
    user.type = type;
    user.editFlag = 1;
    return user;
}

QList<MenuMap> menus()
{
    // The number in each entry is the index it reports and is looked up by, not its place in the
    // list: "logs" is third but answers to 7, and index 0 is "deviceList". The two paths are the
    // plain and the selected icon.
    return {{QStringLiteral("user"), "assets/svg/about.svg", "assets/svg/about_on.svg", 10, nullptr},
            {QStringLiteral("deviceList"), "assets/svg/home.svg", "assets/svg/home_on.svg", 0, nullptr},
            {QStringLiteral("logs"), "assets/svg/logs.svg", "assets/svg/logs_on.svg", 7, nullptr}};
}

class MenuTest : public KitTest {
protected:
    void setUser(std::optional<orm::User> user)
    {
        current = std::move(user);
        // Starts from the current hooks so that others already set survive.
        kit_session::Hooks hooks = kit_session::hooks();
        // Reads `current` at each call, so a later change, such as the exit clearing the user,
        // shows without setting the hook again. The hook points into the fixture, whose teardown
        // drops it.
        hooks.currentUser = [this] { return current; };
        kit_session::setHooks(hooks);
    }
    std::optional<orm::User> current;
};

TEST(MenuRoleTest, RoleFollowsTheAccountType)
{
    EXPECT_EQ(menu_roles::roleKey(0), QStringLiteral("superAdmin"));
    EXPECT_EQ(menu_roles::roleKey(1), QStringLiteral("admin"));
    EXPECT_EQ(menu_roles::roleKey(2), QStringLiteral("user"));
    // Types other than 0 and 1, and a missing type, get the plain user's role.
    EXPECT_EQ(menu_roles::roleKey(3), QStringLiteral("user"));
    EXPECT_EQ(menu_roles::roleKey(std::nullopt), QStringLiteral("user"));
}

TEST_F(MenuTest, TappingAnEntrySelectsItAndReportsItsIndex)
{
    setUser(account(1));
    QList<int> selected;
    MenuList menu(0, menus(), [&](int index) { selected << index; }, window());
    menu.show();
    QWidget *logs = menu.navBar()->entryWidget(7);
    ASSERT_NE(logs, nullptr);
    QTest::mouseClick(logs, Qt::LeftButton);
    EXPECT_EQ(selected, QList<int>{7});
    EXPECT_EQ(menu.selectedIndex(), 7);
    // The selected entry shows its active icon, the others their plain one.
    const auto icons = menu.navBar()->entryWidget(7)->findChildren<SvgIcon *>();
    ASSERT_EQ(icons.size(), 1);
    EXPECT_EQ(icons.first()->assetPath(), QStringLiteral("assets/svg/logs_on.svg"));
    EXPECT_TRUE(icons.first()->isValidIcon()) << "icons named under assets/svg are found";
    const auto other = menu.navBar()->entryWidget(0)->findChildren<SvgIcon *>();
    EXPECT_EQ(other.first()->assetPath(), QStringLiteral("assets/svg/home.svg"));
    const auto names = menu.navBar()->entryWidget(0)->findChildren<QLabel *>();
    ASSERT_EQ(names.size(), 1);
    // The entry is named by a translation key; the fixture starts in English, so "deviceList" is
    // shown as "Device list".
    EXPECT_EQ(names.first()->text(), QStringLiteral("Device list"));
    EXPECT_EQ(menu.exitButton()->text(), QStringLiteral("Log out"));
}

TEST_F(MenuTest, UserHeaderShowsNameAndRoleOfTheAccount)
{
    struct Case {
        std::optional<qint64> type;
        const char *role;
    };
    for (const Case c : {Case{0, "Super administrator"}, Case{1, "Administrator"}, Case{2, "User"},
                         Case{std::nullopt, "User"}}) {
        // The case without a type means no account at all, hence the empty name beside the
        // fallback role. The account is set first because the labels are checked right after the
        // bar is built.
        setUser(c.type ? std::optional<orm::User>(account(*c.type, QStringLiteral("anna"))) : std::nullopt);
        RightNavBar bar(menus(), [](int) {}, 0, window());
        ASSERT_NE(bar.roleLabel(), nullptr);
        EXPECT_EQ(bar.roleLabel()->text(), QString::fromUtf8(c.role));
        EXPECT_EQ(bar.userNameLabel()->text(), c.type ? QStringLiteral("anna") : QString());
        EXPECT_EQ(bar.avatar()->toolTip(), QStringLiteral("Change avatar"));
    }
}

TEST_F(MenuTest, TheMenuWidensWhereTheUserHeaderNeedsMoreThanItsWidth)
{
    // A small window: 460 design pixels of 1920 leave too little for the role of a super
    // administrator, which is then shown whole all the same.
    DesignSize::setWindowSize(QSize(1000, 700));
    setUser(account(0, QStringLiteral("anna")));
    MenuList menu(0, menus(), [](int) {}, window());
    menu.show();
    // The visible region leaves out what parent widgets clip, so a cut-off role is noticed even if
    // the label itself is wide enough. In proportion, 460 of 1920 is only about 240 pixels in a
    // window 1000 wide.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        QLabel *role = menu.navBar()->roleLabel();
        return role && role->isVisible() && role->visibleRegion().boundingRect().width() >= role->sizeHint().width();
    })) << "the role is shown whole";
    EXPECT_GE(menu.width(), DesignSize::w(460)) << "never narrower than its design width";
}

TEST_F(MenuTest, APlainUserCannotOpenTheUserPageButCanChangeTheAvatar)
{
    for (const qint64 type : {qint64(0), qint64(1), qint64(2)}) {
        setUser(account(type));
        int picks = 0;
        kit_session::Hooks hooks = kit_session::hooks();
        hooks.pickFiles = [&](QStringList extensions) -> QCoro::Task<QStringList> {
            ++picks;
            EXPECT_EQ(extensions, (QStringList{"bmp", "png", "jpg", "jpeg"}));
            co_return QStringList{};
        };
        kit_session::setHooks(hooks);
        QList<int> selected;
        MenuList menu(0, menus(), [&](int index) { selected << index; }, window());
        menu.show();
        QTest::mouseClick(menu.navBar()->entryWidget(10), Qt::LeftButton, {}, QPoint(300, 20));
        // Types 0 and 1 must report the click and type 2 must not; one comparison covers both
        // directions.
        EXPECT_EQ(selected.isEmpty(), type == 2) << "type " << type;
        QTest::mouseClick(menu.navBar()->avatar(), Qt::LeftButton);
        // The picker hook refers to this round's locals, so it has to finish before the round
        // ends.
        ASSERT_TRUE(testsupport::waitUntil([&] { return picks == 1 && !menu.navBar()->pickerBusy(); })) << type;
    }
}

TEST_F(MenuTest, ASecondAvatarTapWhileThePickerIsOpenOpensNoSecondDialog)
{
    int picks = 0;
    bool release = false;
    const QString source = programDir.write(QStringLiteral("pictures/me.png"), QByteArray());
    // Writing the empty file first creates the folder; saving the image then replaces it with a
    // real picture.
    QImage(8, 8, QImage::Format_RGB32).save(source);
    kit_session::Hooks hooks;
    hooks.pickFiles = [&](QStringList) -> QCoro::Task<QStringList> {
        ++picks;
        // Holds the picker open across the extra taps while handing control back to the event loop
        // at each turn.
        while (!release)
            co_await timing::sleep(std::chrono::milliseconds(1));
        co_return QStringList{source};
    };
    kit_session::setHooks(hooks);
    RightNavBar bar(menus(), [](int) {}, 0, window());
    // The tap runs the picker up to its first suspension before returning, so the bar is already
    // busy here and the next two taps must be ignored.
    bar.tapAvatar();
    ASSERT_TRUE(bar.pickerBusy());
    bar.tapAvatar();
    bar.tapAvatar();
    release = true;
    ASSERT_TRUE(testsupport::waitUntil([&] { return !bar.pickerBusy(); }));
    EXPECT_EQ(picks, 1);
    // Falls back to an empty text, so a portrait that was never stored fails the checks below
    // instead of throwing.
    const QString stored = AppPreferences::getHeadPortrait().value_or(QString());
    EXPECT_TRUE(stored.contains(QStringLiteral("/diyImage/"))) << stored.toStdString();
    EXPECT_TRUE(QFile::exists(stored));
    EXPECT_EQ(bar.avatarPath(), stored) << "the new avatar is shown";
}

TEST_F(MenuTest, ANewAvatarReplacesAndDeletesTheOldOne)
{
    RightNavBar bar(menus(), [](int) {}, 0, window());
    const QString first = programDir.write(QStringLiteral("in/first.png"), QByteArrayLiteral("first"));
    const QString second = programDir.write(QStringLiteral("in/second.png"), QByteArrayLiteral("second"));
    const QString targetA = programDir.file(QStringLiteral("diyImage/100"));
    const QString targetB = programDir.file(QStringLiteral("diyImage/200"));
    // Creates the folder that both copy targets lie in.
    programDir.write(QStringLiteral("diyImage/.keep"), QByteArray());
    ASSERT_TRUE(bar.copyImageFile(first, targetA));
    EXPECT_EQ(AppPreferences::getHeadPortrait(), std::optional<QString>(targetA));
    // The second copy switches the setting from `targetA` to `targetB` and then no longer needs
    // the first file. The contents are plain bytes, as the copy does not check that they form an
    // image.
    ASSERT_TRUE(bar.copyImageFile(second, targetB));
    EXPECT_EQ(AppPreferences::getHeadPortrait(), std::optional<QString>(targetB));
    EXPECT_FALSE(QFile::exists(targetA)) << "the previous avatar file is deleted";
    EXPECT_EQ(programDir.read(QStringLiteral("diyImage/200")), QByteArrayLiteral("second"));

    // A failed copy leaves the avatar and its file as they were.
    EXPECT_FALSE(bar.copyImageFile(programDir.file(QStringLiteral("in/missing.png")), programDir.file(QStringLiteral("diyImage/300"))));
    // The old avatar may be given up only after the new copy has succeeded; deleting it first
    // would leave the setting pointing at a missing file here.
    EXPECT_EQ(AppPreferences::getHeadPortrait(), std::optional<QString>(targetB));
    EXPECT_TRUE(QFile::exists(targetB));
}

TEST_F(MenuTest, AnEmptyAvatarSettingShowsTheDefaultPicture)
{
    // The setting is present but empty, which must lead to the default picture and not to an
    // attempt to load a file without a name.
    AppPreferences::setHeadPortrait(QString());
    RightNavBar bar(menus(), [](int) {}, 0, window());
    bar.resize(460, 600);
    bar.show();
    EXPECT_TRUE(bar.avatarPath().isEmpty());
    const QImage drawn = bar.avatar()->grab().toImage();
    EXPECT_EQ(drawn.pixelColor(40, 30), QColor::fromRgba(0xFF19549C)) << "the default picture's head";
    EXPECT_TRUE(SvgIcon(QStringLiteral("assets/svg/user.svg")).isValidIcon());
}

TEST_F(MenuTest, TheAvatarIsReadOnceAndANewOneIsShownWhenChosen)
{
    const auto writePicture = [this](const QString &name, QColor colour) {
        QImage picture(40, 40, QImage::Format_RGB32);
        picture.fill(colour);
        const QString path = programDir.write(name, QByteArray()); // makes its folder
        // The format is named outright, so it does not depend on the file's ending. Saving over an
        // existing path changes the picture under an unchanged name, which the test uses below.
        EXPECT_TRUE(picture.save(path, "PNG"));
        return path;
    };
    AppPreferences::setHeadPortrait(writePicture(QStringLiteral("diyImage/1.png"), Qt::red));
    RightNavBar bar(menus(), [](int) {}, 0, window());
    bar.resize(460, 600);
    bar.show();
    // Each call renders the avatar afresh, so it both forces a repaint and samples the result.
    const auto centre = [&bar] { return bar.avatar()->grab().toImage().pixelColor(40, 40); };
    EXPECT_EQ(centre(), QColor(Qt::red));

    // Repainting (as under a turning spinner) does not read the file again.
    writePicture(QStringLiteral("diyImage/1.png"), Qt::blue);
    // The file at this path is blue by now; red shows that the paint used the picture already in
    // memory.
    EXPECT_EQ(centre(), QColor(Qt::red));

    const QString chosen = writePicture(QStringLiteral("in/green.png"), Qt::green);
    kit_session::Hooks hooks = kit_session::hooks();
    hooks.pickFiles = [chosen](QStringList) -> QCoro::Task<QStringList> { co_return QStringList{chosen}; };
    kit_session::setHooks(hooks);
    bar.tapAvatar();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !bar.pickerBusy(); }));
    // Choosing a picture renews the one in memory, which a changed file alone did not.
    EXPECT_EQ(centre(), QColor(Qt::green)) << "a newly chosen avatar";
}

TEST_F(MenuTest, ExitRunsItsStepsInOrderAndLeavesNothingOfTheSession)
{
    // The lists and settings start filled, so that their clearing can be seen.
    HttpApi::batchIdsList = {1, 2};
    HttpApi::connectIdsList = {1, 2, 3};
    HttpApi::printerIdMap = {{1, "p1"}, {2, "p2"}, {3, "p3"}};
    HttpApi::pendingPrinterIdMap = {{4, "p4"}};
    AppPreferences::setPrinterFirmwarePath(QStringLiteral("/fw.bin"));
    AppPreferences::setVectorFontPath(QStringLiteral("/font.ttf"));
    setUser(account(0));

    QStringList steps;
    bool closeDone = false;
    // Taken after `setUser`, so the account hook stays in the set and the check of the current
    // user at the end reads `current`.
    kit_session::Hooks hooks = kit_session::hooks();
    hooks.closeAllPrinters = [&]() -> QCoro::Task<void> {
        steps << QStringLiteral("close printers started");
        // Suspends the close step. The click below returns without this test pumping events, so
        // `closeDone` stays false unless the exit itself waits for the printers.
        co_await timing::sleep(std::chrono::milliseconds(50));
        closeDone = true;
    };
    hooks.showFreshLogin = [&] {
        steps << QStringLiteral("fresh login");
        EXPECT_TRUE(HttpApi::batchIdsList.isEmpty()) << "the state is cleared before the login page shows";
        // The success toast must come after the login page has been shown, so none may be recorded
        // yet.
        EXPECT_TRUE(ToastService::toasts().isEmpty());
    };
    hooks.disconnectDatabase = [&]() -> QCoro::Task<void> {
        steps << QStringLiteral("disconnect database");
        // The stored paths have to be gone before the database is disconnected.
        EXPECT_FALSE(AppPreferences::getPrinterFirmwarePath().has_value());
        co_return;
    };
    hooks.clearCurrentUser = [&] {
        steps << QStringLiteral("clear user");
        current.reset();
    };
    kit_session::setHooks(hooks);

    MenuList menu(0, menus(), [](int) {}, window());
    menu.show();
    QTest::mouseClick(menu.exitButton(), Qt::LeftButton);

    // Checked straight after the click with no wait: the four steps have to start within the
    // click, in this order.
    EXPECT_EQ(steps, (QStringList{"close printers started", "fresh login", "disconnect database", "clear user"}));
    EXPECT_FALSE(closeDone) << "the exit does not wait for the printers";
    EXPECT_TRUE(HttpApi::batchIdsList.isEmpty());
    EXPECT_TRUE(HttpApi::connectIdsList.isEmpty());
    EXPECT_TRUE(HttpApi::printerIdMap.isEmpty());
    EXPECT_TRUE(HttpApi::pendingPrinterIdMap.isEmpty());
    EXPECT_EQ(ToastService::toasts(), QStringList{QStringLiteral("退出成功")});
    EXPECT_FALSE(AppPreferences::getPrinterFirmwarePath().has_value());
    EXPECT_FALSE(AppPreferences::getVectorFontPath().has_value());
    EXPECT_FALSE(kit_session::currentUser().has_value());
    // The close step writes to locals of this test, so it is given time to finish before they are
    // destroyed.
    EXPECT_TRUE(testsupport::waitUntil([&] { return closeDone; }));
}

TEST_F(MenuTest, ExitWithoutHooksStillClearsTheSharedState)
{
    HttpApi::batchIdsList = {5};
    HttpApi::connectIdsList = {5};
    HttpApi::printerIdMap = {{5, "p5"}};
    // Called without a menu and with the hooks as the fixture left them, empty: missing steps must
    // be skipped, while the lists are still cleared and the toast still appears.
    menu_exit::logout();
    EXPECT_TRUE(HttpApi::batchIdsList.isEmpty());
    EXPECT_TRUE(HttpApi::connectIdsList.isEmpty());
    EXPECT_TRUE(HttpApi::printerIdMap.isEmpty());
    EXPECT_EQ(ToastService::toasts(), QStringList{QStringLiteral("退出成功")});
}

TEST_F(MenuTest, ToolbarLabelsStayUnderTheirIconsInATallRow)
{
    IconModel toolbar([](int) {}, {{kit::iconPath("add"), {}, QStringLiteral("send"), 1, true}}, true, window());
    // Far more height than an icon and a label need, so a layout that spreads its spare space
    // would pull them apart.
    toolbar.setFixedHeight(300);
    toolbar.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(toolbar.entries().size(), 1);
    QWidget *entry = toolbar.entries()[0];
    const auto *icon = entry->findChild<SvgIcon *>();
    const auto *label = entry->findChild<QLabel *>();
    ASSERT_TRUE(icon && label);
    // The label's text is drawn in the middle of the label: the label is no higher than its text.
    EXPECT_LE(label->geometry().top() - icon->geometry().bottom(), 10) << "the label is right under its icon";
    // The gap alone is not enough: a stretched label could touch the icon while its centred text
    // sat far below. Two pixels are allowed for rounding.
    EXPECT_LE(label->height(), label->sizeHint().height() + 2);
}

TEST_F(MenuTest, ToolbarGreysTheSelectionActionYetReportsItsTaps)
{
    QList<int> kinds;
    // The third item is invisible, so the entries at positions 0, 1 and 2 are the kinds 1, 2 and
    // 4. Only the second item has another icon for a selection that is not empty.
    const QList<IconText> items{{kit::iconPath("add"), {}, QStringLiteral("send"), 1, true},
                                {kit::iconPath("delete"), kit::iconPath("del_on"), QStringLiteral("close"), 2, true},
                                {kit::iconPath("refresh"), {}, QStringLiteral("search"), 3, false},
                                {{}, {}, QStringLiteral("stop"), 4, true}};
    IconModel toolbar([&](int kind) { kinds << kind; }, items, true, window());
    toolbar.show();
    ASSERT_EQ(toolbar.entries().size(), 3) << "invisible entries are not shown";
    // Positions count the shown entries. The toolbar starts with an empty selection, which greys
    // the item with two icons and leaves the one with a single icon as it is.
    EXPECT_TRUE(toolbar.greyed(1));
    EXPECT_EQ(toolbar.shownIcon(1), kit::iconPath("delete"));
    EXPECT_FALSE(toolbar.greyed(0));
    EXPECT_TRUE(toolbar.entries()[2]->findChildren<SvgIcon *>().isEmpty()) << "an entry without icon shows only its label";
    QTest::mouseClick(toolbar.entries()[1], Qt::LeftButton);
    // This rebuilds the entries, so they are fetched again afterwards; pointers taken earlier must
    // not be used.
    toolbar.setSelectionEmpty(false);
    // Qt keeps a child hidden when it is added to a parent that is already visible, so the rebuilt
    // entries have to be shown explicitly.
    for (QWidget *entry : toolbar.entries())
        EXPECT_TRUE(entry->isVisible()) << "entries rebuilt while the toolbar is shown are shown too";
    int shown = 0;
    // Old entries that were still visible while waiting for deletion would raise this count above
    // three.
    for (QWidget *child : toolbar.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        shown += child->isVisible() ? 1 : 0;
    EXPECT_EQ(shown, toolbar.entries().size()) << "the entries of the previous look are no longer drawn";
    EXPECT_FALSE(toolbar.greyed(1));
    EXPECT_EQ(toolbar.shownIcon(1), kit::iconPath("del_on"));
    QTest::mouseClick(toolbar.entries()[1], Qt::LeftButton);
    QTest::mouseClick(toolbar.entries()[2], Qt::LeftButton);
    // The first 2 comes from the greyed entry and the second from the active one; the click at
    // position 2 reports its kind, 4.
    EXPECT_EQ(kinds, (QList<int>{2, 2, 4}));
}

} // namespace
