// The select lists (shown label, opening, choosing) and the fuzzy model search.
#include "kit_fixture.h"

#include "ui_kit/app_colors.h"
#include "ui_kit/kit_support.h"
#include "ui_kit/select_widget.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

namespace {

// Drives the select lists and the fuzzy model picker through their own calls and through simulated
// mouse and key events. A choice comes back through a callback that appends to a list in the
// fixture, and the tests compare that list with what they expect. The select list only reports a
// choice: its label changes when the test hands the new value back with setValue. The picker also
// keeps the chosen text itself. In the shared choices below two entries have the value 7, which
// the tests on the first matching label and on double highlighting need.
const QList<SelItem> kBauds{{QStringLiteral("9600"), 9600}, {QStringLiteral("19200"), 19200},
                            {QStringLiteral("Same A"), 7}, {QStringLiteral("Same B"), 7}};

class SelectTest : public KitTest {
protected:
    // The value is optional so that a test can also ask for a list with nothing selected. The
    // callback captures this, so the fixture must outlive the widgets built from these parameters;
    // widgets local to a test body do.
    SelectWidgetParams params(std::optional<QVariant> value)
    {
        SelectWidgetParams p;
        p.items = kBauds;
        p.value = std::move(value);
        p.label = QStringLiteral("Baud");
        p.onChange = [this](const QVariant &v) { changes.append(v); };
        return p;
    }
    // The values reported through onChange, in order. GoogleTest builds a new fixture object for
    // each test, so the list starts empty every time.
    QVariantList changes;
};

TEST_F(SelectTest, ShownLabelFollowsTheValue)
{
    struct Case {
        std::optional<QVariant> value;
        const char *shown;
    };
    const Case cases[] = {
        {QVariant(19200), "19200"},
        {QVariant(7), "Same A"},      // two items with one value: the first one's label
        {std::nullopt, ""},
        {QVariant(12345), ""},        // no matching choice: no choice shown
        {QVariant(QStringLiteral("9600")), ""}, // a text is not the number
    };
    // One widget goes through all the cases in turn, so each case also starts from the label the
    // case before it left: after "Same A" the missing value must blank the label, not leave it
    // standing.
    SelectWidget select(params(QVariant(9600)), window());
    EXPECT_EQ(select.shownLabel(), QStringLiteral("9600"));
    for (const Case &c : cases) {
        select.setValue(c.value);
        EXPECT_EQ(select.shownLabel(), QString::fromUtf8(c.shown))
            << (c.value ? c.value->toString().toStdString() : std::string("none"));
    }
}

TEST_F(SelectTest, AValueThatMatchesNoChoiceDoesNotKeepTheEarlierLabel)
{
    SelectWidget select(params(QVariant(19200)), window());
    ASSERT_EQ(select.shownLabel(), QStringLiteral("19200"));
    // 57600 is none of the four choices. The label goes blank, yet selectedValue still returns
    // 57600: the value is kept as given and not replaced by a choice.
    select.setValue(QVariant(57600));
    EXPECT_EQ(select.shownLabel(), QString());
    EXPECT_EQ(select.selectedValue(), std::optional<QVariant>(QVariant(57600)));
}

TEST_F(SelectTest, CaptionAndBoxSizes)
{
    SelectWidgetParams p = params(QVariant(9600));
    p.labelWidth = 130;
    p.width = 300;
    p.height = 50;
    SelectWidget select(p, window());
    // The caption is the label with a space and a colon added, so "Baud" is shown as "Baud :".
    EXPECT_EQ(select.captionLabel()->text(), QStringLiteral("Baud :"));
    EXPECT_EQ(select.captionLabel()->width(), 130);
    EXPECT_EQ(select.box()->size(), QSize(300, 50));
    // Without a label the caption is hidden, not left as an empty strip 130 wide; setParams must
    // bring this about on a widget that is already built.
    p.label.reset();
    select.setParams(p);
    EXPECT_TRUE(select.captionLabel()->isHidden());
}

TEST_F(SelectTest, APrefixKeepsItsRoomBesideTheShownChoice)
{
    SelectWidgetParams p = params(QVariant(9600));
    p.label.reset();
    p.width = 200;
    p.height = 44;
    p.prefix = new SvgIcon(kit::iconPath("arrow_down"), 22);
    SelectWidget select(p, window());
    select.show();
    // The child rectangles compared below are final only once the pending layout events have run.
    QCoreApplication::processEvents();
    EXPECT_EQ(select.box()->width(), 200) << "the page's width holds";
    // Prefix, shown choice and arrow side by side inside the box.
    QList<QWidget *> parts;
    // children() also returns objects that are not widgets, such as layouts, and hidden widgets
    // take no room, so both are left out of the count.
    for (QObject *child : select.box()->children())
        if (auto *w = qobject_cast<QWidget *>(child); w && w->isVisible())
            parts << w;
    ASSERT_EQ(parts.size(), 3);
    // Since j starts behind i, each pair is compared once: three parts give 0-1, 0-2 and 1-2.
    for (int i = 0; i < parts.size(); ++i) {
        EXPECT_TRUE(select.box()->rect().contains(parts[i]->geometry())) << i;
        for (int j = i + 1; j < parts.size(); ++j)
            EXPECT_FALSE(parts[i]->geometry().intersects(parts[j]->geometry())) << i << " " << j;
    }
}

TEST_F(SelectTest, ChoosingReportsTheValue)
{
    SelectWidget select(params(QVariant(9600)), window());
    select.show();
    // Only a press is sent, without a release, so the list must open on the press itself.
    QTest::mousePress(select.box(), Qt::LeftButton);
    EXPECT_TRUE(select.isOpen());
    ChoicePopup *popup = select.popup();
    // Stops the test when there is no popup, as the lines below dereference the pointer.
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->list()->count(), 4);
    EXPECT_EQ(popup->list()->item(0)->foreground().color(), AppColors::theme()) << "the selected entry is highlighted";
    EXPECT_EQ(popup->list()->item(1)->foreground().color(), QColor(Qt::black));
    EXPECT_EQ(popup->list()->item(0)->sizeHint().height(), 20);
    // The list opens 5 to the right and one box height below the box's corner.
    EXPECT_EQ(popup->pos(), select.box()->mapToGlobal(QPoint(5, 35)));
    // choose takes a row, not a value: row 1 holds 19200. The list closes in the same call, so
    // isOpen is already false on the next line.
    popup->choose(1);
    EXPECT_FALSE(select.isOpen());
    // Comparing the whole list also shows that the choice was reported once and not twice.
    EXPECT_EQ(changes, QVariantList{QVariant(19200)});
    // The page shows the choice by passing the new value at its redraw.
    select.setValue(changes.last());
    EXPECT_EQ(select.shownLabel(), QStringLiteral("19200"));
}

TEST_F(SelectTest, DuplicateValuesAreBothHighlighted)
{
    SelectWidget select(params(QVariant(7)), window());
    select.show();
    ASSERT_TRUE(select.openList());
    QListWidget *list = select.popup()->list();
    // The highlight is read from a flag in the item's user role. Rows 2 and 3 both hold 7, so a
    // search that stopped at the first match would miss row 3.
    EXPECT_EQ(list->item(2)->data(Qt::UserRole).toBool(), true);
    EXPECT_EQ(list->item(3)->data(Qt::UserRole).toBool(), true);
    EXPECT_EQ(list->item(0)->data(Qt::UserRole).toBool(), false);
    select.popup()->hide();
}

TEST_F(SelectTest, ClosingWithoutAChoiceClearsTheOpenFlagOnly)
{
    SelectWidget select(params(QVariant(9600)), window());
    select.show();
    ASSERT_TRUE(select.openList());
    // Hiding the popup directly stands for closing it without a choice: the open flag has to
    // follow the popup's hiding and not just a call to choose.
    select.popup()->hide();
    EXPECT_FALSE(select.isOpen());
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(select.shownLabel(), QStringLiteral("9600"));
}

TEST_F(SelectTest, EmptyOrDisabledListsNeverOpen)
{
    SelectWidgetParams empty = params(QVariant(1));
    empty.items.clear();
    SelectWidget none(empty, window());
    SelectWidgetParams off = params(QVariant(9600));
    off.disabled = true;
    SelectWidget disabled(off, window());
    none.show();
    disabled.show();
    // Both boxes get the same press that opens a usable list. A null popup() afterwards means that
    // there is no popup at all, not merely a hidden one.
    QTest::mousePress(none.box(), Qt::LeftButton);
    QTest::mousePress(disabled.box(), Qt::LeftButton);
    EXPECT_FALSE(none.isOpen());
    EXPECT_FALSE(disabled.isOpen());
    EXPECT_EQ(none.popup(), nullptr);
    EXPECT_EQ(disabled.popup(), nullptr);
    EXPECT_EQ(disabled.shownLabel(), QStringLiteral("9600")) << "a disabled list still shows its label";
    // The colour is looked up as text in the form #AARRGGBB, with the alpha ff in front of the
    // grey f0f0f0.
    EXPECT_TRUE(disabled.box()->styleSheet().contains(QStringLiteral("#fff0f0f0"))) << disabled.box()->styleSheet().toStdString();
}

TEST_F(SelectTest, FixedVariantUsesItsOwnSizesAndAlwaysOpens)
{
    SelectWidgetParams p = params(QVariant(9600));
    // Width, height and the disabled flag are set here to show that this variant ignores them: its
    // box stays 170 by 30 and its list opens.
    p.width = 400;
    p.height = 60;
    p.disabled = true;
    FixedSelectWidget fixed(p, window());
    fixed.show();
    // This caption ends in a full-width colon with no space before it, unlike the " :" of the
    // ordinary list.
    EXPECT_EQ(fixed.captionLabel()->text(), QStringLiteral("Baud："));
    EXPECT_EQ(fixed.captionLabel()->width(), 100);
    EXPECT_EQ(fixed.box()->size(), QSize(170, 30));
    ASSERT_TRUE(fixed.openList());
    EXPECT_EQ(fixed.popup()->list()->item(0)->sizeHint().height(), 48);
    EXPECT_EQ(fixed.popup()->pos(), fixed.box()->mapToGlobal(QPoint(5, 30)));
    // Row 0 is the entry already selected, and choosing it is still reported.
    fixed.popup()->choose(0);
    EXPECT_EQ(changes, QVariantList{QVariant(9600)});
}

TEST(FuzzySearchFilterTest, FindsValuesContainingTheTextIgnoringCase)
{
    const QList<SelItem> models{{QStringLiteral("XAB-80"), QStringLiteral("XAB-80")},
                                {QStringLiteral("LP-58"), QStringLiteral("LP-58")},
                                {QStringLiteral("lab-2"), QStringLiteral("lab-2")},
                                {QStringLiteral("Z-100"), QStringLiteral("Z-100")}};
    struct Case {
        const char *text;
        QStringList found;
    };
    // An empty text finds everything and the order of the input is kept. "ab" finds "XAB-80" and
    // "lab-2" in either case, while a text found nowhere gives an empty result and not the full
    // list.
    const Case cases[] = {
        {"", {"XAB-80", "LP-58", "lab-2", "Z-100"}},
        {"ab", {"XAB-80", "lab-2"}},
        {"AB", {"XAB-80", "lab-2"}},
        {"-", {"XAB-80", "LP-58", "lab-2", "Z-100"}},
        {"100", {"Z-100"}},
        {"q", {}},
    };
    for (const Case &c : cases) {
        QStringList values;
        for (const SelItem &item : fuzzy_search::filterItems(models, QString::fromLatin1(c.text)))
            values << item.value.toString();
        EXPECT_EQ(values, c.found) << c.text;
    }
}

class FuzzyTest : public KitTest {
protected:
    // Of these three models only "XAB-80" contains "ab", which the typing test relies on when it
    // expects one row. The callback captures this, as in the fixture for the select lists.
    FuzzySearchWidgetParams params()
    {
        FuzzySearchWidgetParams p;
        p.items = {{QStringLiteral("XAB-80"), QStringLiteral("XAB-80")},
                   {QStringLiteral("LP-58"), QStringLiteral("LP-58")},
                   {QStringLiteral("Z-100"), QStringLiteral("Z-100")}};
        p.onSelect = [this](const QString &v) { selected << v; };
        return p;
    }
    // Texts reported through onSelect; the picker's own record of the choice is read separately
    // with chosenText.
    QStringList selected;
};

TEST_F(FuzzyTest, TypingFiltersAndTappingChooses)
{
    FuzzySearchWidget picker(params(), window());
    picker.show();
    QTest::mousePress(picker.box(), Qt::LeftButton);
    ASSERT_TRUE(picker.isOpen());
    ASSERT_NE(picker.searchField(), nullptr);
    EXPECT_EQ(picker.searchField()->placeholderText(), QStringLiteral("Search..."));
    EXPECT_EQ(picker.card()->cardRect().size(), QSize(210, 300));
    // Under the box, which stands after the caption: 130, or what the caption needs.
    ASSERT_GE(picker.box()->x(), 130);
    // The comparison starts from cardRect because the popup widget reaches further out than the
    // card, to hold its shadow. The card lines up with the box's left edge and begins 48 below the
    // picker's top.
    EXPECT_EQ(picker.card()->mapToGlobal(picker.card()->cardRect().topLeft()), picker.mapToGlobal(QPoint(picker.box()->x(), 48)));
    QTest::keyClicks(picker.searchField(), QStringLiteral("ab"));
    EXPECT_EQ(picker.searchText(), QStringLiteral("ab"));
    ASSERT_EQ(picker.card()->list()->count(), 1);
    EXPECT_EQ(picker.card()->list()->item(0)->text(), QStringLiteral("XAB-80"));
    // One call has four results, checked below: the text is reported, kept as chosenText, the card
    // closes and the search text is emptied.
    picker.card()->choose(0);
    EXPECT_EQ(selected, QStringList{QStringLiteral("XAB-80")});
    EXPECT_EQ(picker.chosenText(), std::optional<QString>(QStringLiteral("XAB-80")));
    EXPECT_FALSE(picker.isOpen());
    EXPECT_TRUE(picker.searchText().isEmpty());

    // Opening again shows an empty search field and the full list.
    picker.toggle();
    ASSERT_TRUE(picker.isOpen());
    EXPECT_TRUE(picker.searchField()->text().isEmpty());
    // Field and list must both be reset; a filter left at "ab" would hold the list at one row.
    EXPECT_EQ(picker.card()->list()->count(), 3);
    picker.toggle();
}

TEST_F(FuzzyTest, OpeningAndClosingWithoutAChoiceChangesNothing)
{
    FuzzySearchWidget picker(params(), window());
    picker.show();
    picker.toggle();
    // Some text is typed but no entry is chosen, so closing has to discard it without storing or
    // reporting anything.
    QTest::keyClicks(picker.searchField(), QStringLiteral("lp"));
    picker.toggle(); // a tap on the box closes the card
    EXPECT_FALSE(picker.isOpen());
    EXPECT_TRUE(picker.searchText().isEmpty());
    EXPECT_FALSE(picker.chosenText().has_value());
    EXPECT_TRUE(selected.isEmpty());
    // A tap outside the card closes it the same way.
    picker.toggle();
    picker.card()->hide();
    EXPECT_FALSE(picker.isOpen());
    EXPECT_TRUE(selected.isEmpty());
}

} // namespace

TEST_F(FuzzyTest, TheCardIsRoundedFramedAndLiftedByAShadowOverWhatLiesBeneath)
{
    // A page of one strong colour under the picker: what the card shows of it tells its look.
    const QColor page(40, 120, 200);
    QPalette palette = window()->palette();
    palette.setColor(QPalette::Window, page);
    window()->setPalette(palette);
    // The palette only names the colour; auto fill makes the widget paint it behind its contents.
    window()->setAutoFillBackground(true);
    FuzzySearchWidget picker(params(), window());
    picker.move(20, 20);
    picker.show();
    QCoreApplication::processEvents();
    picker.toggle();
    ASSERT_TRUE(picker.isOpen());
    ChoicePopup *card = picker.card();
    QCoreApplication::processEvents();
    // The pixels below are addressed in widget coordinates, which match those of the image at a
    // device pixel ratio of 1.
    const QImage shown = card->grab().toImage();
    const QRect r = card->cardRect();
    // Compares red, green and blue one by one and leaves out alpha. With d = 0 the colours must be
    // equal and 12 allows for slight blending. The negated corner check uses 60 to demand a clear
    // difference: the page's red of 40 is 215 away from white's 255.
    const auto near = [](const QColor &a, const QColor &b, int d) {
        return std::abs(a.red() - b.red()) <= d && std::abs(a.green() - b.green()) <= d && std::abs(a.blue() - b.blue()) <= d;
    };
    EXPECT_TRUE(near(shown.pixelColor(r.center().x(), r.top() + 4), Qt::white, 0)) << "the card is white";
    EXPECT_FALSE(near(shown.pixelColor(r.topLeft()), Qt::white, 60)) << "its corners are rounded: the page shows there";
    EXPECT_TRUE(near(shown.pixelColor(r.left(), r.center().y()), QColor::fromRgba(0xFFD6D6D6), 12)) << "a framed edge";
    // bottom() is the last row inside the card, so this is the third row below it. The image's
    // last row serves as the outer end, where the shadow has faded.
    const QColor shadow = shown.pixelColor(r.center().x(), r.bottom() + 3);
    const QColor beyond = shown.pixelColor(r.center().x(), shown.height() - 1);
    EXPECT_TRUE(near(beyond, page, 12)) << "the page beneath shows around the card";
    EXPECT_LT(shadow.lightness(), beyond.lightness()) << "a shadow under the card";
    // A tap in the shadow is outside the card: it closes the card without a choice.
    QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, QPoint(r.center().x(), r.bottom() + 3));
    EXPECT_FALSE(picker.isOpen());
    EXPECT_TRUE(selected.isEmpty());
}

TEST_F(FuzzyTest, TheCaptionIsShownWholeWithItsColon)
{
    FuzzySearchWidget picker(params(), window());
    picker.show();
    QCoreApplication::processEvents();
    // No object name is given, so this takes the first QLabel found inside the picker, which has
    // to be the caption.
    const auto *caption = picker.findChild<QLabel *>();
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(caption->text().endsWith(QStringLiteral(" :")));
    // 130 is the least width. A caption whose text needs more must get more, or its end with the
    // colon would be cut off.
    EXPECT_GE(caption->width(), std::max(130, caption->fontMetrics().horizontalAdvance(caption->text())));
}
