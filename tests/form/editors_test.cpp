// The form's editors, driven like an operator does: typing filters, number correction on
// leaving the box, the address boxes and the radio group.
#include "ui_kit/form/ins_address_inputs.h"
#include "ui_kit/form/ins_input.h"
#include "ui_kit/form/ins_radio_group.h"

#include "form_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

namespace {

using formtest::Json;

TEST(InsInputRules, TypingFilters)
{
    struct Case {
        const char *type;
        std::optional<qint64> maxLength;
        std::optional<QString> pattern;
        const char *typed;
        const char *kept;
    };
    // A number keeps its longest valid beginning: "1-2" stops at the second minus and gives "1",
    // and "a12" gives nothing. A pattern instead drops single characters, so "g1" gives "1".
    // Digits outside ASCII do not count as digits, and a maxLength of 0 means no limit.
    const Case cases[] = {{"inputNumber", {}, {}, "12a", "12"},   {"inputNumber", {}, {}, "-", "-"},
                          {"inputNumber", {}, {}, "--1", "-"},    {"inputNumber", {}, {}, "1-2", "1"},
                          {"inputNumber", {}, {}, "a12", ""},     {"inputNumber", {}, {}, "١٢", ""},
                          {"input", 0, {}, "abcdefghijkl", "abcdefghijkl"},
                          {"input", 8, {}, "abcdefghijkl", "abcdefgh"},
                          {"input", 2, QStringLiteral("[0-9A-Fa-f]"), "g1", "1"},
                          {"password", {}, {}, "p ss", "p ss"}};
    for (const Case &c : cases) {
        InsInputParams params;
        params.type = c.type;
        params.maxLength = c.maxLength;
        params.pattern = c.pattern;
        EXPECT_EQ(InsInput::filterTyped(QString::fromUtf8(c.typed), params), QString::fromUtf8(c.kept))
            << c.type << " " << c.typed;
    }
}

// An empty optional as the result means there is nothing to report when the box is left.
TEST(InsInputRules, NumbersAreCorrectedWhenTheBoxIsLeft)
{
    struct Case {
        const char *text;
        std::optional<qint64> min, max;
        std::optional<QString> reported;
    };
    // Limits of 0 and 0 together do not clamp, "007" becoming "7" and not "0", but they do rewrite
    // the number in its plain form. A lone 0 is a real limit: with only a maximum of 0, "007"
    // becomes "0". A number inside its limits keeps its text, as "050" does. A lone minus, an
    // empty text and a number too large for qint64 give no result.
    const Case cases[] = {{"0", 1, 104, QStringLiteral("1")},     {"105", 1, 104, QStringLiteral("104")},
                          {"050", 1, 104, QStringLiteral("050")}, {"-0", 0, 0, QStringLiteral("0")},
                          {"007", 0, 0, QStringLiteral("7")},     {"007", {}, {}, QStringLiteral("007")},
                          {"-0", {}, {}, QStringLiteral("-0")},   {"007", 0, {}, QStringLiteral("007")},
                          {"-5", 0, {}, QStringLiteral("0")},     {"007", {}, 0, QStringLiteral("0")},
                          {"-07", {}, 0, QStringLiteral("-07")},  {"-5", {}, 10, QStringLiteral("-5")},
                          {"11", {}, 10, QStringLiteral("10")},   {"-", 1, 104, std::nullopt},
                          {"", 1, 104, std::nullopt},             {"99999999999999999999", 1, 9, std::nullopt}};
    for (const Case &c : cases)
        EXPECT_EQ(InsInput::correctedNumber(c.text, c.min, c.max), c.reported) << c.text;
}

class Editors : public formtest::FormBasics {
protected:
    // The window is made on first use and then shared by the editors of one test, which become its
    // children and are deleted with it. It has to be shown and active, because Qt gives keyboard
    // focus only to widgets in an active window.
    QWidget *host()
    {
        if (!_host) {
            _host = std::make_unique<QWidget>();
            _host->resize(900, 300);
            _host->show();
            QApplication::setActiveWindow(_host.get());
            EXPECT_TRUE(QTest::qWaitForWindowActive(_host.get()));
        }
        return _host.get();
    }
    // Types one character at a time. With a target, every key goes to that widget even if the
    // focus moves on; with nullptr, the focused widget is looked up again before each key, so the
    // typing follows the focus from box to box.
    static void typeInto(QWidget *target, const QString &keys)
    {
        for (const QChar c : keys) {
            QWidget *focus = target ? target : QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            QTest::keyClicks(focus, QString(c));
            ASSERT_TRUE(testsupport::waitPosted()); // the next key finds the focus the last one moved
        }
    }
    // Hands the box a focus-out event directly. sendEvent returns after the event was handled, so
    // the correction can be checked at once, and the real focus stays where it is.
    static void leave(QWidget *box)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &out);
    }

    // The texts the editor under test passed to its change callback, oldest first.
    QStringList reported;

private:
    // Declared after `reported`, so it is destroyed before it: an editor that reports while being
    // deleted still finds the list.
    std::unique_ptr<QWidget> _host;
};

TEST_F(Editors, ANumberBoxKeepsDigitsAndReportsTheCorrectedValue)
{
    InsInputParams params;
    params.type = "inputNumber";
    params.min = 1;
    params.max = 104;
    params.onChanged = [this](const QString &t) { reported << t; };
    auto *input = new InsInput(params, host());
    input->show();
    // The "a" is dropped, and 105 is accepted although the maximum is 104. Clamping while typing
    // would disturb numbers that are not finished, so it waits until the box is left.
    typeInto(input->lineEdit(), "1a05");
    EXPECT_EQ(input->lineEdit()->text(), "105");
    EXPECT_EQ(reported.last(), "105");
    leave(input->lineEdit());
    EXPECT_EQ(reported.last(), "104");
    EXPECT_EQ(input->lineEdit()->text(), "104");

    // The box is emptied before the list is cleared, so the list below holds just what the two
    // keys and the leaving cause.
    input->setText("");
    reported.clear();
    // Both keys lead to a report, the second with an unchanged "-", which is why the list ends up
    // with two entries.
    typeInto(input->lineEdit(), "--");
    EXPECT_EQ(input->lineEdit()->text(), "-") << "a second minus cannot be typed";
    leave(input->lineEdit());
    EXPECT_EQ(reported, (QStringList{"-", "-"})) << "leaving with a lone minus reports nothing more";
}

TEST_F(Editors, TextBoxesFollowTheirOwnerAndHonourMaxLength)
{
    InsInputParams params;
    params.maxLength = 4;
    params.onChanged = [this](const QString &t) { reported << t; };
    auto *input = new InsInput(params, host());
    typeInto(input->lineEdit(), "abcdef");
    EXPECT_EQ(input->lineEdit()->text(), "abcd");
    // The value set by the owner replaces the typed one, and the cursor must end up behind its
    // last character, at 2 for "xy".
    input->setText("xy");
    EXPECT_EQ(input->lineEdit()->text(), "xy") << "a redraw shows the owner's value";
    EXPECT_EQ(input->lineEdit()->cursorPosition(), 2);

    params.disabled = true;
    params.text = "kept";
    // Changes the editor in place; the pointer stays valid and the box takes over both the new
    // text and the disabled state.
    input->setParams(params);
    reported.clear();
    typeInto(input->lineEdit(), "z");
    EXPECT_EQ(input->lineEdit()->text(), "kept");
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(Editors, PasswordsAreHiddenUntilShown)
{
    InsInputParams params;
    params.type = "password";
    params.text = "secret";
    auto *input = new InsInput(params, host());
    ASSERT_NE(input->showPasswordBox(), nullptr);
    EXPECT_EQ(input->showPasswordBox()->text(), translate("showPassword"));
    EXPECT_EQ(input->lineEdit()->echoMode(), QLineEdit::Password);
    input->showPasswordBox()->setChecked(true);
    EXPECT_EQ(input->lineEdit()->echoMode(), QLineEdit::Normal);

    // The same parameters are used again with another type, so the text "secret" carries over. A
    // text area has no line edit, and callers must expect nullptr from lineEdit() for this type.
    params.type = "textarea";
    auto *area = new InsInput(params, host());
    EXPECT_EQ(area->lineEdit(), nullptr);
    ASSERT_NE(area->textArea(), nullptr);
    EXPECT_EQ(area->textArea()->toPlainText(), "secret");
}

TEST_F(Editors, TheIpBoxesMoveOnAndReportTheWholeAddress)
{
    // Starts with an incomplete address, which must leave all four boxes empty instead of filling
    // the first three.
    auto *ip = new InsIpInput("10.0.0", false, [this](const QString &t) { reported << t; }, host());
    ip->show();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ip->box(i)->text(), "") << "three parts are not an address";
    ip->box(0)->setFocus();
    // Lets the focus change be delivered before the first key is typed.
    QCoreApplication::processEvents();
    // The third digit moves the focus on. The report joins all four parts with dots, empty ones
    // included, so "192" alone gives "192...".
    typeInto(ip->box(0), "192");
    EXPECT_TRUE(ip->box(1)->hasFocus()) << "three digits move on";
    EXPECT_EQ(reported.last(), "192...");
    // Goes to the second box, which received the focus from the first.
    typeInto(nullptr, "999");
    EXPECT_EQ(reported.last(), "192.999..") << "the editor accepts 999; the form refuses it";

    ip->setValue("192.168.1.80");
    EXPECT_EQ(ip->parts(), (QStringList{"192", "168", "1", "80"}));
    ip->setValue("");
    EXPECT_EQ(ip->parts(), (QStringList{"", "", "", ""}));
    ip->setValue("1.2.3.4");
    reported.clear();
    // The boxes are emptied with real key presses so that the change callback runs. Joining four
    // empty parts would give "..."; the editor has to report an empty text instead, so that a
    // cleared address counts as no value.
    for (int i = 0; i < 4; ++i) {
        ip->box(i)->selectAll();
        QTest::keyClick(ip->box(i), Qt::Key_Backspace);
    }
    EXPECT_EQ(reported.last(), "") << "all boxes cleared: the empty text";
}

TEST_F(Editors, TheMacBoxesUpperCaseMoveOnAndAClearedAddressIsEmpty)
{
    auto *mac = new InsMacInput("", false, [this](const QString &t) { reported << t; }, host());
    mac->show();
    mac->box(0)->lineEdit()->setFocus();
    QCoreApplication::processEvents();
    // Two separate calls, both aimed at the first box: the second digit fills it and moves the
    // focus. Six parts are joined by five colons, so "AB" alone is reported as "AB:::::".
    typeInto(mac->box(0)->lineEdit(), "a");
    typeInto(mac->box(0)->lineEdit(), "b");
    EXPECT_EQ(reported.last(), "AB:::::");
    EXPECT_TRUE(mac->box(1)->lineEdit()->hasFocus());
    // Typed into the focused second box: "z" is dropped and "c" becomes "C".
    typeInto(nullptr, "zc");
    EXPECT_EQ(reported.last(), "AB:C::::") << "only hexadecimal digits";

    // The boxes read an address with colons. The dashed one is ignored as a whole, and the parts
    // typed before it stay.
    mac->setValue("AA-BB-CC-DD-EE-FF");
    EXPECT_EQ(mac->parts(), (QStringList{"AB", "C", "", "", "", ""})) << "a value of another form changes nothing";
    mac->setValue("00:11:22:33:44:55");
    EXPECT_EQ(mac->box(5)->lineEdit()->text(), "55");

    reported.clear();
    for (int i = 0; i < 6; ++i) {
        QLineEdit *box = mac->box(i)->lineEdit();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
    }
    EXPECT_EQ(reported.last(), "") << "a cleared address is empty, not five colons";
}

TEST_F(Editors, TheRadioGroupShowsTheChosenValueAndADisabledGroupIgnoresTaps)
{
    // The values are JSON texts, not numbers, and the callback hands back the value of the option,
    // not its label or index.
    const QList<FormOption> options{{"Off", Json("0"), 1}, {"On", Json("1"), 2}};
    QList<FormValue> chosen;
    auto *radio = new InsRadioGroup(options, Json("7"), false, [&](const FormValue &v) { chosen << v; }, host());
    radio->show();
    EXPECT_EQ(radio->checkedIndex(), -1) << "no option has the value";
    QTest::mouseClick(radio->buttons().at(1), Qt::LeftButton);
    EXPECT_EQ(chosen, QList<FormValue>{Json("1")});
    EXPECT_EQ(radio->checkedIndex(), 1);
    // Setting the value from code moves the mark without reporting a choice; the count of one
    // checked at the end covers this call as well as the click on the disabled group.
    radio->setValue(Json("0"));
    EXPECT_EQ(radio->checkedIndex(), 0);

    radio->setDisabled(true);
    QTest::mouseClick(radio->buttons().at(1), Qt::LeftButton);
    EXPECT_EQ(chosen.size(), 1);
    EXPECT_EQ(radio->checkedIndex(), 0);
}

} // namespace
