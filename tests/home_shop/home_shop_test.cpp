/*
 * Drives the shop's home screen and its state holders in one process, with a local messenger
 * acting as the native side of the scale. Search keys change the shared product repository, which
 * publishes the search options to the state holders that listen, and the page shows their state;
 * scale readings come in as encoded method calls on the scale channel. Changes can arrive through
 * the event loop, so the tests pump events or poll before they check. Repository, messenger and
 * time scale are global, which is why the fixture sets them before each test and puts them back
 * afterwards.
 */
#include "core/channel/channel_messenger.h"
#include "core/channel/scale_channel.h"
#include "core/router/navigator.h"
#include "core/router/unit_router.h"
#include "core/tool/timing.h"
#include "engine/codec/standard_method_codec.h"
#include "engine/messenger/binary_messenger.h"
#include "home/shop/home_page.h"
#include "home/shop/product_repository.h"
#include "ui_kit/design_size.h"

#include "support/await_task.h"
#include "support/temp_program_dir.h"

#include <QLabel>
#include <QRegularExpression>
#include <QUuid>

#include <QTest>

#include <gtest/gtest.h>

using testsupport::pumpEvents;
using testsupport::waitUntil;

namespace {

engine::EncodableMap reading(std::initializer_list<std::pair<const char *, engine::EncodableValue>> members)
{
    engine::EncodableMap map;
    for (const auto &[key, value] : members)
        map.emplace_back(engine::EncodableValue(key), value);
    return map;
}

class HomeShopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        programDir.copyAssets();
        timing::setScale(0.01);
        DesignSize::setWindowSize(QSize(1366, 860));
        app_channels::setMessenger(&messenger);
        // The repository outlives the pages and keeps its keyword, so text left by an earlier test
        // would turn up in front of the first key typed here.
        ProductRepository::instance().resetForTesting();
    }
    void TearDown() override
    {
        // The messenger is a member of this fixture and goes away with it, so the app must let go
        // of the pointer first.
        app_channels::setMessenger(nullptr);
        ProductRepository::instance().resetForTesting();
        timing::setScale(1.0);
    }

    // A reading as the native side of the scale would send it.
    void sendReading(const engine::EncodableMap &members)
    {
        const auto bytes = engine::standard_method_codec::encodeMethodCall({"weightChangedCallback", members});
        // await ends when the send is answered. The page may still need the event loop to show the
        // reading, so callers wait for a text or a state.
        testsupport::await(messenger.send(QString::fromLatin1(ScaleChannel::channelName), bytes));
    }
    // From here on the native side of the scale answers the app's calls and records them (it
    // takes the channel over, so no more readings reach the app).
    void answerScaleCalls()
    {
        messenger.setMessageHandler(QString::fromLatin1(ScaleChannel::channelName),
                                    [this](const engine::ByteBuffer &message, engine::BinaryReply reply) {
                                        scaleCalls.push_back(engine::standard_method_codec::decodeMethodCall(message).method);
                                        // Each call gets an answer, because one left open would
                                        // keep the app's side waiting.
                                        reply.send(engine::standard_method_codec::encodeSuccessEnvelope(
                                            engine::EncodableValue(std::int32_t(0))));
                                    });
    }
    // Records what the repository publishes.
    std::vector<ProductSearchOptions> *recordPublished()
    {
        ProductRepository::instance().stream().listen(&listener, [this](const ProductSearchOptions &o) { published.push_back(o); });
        return &published;
    }

    static void click(HomeKey *key)
    {
        // A failed ASSERT leaves only this helper, not the test that called it, so the test goes
        // on after a missing key.
        ASSERT_NE(key, nullptr);
        key->click();
        pumpEvents(std::chrono::milliseconds(5));
    }

    testsupport::TempProgramDir programDir;
    engine::BinaryMessenger messenger;
    std::vector<std::string> scaleCalls;
    QObject listener;
    std::vector<ProductSearchOptions> published;
};

using Mode = HomeProductFilterMode;

} // namespace

// Backspace, clear and setting the mode publish only when they change something, but adding text
// publishes even when the text is empty. The steps build on each other: price keeps the 42 typed
// before it, and the last clear keeps the price mode.
TEST_F(HomeShopTest, RepositoryPublishesOnlyChanges)
{
    ProductRepository &repo = ProductRepository::instance();
    recordPublished();
    struct Step {
        const char *what;
        std::function<void()> act;
        std::optional<ProductSearchOptions> publishes;
    };
    const Step steps[] = {
        {"backspace on an empty keyword", [&] { repo.searchKeyBackspace(); }, std::nullopt},
        {"clear on an empty keyword", [&] { repo.clearSearchKey(); }, std::nullopt},
        {"plu while plu", [&] { repo.setSearchFilterMode(Mode::plu); }, std::nullopt},
        {"a digit", [&] { repo.addSearchKeyString("1"); }, ProductSearchOptions{Mode::plu, "1"}},
        {"backspace on one character", [&] { repo.searchKeyBackspace(); }, ProductSearchOptions{Mode::plu, ""}},
        {"adding nothing still publishes", [&] { repo.addSearchKeyString(""); }, ProductSearchOptions{Mode::plu, ""}},
        {"two more", [&] { repo.addSearchKeyString("42"); }, ProductSearchOptions{Mode::plu, "42"}},
        {"price", [&] { repo.setSearchFilterMode(Mode::price); }, ProductSearchOptions{Mode::price, "42"}},
        {"price again", [&] { repo.setSearchFilterMode(Mode::price); }, std::nullopt},
        {"clear", [&] { repo.clearSearchKey(); }, ProductSearchOptions{Mode::price, ""}},
    };
    for (const Step &step : steps) {
        published.clear();
        step.act();
        // For the steps that expect nothing, these 5 ms are the span in which a wrong publication
        // would have to show up.
        pumpEvents(std::chrono::milliseconds(5));
        if (step.publishes) {
            ASSERT_EQ(published.size(), 1u) << step.what;
            EXPECT_EQ(published[0], *step.publishes) << step.what;
        } else {
            EXPECT_TRUE(published.empty()) << step.what;
        }
    }
}

TEST_F(HomeShopTest, KeysBuildTheSearchKeyword)
{
    HomePage page;
    EXPECT_EQ(page.searchText()->text(), "请输入PLU");
    click(page.keypadKey(3, 0));       // 7
    click(page.keypadKey(6, 1));       // 00
    click(page.letterKey("q"));
    click(page.letterKey("w"));
    EXPECT_EQ(page.searchText()->text(), "700qw");
    // The arrows of the letter keyboard act, they do not type.
    click(page.letterKey("←"));
    EXPECT_EQ(page.searchText()->text(), "700q");
    EXPECT_EQ(page.bloc()->state().searchOptions.keyword, "700q");
    // A widget in a window that was never shown reports isVisible() as false, so the keyboard
    // checks need the page shown; the key clicks before this do not.
    page.show();
    ASSERT_TRUE(page.letterBoard()->isVisible());
    click(page.letterKey("↓"));
    EXPECT_FALSE(page.letterBoard()->isVisible()) << "the keyboard is hidden";
    EXPECT_EQ(page.searchText()->text(), "700q");
    QTest::mouseClick(page.searchText(), Qt::LeftButton);
    EXPECT_TRUE(page.letterBoard()->isVisible()) << "a tap on the search line brings it back";
    click(page.keypadKey(3, 3));       // 退格
    EXPECT_EQ(page.searchText()->text(), "700");

    const HomeState before = page.bloc()->state();
    click(page.keypadKey(6, 3));       // 确定 / 打印: looks up the state holder, changes nothing
    click(page.keypadKey(0, 3));       // 关机: nothing
    click(page.keypadKey(1, 0));       // 复印: a log line only
    EXPECT_EQ(page.bloc()->state(), before);

    // This arrow empties the keyword at once, unlike the arrow of the letter keyboard, which takes
    // off one character.
    click(page.keypadKey(6, 2));       // ←: clears the keyword
    EXPECT_EQ(page.searchText()->text(), "请输入PLU");
    EXPECT_EQ(ProductRepository::instance().options().keyword, "");
}

// plu and price exclude each other because both follow the one filter mode, while lock and auto
// print are switches of their own that can be on together.
TEST_F(HomeShopTest, ToggleKeysFollowTheState)
{
    HomePage page;
    recordPublished();
    HomeKey *price = page.keypadKey(1, 3);
    HomeKey *plu = page.keypadKey(2, 0);
    HomeKey *lock = page.keypadKey(2, 1);
    HomeKey *autoPrint = page.keypadKey(2, 2);
    HomeKey *trade = page.keypadKey(0, 0);
    EXPECT_TRUE(plu->selected());
    EXPECT_FALSE(price->selected());

    click(plu); // already plu: nothing published
    EXPECT_TRUE(published.empty());
    click(price);
    EXPECT_TRUE(price->selected());
    EXPECT_FALSE(plu->selected());
    click(plu);
    EXPECT_TRUE(plu->selected());
    // One for price and one for the return to plu; the first click on the active plu key added
    // none.
    EXPECT_EQ(published.size(), 2u);

    click(lock);
    click(autoPrint);
    EXPECT_TRUE(lock->selected());
    EXPECT_TRUE(autoPrint->selected());
    EXPECT_TRUE(page.bloc()->state().productLocked);
    click(lock);
    EXPECT_FALSE(lock->selected());

    const HomeState before = page.bloc()->state();
    click(trade);
    EXPECT_EQ(page.bloc()->state(), before);
    EXPECT_FALSE(trade->selected());
    EXPECT_EQ(page.bloc()->state().interactMode, HomeInteractMode::normal);
}

TEST_F(HomeShopTest, ReadingsShowTareAndNetWithThreeDecimals)
{
    HomePage page;
    EXPECT_EQ(page.netText()->text(), "0.000");
    struct Case {
        const char *what;
        engine::EncodableMap members;
        QString tare, net, unit;
    };
    // Weights come as text and are shown with three decimals: 0.1234 gives 0.123 and 0.5 gives
    // 0.500. A missing weight, a text that is no number and a weight sent as an integer all show
    // as 0.000, so the 3 in the last case does not appear.
    const Case cases[] = {
        {"net given, tare missing",
         reading({{"mode", "Net"}, {"status", "stable"}, {"zero", false}, {"unit", "kg"}, {"netWeight", "1.250"}}),
         "0.000", "1.250", "kg"},
        {"both given",
         reading({{"mode", "Tare"}, {"status", "stable"}, {"zero", false}, {"unit", "lb"}, {"netWeight", "0.5"},
                  {"tareWeight", "0.1234"}}),
         "0.123", "0.500", "lb"},
        {"unreadable weights",
         reading({{"mode", "Net"}, {"status", "s"}, {"zero", true}, {"unit", "g"}, {"netWeight", "abc"},
                  {"tareWeight", std::int32_t(3)}}),
         "0.000", "0.000", "g"},
    };
    for (const Case &c : cases) {
        sendReading(c.members);
        // The unit is the sign that the new reading has arrived, so neighbouring cases need
        // different units; with the same unit twice the wait would end on the old texts.
        ASSERT_TRUE(waitUntil([&] { return page.netUnitText()->text() == c.unit; })) << c.what;
        EXPECT_EQ(page.tareText()->text(), c.tare) << c.what;
        EXPECT_EQ(page.netText()->text(), c.net) << c.what;
        EXPECT_EQ(page.tareUnitText()->text(), c.unit) << c.what;
    }
}

// The peel key sends exitTare for the mode Tare and tare otherwise. The comparison is
// case-sensitive: the lower-case mode tare is treated like Net.
TEST_F(HomeShopTest, PeelLeavesTareModeOrTaresAndZeroZeroes)
{
    struct Case {
        const char *mode;
        std::string expected;
    };
    const Case cases[] = {{"Tare", "exitTare"}, {"Net", "tare"}, {"tare", "tare"}};
    for (const Case &c : cases) {
        // The app's own handler takes the readings; the recording native side comes after.
        app_channels::setMessenger(nullptr);
        // Detaching and attaching the messenger puts the app's handler back on the channel, which
        // the recording handler of the case before had taken over. Without that the reading below
        // would not reach the page.
        ScaleChannel::instance();
        app_channels::setMessenger(&messenger);
        HomePage page;
        sendReading(reading({{"mode", c.mode}, {"status", "s"}, {"zero", false}, {"unit", "kg"}}));
        // The reading must be in before answerScaleCalls cuts the app off from further ones, since
        // the peel key decides by the mode held when it is clicked.
        ASSERT_TRUE(waitUntil([&] { return page.bloc()->state().weightInfo.mode == QString::fromUtf8(c.mode); })) << c.mode;
        scaleCalls.clear();
        answerScaleCalls();
        click(page.keypadKey(4, 3)); // 去皮
        click(page.keypadKey(5, 3)); // 归零
        ASSERT_TRUE(waitUntil([&] { return scaleCalls.size() == 2; })) << c.mode;
        EXPECT_EQ(scaleCalls, (std::vector<std::string>{c.expected, "zero"})) << c.mode;
    }
}

TEST_F(HomeShopTest, ScaleKeysWithoutANativeScaleKeepTheScreenWorking)
{
    HomePage page;
    click(page.keypadKey(4, 3)); // 去皮: the channel fails; the error hook takes it
    click(page.keypadKey(5, 3)); // 归零
    // Leaves the failed calls time to come back, so that the key typed next shows the page still
    // works after them.
    pumpEvents(std::chrono::milliseconds(20));
    click(page.keypadKey(5, 0)); // 1
    EXPECT_EQ(page.searchText()->text(), "1");
}

TEST_F(HomeShopTest, ClockShowsHoursAndMinutesAndTicks)
{
    HomePage page;
    const QDateTime first = page.tickerBloc()->state().now;
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d$").match(page.clockText()->text()).hasMatch())
        << page.clockText()->text().toStdString();
    EXPECT_TRUE(page.tickerBloc()->running());
    ASSERT_TRUE(waitUntil([&] { return page.tickerBloc()->state().now > first; }));
    // No events run between reading the label and reading the state, so a change of minute cannot
    // come between them.
    EXPECT_EQ(page.clockText()->text(), page.tickerBloc()->state().now.toString("HH:mm"));
    page.tickerBloc()->close();
    EXPECT_FALSE(page.tickerBloc()->running());
}

TEST_F(HomeShopTest, ShutdownClosesTheScreen)
{
    Navigator nav(&UnitRouter::generateRoute);
    nav.resize(1366, 860);
    nav.show();
    // The page reaches the navigator through this global pointer. nav is local to the test, so the
    // pointer is cleared again at the end.
    Constant::setGlobalNavigator(&nav);
    nav.push(PageRoute{UnitRouter::kLogin, new QWidget, false});
    auto *page = new HomePage;
    // QPointer turns null when the page is deleted, so the wait below covers both the route being
    // removed and the widget being freed.
    QPointer<HomePage> alive(page);
    nav.push(PageRoute{UnitRouter::kHomeShop, page, false});
    ASSERT_EQ(nav.currentRouteName(), UnitRouter::kHomeShop);
    page->shutdownButton()->click();
    EXPECT_TRUE(waitUntil([&] { return nav.routeNames() == QStringList{"login"} && !alive; }));
    Constant::setGlobalNavigator(nullptr);
}

// The keyword lives in the repository, not in the page, and a new page is not told the current
// one. It starts with the placeholder, and the 3 is then added to the kept 12, which makes the
// text jump to 123.
TEST_F(HomeShopTest, ReopenedScreenShowsTheKeptKeywordOnlyAfterTheNextChange)
{
    {
        HomePage first;
        click(first.keypadKey(5, 0)); // 1
        click(first.keypadKey(5, 1)); // 2
        EXPECT_EQ(first.searchText()->text(), "12");
    }
    HomePage again;
    EXPECT_EQ(again.searchText()->text(), "请输入PLU");
    click(again.keypadKey(5, 2)); // 3
    EXPECT_EQ(again.searchText()->text(), "123");
}

TEST_F(HomeShopTest, StateHoldersForgetTheirSourcesWhenClosed)
{
    HomeBloc bloc;
    HomeProductListViewBloc list;
    ProductRepository::instance().addSearchKeyString("9");
    ASSERT_TRUE(waitUntil([&] { return bloc.state().searchOptions.keyword == "9" && list.state().searchOptions.keyword == "9"; }));

    // No waiting after add: the new state is there when it returns. Each product change draws a
    // new random UUID.
    bloc.add(HomeProductChangeEvent{});
    const QString firstUuid = bloc.state().productUUID;
    bloc.add(HomeProductChangeEvent{});
    EXPECT_NE(bloc.state().productUUID, firstUuid);
    EXPECT_EQ(QUuid(bloc.state().productUUID).version(), QUuid::Random);

    list.add(HomeProductListViewDepartmentChangeEvent{});
    const HomeProductListViewState afterDepartment = list.state();
    EXPECT_FALSE(afterDepartment.departmentUUID.isEmpty());
    EXPECT_EQ(afterDepartment.pageIndex, 0);
    list.add(HomeProductListViewPageIndexChangeEvent{3});
    EXPECT_EQ(list.state(), afterDepartment);
    list.add(HomeProductListViewProductChangeEvent{});
    EXPECT_FALSE(list.state().productChangeUuid.isEmpty());
    EXPECT_EQ(list.state().rowCount, 2);
    EXPECT_EQ(list.state().columnCount, 4);

    // After the close the repository's keyword becomes 98 and a reading of 2 arrives. Holders
    // still listening would take both over; closed ones must keep 9 and 0.
    bloc.close();
    list.close();
    ProductRepository::instance().addSearchKeyString("8");
    sendReading(reading({{"mode", "Net"}, {"status", "s"}, {"zero", false}, {"unit", "kg"}, {"netWeight", "2"}}));
    // The closed holders take nothing in: the reading and the keyword find them as they were.
    pumpEvents(std::chrono::milliseconds(20));
    EXPECT_EQ(bloc.state().searchOptions.keyword, "9");
    EXPECT_EQ(list.state().searchOptions.keyword, "9");
    EXPECT_EQ(bloc.state().weightInfo.netWeight, 0);
}
