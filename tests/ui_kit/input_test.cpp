// The text input and the path field with drag and drop.
#include "kit_fixture.h"

#include "ui_kit/input_widget.h"
#include "ui_kit/kit_support.h"

#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>

namespace {

TEST(SyncFieldTextTest, KeepsTheFieldInStepWithTheValue)
{
    struct Case {
        const char *before;
        const char *value;
        const char *after;
        bool caretAtEnd;
    };
    const Case cases[] = {
        {"typed", "", "", false},           // an empty value empties the field
        {"abc", "abcdef", "abcdef", true},  // a different value replaces it, caret at the end
        {"same", "same", "same", false},    // the same value keeps text and caret
        {"", "new", "new", true},
    };
    for (const Case &c : cases) {
        QLineEdit field(QString::fromLatin1(c.before));
        // A new QLineEdit has its caret at the end of its text. Moving it to 0 first lets the
        // "same" case show that the caret was left alone.
        field.setCursorPosition(0);
        syncFieldText(&field, QString::fromLatin1(c.value));
        EXPECT_EQ(field.text(), QString::fromLatin1(c.after)) << c.before << " <- " << c.value;
        // For the emptied field the two branches agree, since the end of an empty text is also 0.
        if (c.caretAtEnd)
            EXPECT_EQ(field.cursorPosition(), field.text().size()) << c.value;
        else
            EXPECT_EQ(field.cursorPosition(), 0) << c.value;
    }
}

class InputTest : public KitTest {};

TEST_F(InputTest, ReportsTypedTextAndRedrawsFromTheValue)
{
    // Collects every report in order, so a missing or doubled one would show up.
    QStringList reported;
    InputWidgetParams p;
    p.label = QStringLiteral("Name");
    p.onChanged = [&](const QString &text) { reported << text; };
    InputWidget input(p, window());
    input.show();
    // The widget adds " :" to the label itself, so pages pass the bare name.
    EXPECT_EQ(input.captionLabel()->text(), QStringLiteral("Name :"));
    // Each key reports the whole text so far, not just the new character: "a", then "ab".
    QTest::keyClicks(input.field(), QStringLiteral("ab"));
    EXPECT_EQ(reported, (QStringList{QStringLiteral("a"), QStringLiteral("ab")}));
    // A page that redraws with an empty value empties the field.
    input.setValue(QString());
    EXPECT_TRUE(input.field()->text().isEmpty());
    // A page that stored the text keeps it.
    input.setValue(QStringLiteral("ab"));
    EXPECT_EQ(input.field()->text(), QStringLiteral("ab"));
}

TEST_F(InputTest, FiltersApplyToTypedAndPastedText)
{
    QStringList reported;
    InputWidgetParams p;
    p.inputFormatters = {input_formatters::maxLength(4)};
    p.onChanged = [&](const QString &text) { reported << text; };
    InputWidget input(p, window());
    input.show();
    // Six keys meet a limit of four: "e" and "f" are dropped, and the last report is the limited
    // text, the same as the one on screen.
    QTest::keyClicks(input.field(), QStringLiteral("abcdef"));
    EXPECT_EQ(input.field()->text(), QStringLiteral("abcd"));
    EXPECT_EQ(reported.last(), QStringLiteral("abcd"));
    // A formatter is a plain function from text to text, so it can be called without a field.
    EXPECT_EQ(input_formatters::digitsOnly()(QStringLiteral("1a2-3")), QStringLiteral("123"));
}

// Hiding the text is only a matter of display: the callback gets what was typed, while the field
// shows one bullet for each of the six characters.
TEST_F(InputTest, ObscuredTextReportsTheRealText)
{
    QString reported;
    InputWidgetParams p;
    p.obscureText = true;
    p.onChanged = [&](const QString &text) { reported = text; };
    InputWidget input(p, window());
    input.show();
    QTest::keyClicks(input.field(), QStringLiteral("s3cret"));
    EXPECT_EQ(reported, QStringLiteral("s3cret"));
    EXPECT_EQ(input.field()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(input.field()->displayText(), QString(6, QChar(0x2022)));
}

TEST_F(InputTest, FixedOrFlexibleWidthAndNoCaptionForAnEmptyLabel)
{
    InputWidgetParams p;
    p.width = 220;
    p.height = 50;
    p.fixedWidth = true;
    InputWidget fixed(p, window());
    EXPECT_EQ(fixed.fieldFrame()->width(), 220);
    EXPECT_EQ(fixed.fieldFrame()->height(), 50);
    // isHidden() is used because this input is never shown: for a child it tells whether it was
    // hidden explicitly, while isVisible() would be false in any case.
    EXPECT_TRUE(fixed.captionLabel()->isHidden());
    p.fixedWidth = false;
    InputWidget flexible(p, window());
    // At 700 pixels a flexible field must pass 600, far beyond the 220 that is still set in the
    // parameters.
    flexible.resize(700, 80);
    flexible.show();
    QCoreApplication::processEvents();
    EXPECT_GT(flexible.fieldFrame()->width(), 600);
}

// The given widths act as minimums: 40 for the caption and 120 for the frame hold for short texts,
// and longer ones push them wider.
TEST_F(InputTest, CaptionAndHintAreShownWholeWhereTheGivenWidthsCannotHoldThem)
{
    InputWidgetParams p;
    p.width = 120;
    p.fixedWidth = true;
    p.labelWidth = 40;
    p.hintSize = 14;
    // "Id" fits into 40 pixels and the second text does not, so both the minimum and the growth
    // are covered.
    for (const QString &text : {QStringLiteral("Id"), QStringLiteral("A caption far longer than forty pixels")}) {
        p.label = text;
        p.hintText = QStringLiteral("please enter ") + text;
        InputWidget input(p, window());
        input.show();
        QCoreApplication::processEvents();
        QLabel *caption = input.captionLabel();
        const int captionNeeds = caption->fontMetrics().horizontalAdvance(caption->text());
        // The contents rectangle leaves out the margins, so it is the room the text really gets.
        EXPECT_GE(caption->contentsRect().width(), captionNeeds) << text.toStdString();
        EXPECT_GE(caption->width(), 40) << "never narrower than the page's width";
        QFont hintFont = input.field()->font();
        // Matches p.hintSize, because the hint may be drawn in another size than the field's own
        // font.
        hintFont.setPixelSize(14);
        const int hintNeeds = QFontMetrics(hintFont).horizontalAdvance(p.hintText);
        // Four pixels are taken off the field's width as space the hint cannot use.
        EXPECT_GE(input.field()->contentsRect().width() - 4, hintNeeds) << text.toStdString();
        EXPECT_GE(input.fieldFrame()->width(), 120);
    }
}

// Gives each test a drag field showing /old/path.bin. The callbacks write to one shared list with
// a prefix each, so tests can check which of them ran and in what order.
class DragTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        InputDragWidgetParams p;
        p.label = QStringLiteral("Firmware");
        p.value = QStringLiteral("/old/path.bin");
        p.onChanged = [this](const QString &path) { events << "changed:" + path; };
        p.onDrop = [this](const QString &path) { events << "drop:" + path; };
        p.onTap = [this] { events << QStringLiteral("tap"); };
        drag = std::make_unique<InputDragWidget>(p, window());
        drag->show();
    }
    void TearDown() override
    {
        // The field is also a child of window(), which deletes its children when it goes.
        // Releasing it first avoids leaving the pointer to an object already deleted.
        drag.reset();
        KitTest::TearDown();
    }
    // Sends a synthetic drag-enter and drop of these files to the drop area.
    void dropFiles(const QList<QUrl> &urls, bool withUrls = true)
    {
        // sendEvent() delivers at once and returns when handled, so the data can live on the stack
        // for both events.
        QMimeData mime;
        if (withUrls)
            mime.setUrls(urls);
        else
            mime.setText(QStringLiteral("plain text"));
        const QPoint at = drag->dropArea()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(drag->dropArea(), &enter);
        // The hover look comes on for any drag that enters, even one with plain text; whether
        // there is a usable file matters only at the drop.
        EXPECT_TRUE(drag->hovering());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(drag->dropArea(), &drop);
    }
    std::unique_ptr<InputDragWidget> drag;
    QStringList events;
};

TEST_F(DragTest, DroppingFilesShowsAndReportsOnlyTheFirst)
{
    EXPECT_EQ(drag->field()->text(), QStringLiteral("/old/path.bin"));
    EXPECT_EQ(drag->field()->toolTip(), QStringLiteral("/old/path.bin"));
    // Three files are dropped: the second and third leave no trace, and the first is reported
    // through onChanged and then onDrop.
    dropFiles({QUrl::fromLocalFile(QStringLiteral("/data/fw/a.bin")), QUrl::fromLocalFile(QStringLiteral("/data/b.txt")),
               QUrl::fromLocalFile(QStringLiteral("/data/c"))});
    EXPECT_FALSE(drag->hovering());
    EXPECT_EQ(drag->field()->text(), QStringLiteral("/data/fw/a.bin"));
    EXPECT_EQ(drag->field()->toolTip(), QStringLiteral("/data/fw/a.bin"));
    EXPECT_EQ(events, (QStringList{QStringLiteral("changed:/data/fw/a.bin"), QStringLiteral("drop:/data/fw/a.bin")}));
}

// The field's text does not change here, so the reports must come from the drop itself and not
// from a change of text.
TEST_F(DragTest, DroppingThePathAlreadyShownStillReports)
{
    dropFiles({QUrl::fromLocalFile(QStringLiteral("/old/path.bin"))});
    EXPECT_EQ(events, (QStringList{QStringLiteral("changed:/old/path.bin"), QStringLiteral("drop:/old/path.bin")}));
}

// Two kinds of drop without a file: data with no URLs at all, and a web URL, for which Qt has no
// local path.
TEST_F(DragTest, ADropWithoutAFileChangesNothing)
{
    dropFiles({}, false);
    dropFiles({QUrl(QStringLiteral("https://example.invalid/fw.bin"))});
    EXPECT_FALSE(drag->hovering());
    EXPECT_EQ(drag->field()->text(), QStringLiteral("/old/path.bin"));
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(DragTest, ADragThatLeavesRestoresTheGreyLook)
{
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/x.bin"))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(drag->dropArea(), &enter);
    EXPECT_TRUE(drag->hovering());
    // The icon follows the hover state: "file" while a drag is over the area, "folder_open" again
    // once it has left.
    EXPECT_EQ(drag->icon()->assetPath(), kit::iconPath("file"));
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(drag->dropArea(), &leave);
    EXPECT_FALSE(drag->hovering());
    EXPECT_EQ(drag->icon()->assetPath(), kit::iconPath("folder_open"));
    EXPECT_EQ(drag->field()->text(), QStringLiteral("/old/path.bin"));
    EXPECT_TRUE(events.isEmpty());
}

// The field is read-only, so a click is free to act as the tap that asks the page for a path, and
// typed keys leave the text as it was.
TEST_F(DragTest, ATapOpensThePagesDialogAndTheFieldCannotBeTyped)
{
    QTest::mouseClick(drag->field(), Qt::LeftButton);
    EXPECT_EQ(events, QStringList{QStringLiteral("tap")});
    EXPECT_TRUE(drag->field()->isReadOnly());
    QTest::keyClicks(drag->field(), QStringLiteral("zz"));
    EXPECT_EQ(drag->field()->text(), QStringLiteral("/old/path.bin"));
}

} // namespace
