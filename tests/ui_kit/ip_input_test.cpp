// The IP address input: typing, moving between fields, clamping and filling from a value.
#include "kit_fixture.h"

#include "ui_kit/ip_address_input.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

namespace {

// Leading zeros and outer spaces go, negative numbers become 0, and text that is not a number
// gives an empty part. The twenty-digit case is too big for a 64-bit integer and must still end as
// 255, not as a failed conversion.
TEST(IpClampTest, FieldLeavingTheFocusIsClampedToAByte)
{
    struct Case {
        const char *text;
        const char *clamped;
    };
    const Case cases[] = {{"007", "7"}, {"255", "255"}, {"256", "255"}, {"300", "255"}, {"999", "255"},
                          {"0", "0"},   {"-5", "0"},    {"12a", ""},    {"", ""},       {" 42 ", "42"},
                          {"1234", "255"}, {"99999999999999999999", "255"}};
    for (const Case &c : cases)
        EXPECT_EQ(IpAddressInput::clampPart(QString::fromLatin1(c.text)), QString::fromLatin1(c.clamped)) << c.text;
}

// Letters are removed before the length is cut: "12a3" keeps all three digits, while "4567" loses
// its last. The Arabic-Indic digits matter because QChar::isDigit() would accept them.
TEST(IpFilterTest, KeepsDigitsOnlyAndAtMostThree)
{
    EXPECT_EQ(IpAddressInput::filterTyped(QStringLiteral("12a3")), QStringLiteral("123"));
    EXPECT_EQ(IpAddressInput::filterTyped(QStringLiteral("4567")), QStringLiteral("456"));
    EXPECT_EQ(IpAddressInput::filterTyped(QStringLiteral("١٢")), QString()) << "only ASCII digits";
}

// Holds one address input in an active window with the focus in its first field. The reported list
// gets every address the input announces, so a test can check the reports as well as the fields.
class IpInputTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        QWidget *host = window();
        // The host is the parent and deletes the input, so the fixture keeps only a plain pointer.
        input = new IpAddressInput(QString(), [this](const QString &address) { reported << address; }, host);
        input->resize(300, 40);
        input->show();
        QApplication::setActiveWindow(host);
        // Focus works only in an active window, and the tests find their target through the focus
        // widget, so setup stops here if activation fails.
        ASSERT_TRUE(QTest::qWaitForWindowActive(host));
        input->field(0)->setFocus();
        QCoreApplication::processEvents();
    }
    // Types into whichever field has the focus, letting deferred moves run after each key.
    void type(const QString &keys)
    {
        for (const QChar c : keys) {
            // Looked up again for each key, because the key before may have moved the focus to the
            // next field.
            QWidget *focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            if (c == QLatin1Char('.'))
                QTest::keyClick(focus, Qt::Key_Period);
            else
                QTest::keyClick(focus, c.toLatin1());
            ASSERT_TRUE(testsupport::waitPosted());
        }
    }
    void press(Qt::Key key)
    {
        QTest::keyClick(QApplication::focusWidget(), key);
        ASSERT_TRUE(testsupport::waitPosted());
    }
    // Gives the index 0 to 3 of the focused field, or -1 when none of the four has the focus.
    int focusedField() const
    {
        for (int i = 0; i < 4; ++i)
            if (input->field(i)->hasFocus())
                return i;
        return -1;
    }
    IpAddressInput *input = nullptr;
    QStringList reported;
};

TEST_F(IpInputTest, TypingMovesOnAfterThreeDigits)
{
    type(QStringLiteral("192"));
    // The third key makes the third report. Empty parts still count, so the three dots are always
    // there.
    EXPECT_EQ(reported.at(2), QStringLiteral("192..."));
    EXPECT_EQ(focusedField(), 1);
    type(QStringLiteral("168"));
    EXPECT_EQ(focusedField(), 2);
    // A single digit does not move on by itself, so the dot is needed to get from the third field
    // to the last.
    type(QStringLiteral("1.10"));
    EXPECT_EQ(input->address(), QStringLiteral("192.168.1.10"));
    EXPECT_EQ(reported.last(), QStringLiteral("192.168.1.10"));
}

// The third digit moves the focus on, and leaving the field clamps 300 to 255; the clamped address
// is reported as well.
TEST_F(IpInputTest, APartAbove255BecomesTheLargestByte)
{
    type(QStringLiteral("300"));
    EXPECT_EQ(input->field(0)->text(), QStringLiteral("255"));
    EXPECT_EQ(focusedField(), 1);
    EXPECT_TRUE(reported.last().startsWith(QStringLiteral("255."))) << reported.last().toStdString();
}

TEST_F(IpInputTest, LeavingAFieldDropsLeadingZeros)
{
    input->field(2)->setFocus();
    // Two digits do not trigger the automatic move, so it is the Tab key that makes the field lose
    // the focus and turn "07" into "7".
    type(QStringLiteral("07"));
    press(Qt::Key_Tab);
    ASSERT_TRUE(testsupport::waitUntil([&] { return input->field(2)->text() == QStringLiteral("7"); }));
    EXPECT_EQ(reported.last(), QStringLiteral("..7."));
}

TEST_F(IpInputTest, ADotMovesOnWithoutBeingEntered)
{
    type(QStringLiteral("."));
    EXPECT_EQ(focusedField(), 1);
    EXPECT_TRUE(input->field(0)->text().isEmpty());
    type(QStringLiteral("5"));
    // The first part is still empty, so the address starts with a dot.
    EXPECT_EQ(input->address(), QStringLiteral(".5.."));
    // The last field has nowhere to go.
    input->field(3)->setFocus();
    type(QStringLiteral("."));
    EXPECT_EQ(focusedField(), 3);
}

TEST_F(IpInputTest, BackspaceAndArrowsAtTheEdgesMoveBetweenFields)
{
    // The dot moves to the second field, and two digits are too few to move on, so the focus stays
    // there.
    type(QStringLiteral("10.20"));
    ASSERT_EQ(focusedField(), 1);
    // Backspace changes fields only when the caret is at the very start; anywhere else it would
    // delete a digit.
    input->field(1)->setCursorPosition(0);
    press(Qt::Key_Backspace);
    EXPECT_EQ(focusedField(), 0);
    EXPECT_EQ(input->field(0)->text(), QStringLiteral("10")) << "nothing is deleted";
    EXPECT_EQ(input->field(1)->text(), QStringLiteral("20"));
    EXPECT_EQ(input->field(0)->cursorPosition(), 2) << "the caret goes to the end of the previous field";
    // The caret stands after "10", at the right edge, so this key crosses into the next field and
    // Left crosses back from its start.
    press(Qt::Key_Right);
    EXPECT_EQ(focusedField(), 1);
    EXPECT_EQ(input->field(1)->cursorPosition(), 0);
    press(Qt::Key_Left);
    EXPECT_EQ(focusedField(), 0);
    // In the middle of a field the arrows only move the caret.
    input->field(0)->setCursorPosition(1);
    press(Qt::Key_Left);
    EXPECT_EQ(focusedField(), 0);
}

TEST_F(IpInputTest, PastingKeepsDigitsOnly)
{
    QApplication::clipboard()->setText(QStringLiteral("12a3"));
    // The paste goes through the same filter as typing, so "12a3" arrives as "123".
    QTest::keySequence(input->field(0), QKeySequence::Paste);
    EXPECT_TRUE(testsupport::waitUntil([&] { return input->field(0)->text() == QStringLiteral("123"); }))
        << input->field(0)->text().toStdString();
}

TEST_F(IpInputTest, FillsFromTheValue)
{
    // Only the first four parts are used; the fifth is ignored.
    input->setValue(QStringLiteral("10.0.0.1.5"));
    EXPECT_EQ(input->address(), QStringLiteral("10.0.0.1"));
    input->setValue(QString());
    EXPECT_EQ(input->address(), QStringLiteral("10.0.0.1")) << "an empty value changes nothing";
    // The parts are 192, nothing and 7. The second field keeps its 0, and the fourth, for which
    // there is no part, keeps its 1.
    input->setValue(QStringLiteral("192..7"));
    EXPECT_EQ(input->address(), QStringLiteral("192.0.7.1")) << "empty parts keep their field";
    // The three-digit limit belongs to typing and pasting; a value set by the page goes in as it
    // is, even with four digits.
    input->setValue(QStringLiteral("1234.1.1.1"));
    EXPECT_EQ(input->field(0)->text(), QStringLiteral("1234")) << "the filters do not apply to the value";
    EXPECT_TRUE(reported.isEmpty()) << "filling from the value reports nothing";
}

} // namespace
