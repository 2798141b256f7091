// Result lists and the progress row.
#include "kit_fixture.h"

#include "ui_kit/info_list.h"

#include <QFontMetrics>
#include <QLabel>

#include <cmath>

namespace {

class InfoListTest : public KitTest {};

// The margin of 20 is added even when there is nothing to measure: no items, or only an empty
// label, give 0 + 20.
TEST_F(InfoListTest, LabelColumnIsTheWidestLabelPlusTwenty)
{
    const TextStyle &style = info_list::textStyle();
    EXPECT_EQ(info_list::getLabelMaxWidth({}, style), 20);
    EXPECT_EQ(info_list::getLabelMaxWidth({{QString(), QStringLiteral("m")}}, style), 20);
    // The expected width is measured with the same font, so the test does not depend on which
    // fonts the machine has.
    const QFontMetrics metrics(style.font());
    const QList<InfoItem> items{{QStringLiteral("P1"), QStringLiteral("ok")},
                                {QStringLiteral("Label printer 22"), QStringLiteral("ok")}};
    EXPECT_EQ(info_list::getLabelMaxWidth(items, style), metrics.horizontalAdvance(QStringLiteral("Label printer 22")) + 20);
    EXPECT_EQ(style.color.rgba(), 0xFF333333u);
    EXPECT_EQ(style.font().pixelSize(), 14);
}

TEST_F(InfoListTest, LabelsAreRightAlignedInOneColumnAndMessagesWrap)
{
    const QString longMessage = QStringLiteral("The printer did not answer in time; check the cable and the power and try once more");
    InfoList list({{QStringLiteral("P1"), QStringLiteral("ok")}, {QStringLiteral("Printer two"), longMessage}}, window());
    // Narrow enough that the long message cannot stay on one line beside its label.
    list.setFixedWidth(360);
    list.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(list.labelCells().size(), 2);
    const auto labels = list.labelCells();
    EXPECT_EQ(labels[0]->width(), list.labelColumnWidth());
    EXPECT_EQ(labels[1]->width(), list.labelColumnWidth());
    EXPECT_EQ(labels[0]->x(), labels[1]->x());
    // The alignment may carry a vertical flag too, so only the right-aligned bit is tested.
    EXPECT_TRUE(labels[0]->alignment() & Qt::AlignRight);
    const auto messages = list.messageCells();
    EXPECT_EQ(messages[0]->x(), messages[1]->x());
    // QRect::right() is x + width - 1, hence the extra 1. A label at 0 with width 100 has its
    // right edge at 99, so a message at 120 gives 120 - 99 - 1 = 20.
    EXPECT_EQ(messages[0]->x() - labels[0]->geometry().right() - 1, 20);
    EXPECT_TRUE(messages[1]->wordWrap());
    EXPECT_GT(messages[1]->height(), messages[0]->height()) << "the long message wraps onto more lines";
}

// An empty list still holds one label with no text, but does not count it among its label cells.
// An empty group does the same and has no lists.
TEST_F(InfoListTest, EmptyListsShowOneEmptyText)
{
    InfoList list({});
    EXPECT_TRUE(list.labelCells().isEmpty());
    const auto texts = list.findChildren<QLabel *>();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.first()->text().isEmpty());
    InfoGroup group({});
    EXPECT_TRUE(group.lists().isEmpty());
    EXPECT_EQ(group.findChildren<QLabel *>().size(), 1);
}

TEST_F(InfoListTest, GroupShowsEachTitleOverItsList)
{
    InfoGroup group({{QStringLiteral("Printer A"), {{QStringLiteral("Speed"), QStringLiteral("failed")}}},
                     {QStringLiteral("Printer B"), {{QStringLiteral("Density"), QStringLiteral("failed")},
                                                    {QStringLiteral("Cut"), QStringLiteral("failed")}}}},
                    window());
    group.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(group.lists().size(), 2);
    EXPECT_EQ(group.lists()[1]->items().size(), 2);
    EXPECT_TRUE(group.titles()[1]->text().contains(QStringLiteral("Printer B")));
    // The positions must run title, list, next title, so each title stands directly over the list
    // it belongs to.
    EXPECT_LT(group.titles()[1]->y(), group.lists()[1]->y());
    EXPECT_LT(group.lists()[0]->y(), group.titles()[1]->y());
}

// The text has just enough digits to read back as the same double, so 100 / 3 ends in 6 and 0.1 +
// 0.2 shows its rounding error. Whole numbers keep one decimal, as in "45.0%".
TEST(InsProgressTextTest, PercentIsTheShortestDecimalWithAPoint)
{
    struct Case {
        double percent;
        const char *text;
    };
    const Case cases[] = {{45, "45.0%"}, {99.5, "99.5%"}, {0, "0.0%"}, {100, "100.0%"},
                          {100.0 / 3, "33.333333333333336%"}, {0.1 + 0.2, "0.30000000000000004%"}};
    for (const Case &c : cases)
        EXPECT_EQ(InsProgress::percentText(c.percent), QString::fromLatin1(c.text)) << c.percent;
}

// update() accepts this type although it is local to the test, so it relies on the member names
// progress and statusText and not on one fixed record class.
struct FakeProgressRecord {
    double progress = 0;
    QString statusText;
};

// One row goes through 0, 99.5, 100 and 50. Falling from 100 to 50 does not bring the status back
// here, because the new text is empty.
TEST_F(InfoListTest, ProgressRowShowsStatusOnlyBelowHundred)
{
    InsProgress row(QStringLiteral("Printer A"), 0, QStringLiteral("downloading"), window());
    EXPECT_TRUE(row.statusShown());
    row.update(FakeProgressRecord{99.5, QStringLiteral("downloading")});
    EXPECT_EQ(row.shownPercent(), QStringLiteral("99.5%"));
    EXPECT_TRUE(row.statusShown());
    row.update(FakeProgressRecord{100, QStringLiteral("downloading")});
    EXPECT_FALSE(row.statusShown()) << "at 100 the status is hidden even when set";
    row.update(FakeProgressRecord{50, QString()});
    EXPECT_FALSE(row.statusShown()) << "an empty status shows nothing";
    // 384 is 0.2 x 1920, so this holds only while the fixture's design width is 1920.
    EXPECT_EQ(row.bar()->width(), 384) << "0.2 of the window width";
}

} // namespace
