// The search across the basic settings pages: what is found, when it is searched, and what
// choosing a result does.
#include "basic_set_fixture.h"

#include "core/tool/config/data_converter.h"
#include "ui_kit/design_size.h"
#include "ui_kit/form/dynamic_form_screen.h"
#include "ui_kit/input_widget.h"
#include "ui_kit/ins_button.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using basictest::Json;
using testsupport::waitUntil;

// Each test puts its model in place and then calls build(), since the area and its pages are used
// only after that. Tests that call _performSearch directly skip the typing delay and find the
// results there on return.
class SearchTest : public basictest::BasicSetTest {
protected:
    // Types the text into the search box as the operator does.
    void type(const QString &text)
    {
        // If the box still holds text, clear() is itself a change to the empty text, so an earlier
        // search is dropped before the first new key arrives.
        QLineEdit *field = area->searchInput()->field();
        field->clear();
        QTest::keyClicks(field, text);
    }
    QStringList foundLabels() const
    {
        QStringList labels;
        for (const SearchResult &r : area->state()->searchResults)
            labels.append(r.fieldLabel);
        return labels;
    }
    // Hands out the page's own field and not a copy, so a test can set hidden on it and the next
    // search or jump sees the change. An unknown key gives nullptr.
    FormFieldPtr fieldOf(int page, const char *key)
    {
        for (const FormFieldPtr &f : this->page(page)->state()->getOrParseFields())
            if (f->key == QLatin1String(key))
                return f;
        return nullptr;
    }
    QList<QWidget *> resultRows() const
    {
        // The rows are looked up anew on each call, so a wait can poll this until the panel is
        // built; without a panel the list is empty.
        QList<QWidget *> rows;
        if (QWidget *panel = area->searchResultsPanel())
            for (QWidget *w : panel->findChildren<QWidget *>(QStringLiteral("searchResultRow")))
                rows.append(w);
        return rows;
    }
};

TEST_F(SearchTest, LabelsAreMatchedIgnoringCaseAcrossEveryPageInTabAndRowOrder)
{
    build();
    struct Case {
        const char *query;
        QStringList labels;
    };
    // "t d" matches inside "Print density" across the blank, while "Print speed" holds "t s" and
    // drops out. For the single blank "Gap" is missing, as its label has none. The order of each
    // expected list counts too.
    const Case cases[] = {
        {"PRINT", {"Print speed", "Print density"}},
        {"t d", {"Print density"}},
        // One blank is a search: every label holding a blank.
        {" ", {"Print speed", "Print density", "Label length", "Sleep time"}},
        // Keys and page titles are not searched.
        {"p0.", {}},
        {"label page", {}},
    };
    for (const Case &c : cases) {
        area->state()->_performSearch(QString::fromUtf8(c.query));
        EXPECT_EQ(foundLabels(), c.labels) << c.query;
    }
    area->state()->_performSearch(QStringLiteral("sleep"));
    ASSERT_EQ(area->state()->searchResults.size(), 1);
    // This page's title is the translated basicSetting followed by 3, whereas the page found for
    // "length" carries its own text. The tab index counts from zero, so 2 is the third tab.
    const SearchResult sleep = area->state()->searchResults.first();
    EXPECT_EQ(sleep.pageNumber, 3);
    EXPECT_EQ(sleep.tabIndex, 2);
    EXPECT_EQ(sleep.pageTitle, translate(QStringLiteral("basicSetting")) + QStringLiteral("3"));
    EXPECT_EQ(sleep.fieldKey, QStringLiteral("p3.sleep"));
    area->state()->_performSearch(QStringLiteral("length"));
    ASSERT_EQ(area->state()->searchResults.size(), 1);
    EXPECT_EQ(area->state()->searchResults.first().pageTitle, QStringLiteral("Label page"));
}

TEST_F(SearchTest, TypingSearchesOnceForTheWholeTextAndEmptyingClearsAtOnce)
{
    build();
    type(QStringLiteral("ga"));
    // Nothing is searched while the text may still change.
    EXPECT_TRUE(area->state()->searchDebounce->isActive());
    EXPECT_TRUE(area->state()->searchResults.isEmpty());
    EXPECT_EQ(area->searchResultsPanel(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !area->state()->searchDebounce->isActive(); }));
    // "g" alone would also match "Label length", so a search made after the first key would give
    // two labels; "ga" leaves only "Gap".
    EXPECT_EQ(foundLabels(), QStringList{"Gap"}) << "the second letter is part of the search";
    ASSERT_NE(area->searchResultsPanel(), nullptr);
    EXPECT_EQ(resultRows().size(), 1);
    // isVisibleTo asks only about the button within the area, so it works whether or not the area
    // is on screen.
    EXPECT_TRUE(area->searchClear()->isVisibleTo(area.get()));

    // No match: the panel says so.
    type(QStringLiteral("zzz"));
    ASSERT_TRUE(waitUntil([&] { return !area->state()->searchDebounce->isActive(); }));
    ASSERT_NE(area->searchResultsPanel(), nullptr);
    auto *none = area->searchResultsPanel()->findChild<QLabel *>(QStringLiteral("noResult"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->text(), translate(QStringLiteral("noResult")));

    // A change to the empty text cancels a pending search and removes the panel at once.
    type(QStringLiteral("p"));
    // The click falls while the search for "p" is still waiting. That search would have found
    // "Print speed" among others, so the empty results below show that it was dropped.
    QTest::mouseClick(area->searchClear(), Qt::LeftButton);
    EXPECT_FALSE(area->state()->searchDebounce->isActive());
    EXPECT_TRUE(area->state()->searchText.isEmpty());
    EXPECT_TRUE(area->state()->searchResults.isEmpty());
    EXPECT_EQ(area->searchResultsPanel(), nullptr);
    EXPECT_TRUE(area->searchInput()->field()->text().isEmpty());
    EXPECT_FALSE(area->searchClear()->isVisibleTo(area.get()));
}

TEST_F(SearchTest, ChoosingAResultSwitchesTheTabHighlightsTheRowAndEmptiesTheSearch)
{
    build();
    type(QStringLiteral("length"));
    ASSERT_TRUE(waitUntil([&] { return resultRows().size() == 1; }));
    QTest::mouseClick(resultRows().first(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return area->state()->basicShowIndex == 1; }));
    EXPECT_EQ(area->currentPage(), page(1));
    EXPECT_TRUE(area->searchInput()->field()->text().isEmpty());
    EXPECT_EQ(area->searchResultsPanel(), nullptr);
    // The pointer is used again after the second choice, which relies on the page keeping its rows
    // when only the highlight moves.
    FormRow *length = page(1)->form()->row(QStringLiteral("p1.length"));
    EXPECT_TRUE(length->highlighted());
    // Choosing a result does not read the page automatically.
    EXPECT_FALSE(page(1)->state()->_hasAutoRead);

    // A second choice on the same page moves the highlight.
    area->state()->_performSearch(QStringLiteral("gap"));
    area->state()->_jumpToField(area->state()->searchResults.first());
    EXPECT_FALSE(length->highlighted());
    EXPECT_TRUE(page(1)->form()->row(QStringLiteral("p1.gap"))->highlighted());
    ASSERT_TRUE(waitUntil([&] { return !page(1)->state()->highlightKey.has_value(); }));
}

TEST_F(SearchTest, HiddenParametersAreNotListedAndOneHiddenAfterTheSearchIsNotScrolledTo)
{
    build();
    fieldOf(0, "p0.density")->hidden = true;
    area->state()->_performSearch(QStringLiteral("print"));
    EXPECT_EQ(foundLabels(), QStringList{"Print speed"});

    // Leaving tab 0 first makes the switch back visible; otherwise basicShowIndex would be 0
    // without the jump doing anything.
    area->tabBar()->tabs().at(2)->click();
    // The earlier result still names this field, so the jump itself has to look at hidden again.
    // It goes to the tab, but shows a toast in place of the highlight.
    fieldOf(0, "p0.speed")->hidden = true;
    ToastService::clearRecord();
    area->state()->_jumpToField(area->state()->searchResults.first());
    EXPECT_EQ(area->state()->basicShowIndex, 0);
    EXPECT_EQ(area->currentPage(), page(0));
    EXPECT_EQ(ToastService::toasts(), QStringList{translate(QStringLiteral("目标控件当前已隐藏"))});
    EXPECT_FALSE(page(0)->state()->highlightKey.has_value());
}

TEST_F(SearchTest, AParameterNotDrawnBehindTheWiFiSwitchIsListedAndChosenWithoutAToast)
{
    Json model = basictest::sampleModel();
    Json wifiSwitch = formtest::baseItem("p0.wifi", "WiFi开关", 0, 140);
    wifiSwitch["LanguageList"] = Json::array();
    model["BasicSettingConfig"]["BasicSettingList"].push_back(wifiSwitch);
    system_config::setBatchPrinterConfig(model);
    build();
    (*page(0)->state()->formData)[QStringLiteral("p0.wifi")] = "0";
    // The value was written straight into the form data, so the page is told to redraw. With the
    // switch at "0" it draws just the switch row, while density stays an unhidden field that a
    // search can list.
    page(0)->redraw();
    ASSERT_EQ(page(0)->form()->shownKeys(), QStringList{"p0.wifi"});

    area->state()->_performSearch(QStringLiteral("density"));
    ASSERT_EQ(foundLabels(), QStringList{"Print density"});
    ToastService::clearRecord();
    area->state()->_jumpToField(area->state()->searchResults.first());
    // The highlight is set at once and goes again after a short while (the tests' timing).
    EXPECT_EQ(page(0)->state()->highlightKey, QStringLiteral("p0.density"));
    // Gives a deferred scroll or toast the time to appear before the checks that neither came.
    testsupport::pumpEvents(std::chrono::milliseconds(20));
    EXPECT_TRUE(ToastService::toasts().isEmpty());
    EXPECT_EQ(page(0)->scrollArea()->verticalScrollBar()->value(), 0);
}

TEST_F(SearchTest, ManyMatchesAreAllListedInAPanelOfLimitedHeight)
{
    Json items = Json::array();
    // Forty labels, "Item 0" to "Item 39", with key ids 100 to 139, are more than the results
    // panel or the page can show at once.
    for (int i = 0; i < 40; ++i)
        items.push_back(formtest::baseItem("many." + std::to_string(i), "Item " + std::to_string(i), i, 100 + i));
    system_config::setBatchPrinterConfig(formtest::modelWithPage(items));
    build();
    type(QStringLiteral("item"));
    ASSERT_TRUE(waitUntil([&] { return resultRows().size() == 40; }));
    EXPECT_EQ(area->state()->searchResults.size(), 40);
    EXPECT_LE(area->searchResultsPanel()->height(), Dim::h(250).round());

    // The row of a far field is scrolled into view.
    area->state()->_jumpToField(area->state()->searchResults.last());
    ASSERT_TRUE(waitUntil([&] { return page(0)->scrollArea()->verticalScrollBar()->value() > 0; }));
}

// The shipped sample model: its enabled blocks become the tabs, and the parameters its
// bindings hide at first (the buzzer details, the paper offsets) are not found.
TEST_F(SearchTest, TheSampleModelsPagesAreTabbedAndSearchedAsShown)
{
    // The files have to be in place before initSystemConfig reads them, and the converter is reset
    // so that it keeps nothing from another test.
    programDir.copySampleConfigs();
    DataConverter::instance().resetForTesting();
    system_config::initSystemConfig();
    system_config::setBatchPrinterConfig(system_config::findModelEntry(system_config::systemConfig(), "QL-203"));
    // The tabs come from this entry, so a model name that is not found ends the test here.
    ASSERT_TRUE(system_config::batchPrinterConfig().has_value());
    build();
    EXPECT_EQ(tabTitles(), (QStringList{"Basic settings", "Label settings", "System settings"}));
    area->state()->_performSearch(QStringLiteral("buzzer"));
    EXPECT_EQ(foundLabels(), QStringList{"Buzzer"});
    area->state()->_performSearch(QStringLiteral("offset"));
    EXPECT_EQ(foundLabels(), QStringList{"Left offset"});
    ASSERT_EQ(area->state()->searchResults.size(), 1);
    EXPECT_EQ(area->state()->searchResults.first().pageTitle, QStringLiteral("Label settings"));
    // The converter and the system configuration outlive the test, so both are emptied for the
    // tests that follow.
    DataConverter::instance().resetForTesting();
    system_config::setSystemConfig(Json::object());
}

} // namespace
