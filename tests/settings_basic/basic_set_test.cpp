// The basic settings area: tabs and titles, the button bar, reading and writing through the
// pages, the automatic read and how the pages follow the connection.
#include "basic_set_fixture.h"

#include "core/tool/localization.h"
#include "ui_kit/form/dynamic_form_screen.h"
#include "ui_kit/input_widget.h"
#include "ui_kit/ins_button.h"

#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

using basictest::BasicSetTest;
using basictest::Json;
using testsupport::waitUntil;

// A block's title list supplies the tab text for the current language. Without a list the tab
// takes the translated "basicSetting", bare for page 0 and followed by the page number for page 3.
// The test builds the area once per locale, because both kinds of title depend on the language.
TEST_F(BasicSetTest, EnabledBlocksBecomeTabsTitledByTheirLanguageListOrTheFallback)
{
    struct Case {
        const char *locale;
        QStringList titles;
    };
    const Case cases[] = {
        {"en-US", {"Basic settings", "Label page"}},
        {"zh-CN", {"基础设置", "标签页"}},
    };
    // Block 2 is off and ends nothing: page 3 follows. Page 0 has no title list.
    for (const Case &c : cases) {
        // The locale is set before build() so that the tabs are made in that language. Each
        // build() replaces the fixture's area, so the reference taken here is good for this pass
        // of the loop.
        ASSERT_TRUE(Localization::instance().setLocale(QString::fromLatin1(c.locale)));
        BasicSetCommon &common = build();
        QStringList shown = tabTitles();
        ASSERT_EQ(shown.size(), 3) << c.locale;
        EXPECT_EQ(shown.mid(0, 2), c.titles) << c.locale;
        // The suffix is the page number, not the tab's position: the third tab stands at index 2
        // but belongs to block 3, so it ends in "3".
        EXPECT_EQ(shown.at(2), translate(QStringLiteral("basicSetting")) + QStringLiteral("3"));
        EXPECT_EQ(common.state()->pageNumbersOfPages(), (std::vector<int>{0, 1, 3}));
        QList<qint64> ids;
        for (const Group &tab : common.state()->validBasicGroup) {
            // A tab's group carries the page number as its id, again 0, 1, 3 rather than 0, 1, 2,
            // and no items of its own.
            ids.append(tab.id);
            EXPECT_EQ(tab.type, 0);
            EXPECT_TRUE(tab.items.isEmpty());
        }
        EXPECT_EQ(ids, (QList<qint64>{0, 1, 3}));
    }
}

TEST_F(BasicSetTest, WithoutAModelThereAreNoTabsNoPagesAndNoRead)
{
    // The preference is on and one printer is connected, the conditions under which a page would
    // be read, so the missing model is what keeps the read from starting.
    system_config::setBatchPrinterConfig(std::nullopt);
    AppPreferences::setAutoReadBasicSetting(true);
    connectDevices({"a"});
    BasicSetCommon &common = build();
    EXPECT_TRUE(tabTitles().isEmpty());
    EXPECT_EQ(common.tabBar()->height(), 0);
    EXPECT_TRUE(common.state()->basicSetPages.isEmpty());
    EXPECT_EQ(common.currentPage(), nullptr);
    common.state()->triggerCurrentPageAutoRead();
    settle();
    EXPECT_FALSE(ToastService::loadingShown());
    EXPECT_EQ(sim.requests("WriteAndReadData_Value_Key").size(), 0u);
}

TEST_F(BasicSetTest, ChoosingATabShowsItsPageAndABlockWithoutItemsGivesAnEmptyForm)
{
    Json model = basictest::sampleModel();
    // The block stays enabled and loses just its item list, so its tab must remain; an absent list
    // has to be handled like an empty one.
    model["BasicSettingConfig3"].erase("BasicSettingList");
    system_config::setBatchPrinterConfig(model);
    BasicSetCommon &common = build();
    EXPECT_EQ(common.currentPage(), page(0));
    common.tabBar()->tabs().at(2)->click();
    // Position and page number part here: basicShowIndex counts tabs and is 2, while the page
    // shown there reports basicIndex 3. Code that looks up model blocks needs the second number.
    EXPECT_EQ(common.state()->basicShowIndex, 2);
    ASSERT_EQ(common.currentPage(), page(2));
    EXPECT_EQ(page(2)->basicIndex(), 3);
    ASSERT_NE(page(2)->form(), nullptr);
    EXPECT_TRUE(page(2)->form()->rows().isEmpty());
}

TEST_F(BasicSetTest, TheReadButtonIsOfferedOnlyForABatchOfOne)
{
    connectDevices({"a", "b"});
    const QStringList withoutRead{"Set", "Import", "Export"};
    const QStringList withRead{"Set", "Read", "Import", "Export"};
    const std::vector<std::pair<QList<qint64>, QStringList>> cases = {
        {{}, withoutRead}, {{1}, withRead}, {{1, 2}, withoutRead}};
    for (const auto &[batch, captions] : cases) {
        // The batch is set directly and not announced, so it has to be in place before build():
        // the new page takes its buttons from the list it finds. Both devices stay connected
        // throughout, which shows that the size of the batch decides, not the number of
        // connections.
        HttpApi::batchIdsList = batch;
        build();
        EXPECT_EQ(page(0)->buttonCaptions(), captions) << batch.size();
    }
}

TEST_F(BasicSetTest, ReadFillsThePageFromThePrinterAndSettingWritesTheChangeToEveryPrinter)
{
    connectDevices({"a"});
    // Keys 150 and 151 belong to p0.speed and p0.density in the sample model. A stored byte 4
    // comes back in the form as the text "4".
    sim.setKey("a", 150, {4});
    sim.setKey("a", 151, {9});
    build();
    BasicSet *first = page(0);
    ASSERT_TRUE(first->pressButton(QStringLiteral("read")));
    // The overlay must be up as soon as the press returns. Otherwise the wait on the next line,
    // which looks for a closed overlay, would succeed before the read had run.
    EXPECT_TRUE(ToastService::loadingShown());
    ASSERT_TRUE(waitUntil([&] { return !ToastService::loadingShown(); }));
    EXPECT_EQ(valueOf(first, "p0.speed"), QStringLiteral("4"));
    EXPECT_EQ(valueOf(first, "p0.density"), QStringLiteral("9"));
    EXPECT_TRUE(ToastService::toasts().contains(translate(QStringLiteral("readSuccess"))));

    // The operator changes one value; "setting" writes only that one.
    (*first->state()->formData)[QStringLiteral("p0.speed")] = "6";
    // Both records are emptied so that the overlay text and the toasts checked below come from the
    // write and not from the earlier read.
    sim.clearRecords();
    ToastService::clearRecord();
    ASSERT_TRUE(first->pressButton(QStringLiteral("setting")));
    EXPECT_EQ(ToastService::loadingText(), translate(QStringLiteral("writing")));
    ASSERT_TRUE(waitUntil([&] { return ToastService::toasts().contains(translate(QStringLiteral("writeSuccess"))); }));
    EXPECT_FALSE(ToastService::loadingShown());
    EXPECT_EQ(sim.key("a", 150), (zuno_sim::Bytes{6}));
    // The density keeps the 9 it had before the write, while the speed went from 4 to 6.
    EXPECT_EQ(sim.key("a", 151), (zuno_sim::Bytes{9}));
}

TEST_F(BasicSetTest, SettingWithNothingChangedSendsNothingAndALostBatchClosesTheOverlay)
{
    connectDevices({"a"});
    build();
    ASSERT_TRUE(page(0)->pressButton(QStringLiteral("setting")));
    // The tasks must have run before the request count is taken, or a request still queued would
    // be missed.
    settle();
    EXPECT_TRUE(ToastService::toasts().contains(translate(QStringLiteral("tbNotChangeTip"))));
    EXPECT_FALSE(ToastService::loadingShown());
    EXPECT_EQ(sim.requestCount(), 0u);

    // The printer is gone: the reconnect empties the batch and the overlay closes.
    (*page(0)->state()->formData)[QStringLiteral("p0.speed")] = "6";
    sim.setPresent("a", false);
    for (const char *button : {"setting", "read"}) {
        // The first pass ends with an empty batch, so the second puts printer 1 back into the
        // batch, the connected list and the id map. The announcement then gives the page its
        // "read" button again, which it has for a batch of one.
        if (HttpApi::batchIdsList.isEmpty()) {
            HttpApi::batchIdsList = {1};
            HttpApi::connectIdsList = {1};
            HttpApi::printerIdMap.insert(1, QStringLiteral("gone"));
            HttpApi::announceBatchSize();
            settle();
        }
        ToastService::clearRecord();
        ASSERT_TRUE(page(0)->pressButton(QString::fromLatin1(button))) << button;
        ASSERT_TRUE(waitUntil([] { return HttpApi::batchIdsList.isEmpty(); })) << button;
        ASSERT_TRUE(waitUntil([] { return !ToastService::loadingShown(); })) << button;
        // The record was cleared just before the press, so one opening means that the failed
        // reconnect did not put up a second overlay.
        EXPECT_EQ(ToastService::loadingOpenCount(), 1) << button;
    }
    EXPECT_EQ(sim.key("a", 150), std::nullopt);
}

TEST_F(BasicSetTest, TheAutomaticReadNeedsThePreferenceOnePrinterAndRunsOncePerBatchChange)
{
    connectDevices({"a"});
    sim.setKey("a", 150, {5});
    BasicSetCommon &common = build();
    // Counts the key requests that reached device "a" since the test began; the checks below
    // compare totals, not single steps.
    auto reads = [&] { return requestsTo("WriteAndReadData_Value_Key", "a"); };

    // Preference absent: nothing.
    common.state()->triggerCurrentPageAutoRead();
    settle();
    EXPECT_EQ(reads(), 0);
    EXPECT_FALSE(ToastService::loadingShown());

    AppPreferences::setAutoReadBasicSetting(true);
    common.state()->triggerCurrentPageAutoRead();
    EXPECT_EQ(ToastService::loadingText(), translate(QStringLiteral("reading")));
    ASSERT_TRUE(waitUntil([&] { return !ToastService::loadingShown(); }));
    EXPECT_EQ(valueOf(page(0), "p0.speed"), QStringLiteral("5"));
    const int afterFirst = reads();
    // Page 0 has two items, keys 150 and 151, and each costs one request, so the total is 2. Key
    // 151 was not set on the device and is asked for all the same.
    EXPECT_EQ(afterFirst, 2);

    // Once per page: the same tab again, or the area opened again, reads nothing.
    common.tabBar()->tabs().at(0)->click();
    common.state()->triggerCurrentPageAutoRead();
    settle();
    EXPECT_EQ(reads(), afterFirst);

    // Another tab reads its own page once.
    common.tabBar()->tabs().at(1)->click();
    // Page 1 also has two items, which brings the total to 2 + 2 = 4. The count is awaited
    // together with the overlay, because a closed overlay alone is also what one sees before a
    // read begins.
    ASSERT_TRUE(waitUntil([&] { return !ToastService::loadingShown() && reads() == afterFirst + 2; }));

    // A batch change (to two printers) allows the reads again, but two connected printers
    // are not read automatically.
    sim.addDevice(device("b", 2));
    connect(2);
    HttpApi::batchIdsListChanged.add(2);
    settle();
    // The batch change has cleared the page's mark, so the mark can't be what holds back the read
    // below; the second printer is.
    EXPECT_FALSE(page(0)->state()->_hasAutoRead);
    const int before = reads();
    // Tab 1 was showing, so this is a real change of tab and would start a read if one were
    // allowed.
    common.tabBar()->tabs().at(0)->click();
    settle();
    EXPECT_EQ(reads(), before);
    EXPECT_FALSE(ToastService::loadingShown());
}

TEST_F(BasicSetTest, AWriteWhoseBatchDropsToOnePrinterGoesOnToThatPrinter)
{
    connectDevices({"a", "b", "c", "d"});
    build();
    // As the settings navigation does: a changed batch size is announced to the pages.
    QObject context;
    HttpApi::connectPrinterCount.listen(&context, [](const int &n) { HttpApi::batchIdsListChanged.add(n); });
    // The three devices vanish after the connection was made, and nothing is announced, so the
    // lists still name four printers when the button is pressed. The write itself has to find out.
    for (const char *gone : {"b", "c", "d"})
        sim.setPresent(gone, false);
    // The page is deleted in the course of this test. The QPointer turns null at that moment,
    // where a plain pointer would dangle and could not be asked.
    QPointer<BasicSet> first(page(0));
    (*first->state()->formData)[QStringLiteral("p0.speed")] = "6";
    ToastService::clearRecord();
    ASSERT_TRUE(first->pressButton(QStringLiteral("setting")));
    // The shrinking batch asks for new pages while this page is still writing. The write must
    // reach "a" and report its success first; replacing the page earlier would cut it off.
    ASSERT_TRUE(waitUntil([&] { return sim.key("a", 150) == zuno_sim::Bytes{6}; }))
        << "the printer still there gets the write";
    ASSERT_TRUE(waitUntil([] { return !ToastService::loadingShown(); }));
    EXPECT_TRUE(waitUntil([] { return ToastService::toasts().contains(translate(QStringLiteral("writeSuccess"))); }))
        << ToastService::toasts().join(" | ").toStdString();
    // The pages are made anew for the batch of one once the write has ended.
    EXPECT_TRUE(waitUntil([&] { return first.isNull(); }));
    EXPECT_EQ(HttpApi::batchIdsList, QList<qint64>{1});
}

TEST_F(BasicSetTest, PagesFollowTheBatchSize)
{
    connectDevices({"a", "b"});
    // The batch is emptied although both devices are connected, so that the step to {1, 2} below
    // counts as going from no printer to some.
    HttpApi::batchIdsList = {};
    build();
    BasicSet *first = page(0);
    (*first->state()->formData)[QStringLiteral("p0.speed")] = "3";

    // The first printer after none: values and the parsed items go.
    const FormFieldList before = first->state()->getOrParseFields();
    HttpApi::batchIdsList = {1, 2};
    HttpApi::announceBatchSize();
    settle();
    EXPECT_TRUE(first->state()->formData->isEmpty());
    EXPECT_NE(first->state()->getOrParseFields(), before);
    EXPECT_EQ(first->buttonCaptions().size(), 3);

    // Two to one adds "read" and keeps the values; one to two drops it and keeps them too.
    (*first->state()->formData)[QStringLiteral("p0.speed")] = "3";
    HttpApi::batchIdsList = {1};
    // announceBatchSize() changes the existing page in place, which is why "first" stays usable up
    // to here and beyond. Three buttons are set, import and export; the fourth is read.
    HttpApi::announceBatchSize();
    settle();
    EXPECT_EQ(first->buttonCaptions().size(), 4);
    HttpApi::batchIdsList = {1, 2};
    HttpApi::announceBatchSize();
    settle();
    EXPECT_EQ(first->buttonCaptions().size(), 3);
    EXPECT_EQ(valueOf(first, "p0.speed"), QStringLiteral("3"));

    // The navigation reports a batch of one: every page is new and empty, the first tab shows.
    area->tabBar()->tabs().at(1)->click();
    QPointer<BasicSet> old(first);
    HttpApi::batchIdsList = {1};
    // Unlike announceBatchSize(), this event replaces the pages. After settle() "first" points to
    // a deleted page, so the checks go through "old" and a fresh page(0).
    HttpApi::batchIdsListChanged.add(1);
    settle();
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(area->state()->basicShowIndex, 0);
    ASSERT_NE(page(0), nullptr);
    EXPECT_TRUE(page(0)->state()->formData->isEmpty());
    EXPECT_EQ(area->currentPage(), page(0));
}

TEST_F(BasicSetTest, AModelChosenForViewingReplacesItemsAndTabs)
{
    build();
    (*page(0)->state()->formData)[QStringLiteral("p0.speed")] = "3";
    Json other{{"ModelName", "QL-300"},
               {"BasicSettingConfig",
                Json{{"IsEnable", true}, {"BasicSettingList", Json::array({formtest::baseItem("q.mode", "Mode", 1, 180)})}}}};
    // The new configuration is stored before the event is sent, so that the pages find it when
    // they react. Three tabs shrink to one, and the value typed for the old model's item is
    // dropped.
    system_config::setBatchPrinterConfig(other);
    HttpApi::readPrinterConfigCount.add(QStringLiteral("QL-300"));
    settle();
    EXPECT_EQ(tabTitles(), QStringList{translate(QStringLiteral("basicSetting"))});
    ASSERT_EQ(area->state()->basicSetPages.size(), 1);
    ASSERT_NE(page(0)->form(), nullptr);
    EXPECT_TRUE(page(0)->state()->formData->isEmpty());
    EXPECT_EQ(page(0)->form()->shownKeys(), QStringList{QStringLiteral("q.mode")});
}

TEST_F(BasicSetTest, ALanguageChangeParsesTheLabelsAgainAndKeepsTheValues)
{
    Json model = basictest::sampleModel();
    // The speed item gets its own texts in both languages. The label is chosen from them when the
    // item is parsed, so a new language shows up once the items are parsed again.
    model["BasicSettingConfig"]["BasicSettingList"][0]["LanguageList"] = basictest::titles("Print speed", "打印速度");
    system_config::setBatchPrinterConfig(model);
    build();
    (*page(0)->state()->formData)[QStringLiteral("p0.speed")] = "3";
    area->searchInput()->field()->setText(QStringLiteral("zz"));
    // QLineEdit emits textEdited for typing but not for setText(), so the signal is sent by hand;
    // it stands in for the operator's typing.
    emit area->searchInput()->field()->textEdited(QStringLiteral("zz"));
    const QString englishSearch = area->searchInput()->captionLabel()->text();
    ASSERT_TRUE(Localization::instance().setLocale(QStringLiteral("zh-CN")));
    settle();
    ASSERT_NE(page(0)->form(), nullptr);
    EXPECT_EQ(page(0)->form()->row(QStringLiteral("p0.speed"))->labelCell()->text(), QStringLiteral("打印速度："));
    EXPECT_EQ(valueOf(page(0), "p0.speed"), QStringLiteral("3"));
    EXPECT_EQ(tabTitles().at(1), QStringLiteral("标签页"));
    // The search box's caption follows too; what was typed stays.
    EXPECT_EQ(area->searchInput()->captionLabel()->text(), translate(QStringLiteral("search")) + " :");
    EXPECT_NE(area->searchInput()->captionLabel()->text(), englishSearch);
    EXPECT_EQ(area->searchInput()->field()->text(), QStringLiteral("zz"));
    EXPECT_EQ(area->state()->searchText, QStringLiteral("zz"));
}

TEST_F(BasicSetTest, AHighlightedFieldIsFramedForThreeSecondsAndASecondChoiceRestartsIt)
{
    build();
    BasicSetState *state = page(0)->state();
    state->scrollToField(QStringLiteral("p0.speed"));
    FormRow *speed = page(0)->form()->row(QStringLiteral("p0.speed"));
    FormRow *density = page(0)->form()->row(QStringLiteral("p0.density"));
    EXPECT_TRUE(speed->highlighted());
    // One row is framed at a time: the second choice takes the frame from speed at once, without
    // waiting for its time to run out.
    state->scrollToField(QStringLiteral("p0.density"));
    EXPECT_FALSE(speed->highlighted());
    EXPECT_TRUE(density->highlighted());
    ASSERT_TRUE(waitUntil([&] { return !density->highlighted(); }));
    // The stored key is cleared along with the frame, so a later rebuild of the rows has nothing
    // left to highlight.
    EXPECT_FALSE(state->highlightKey.has_value());
}

} // namespace
