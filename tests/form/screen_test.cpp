// The form screen drawn offscreen: rows and editors, the row buttons, the Wi-Fi name button,
// select changes through the widget, highlighting, scrolling and reset.
#include "ui_kit/form/dynamic_form_screen.h"

#include "ui_kit/form/ins_address_inputs.h"
#include "ui_kit/form/ins_input.h"
#include "ui_kit/form/ins_radio_group.h"
#include "ui_kit/ins_button.h"

#include "ui_kit/select_widget.h"

#include "form_fixture.h"

#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

using formtest::baseItem;
using formtest::choice;
using formtest::Json;
using formtest::valueItem;

// Fixture that owns one form at a time. The host widget is the form's parent, so freeing the host
// frees the form; data is shared with the form, so a test can read and write field values through
// it.
class Screen : public formtest::FormBasics {
protected:
    // Builds a form over new, empty data. A second call replaces host and deletes the earlier form
    // with it, so rows, editors and references from the first call must not be used afterwards;
    // tests that loop over cases fetch them again each time.
    DynamicFormScreen &screen(const Json &items, bool showButtons = false, bool readOnly = false)
    {
        data = std::make_shared<FormData>();
        DynamicFormScreenParams params;
        params.fields = formtest::parse(items);
        params.formData = data;
        params.showButtons = showButtons;
        params.isReadOnly = readOnly;
        host = std::make_unique<QWidget>();
        auto *form = new DynamicFormScreen(std::move(params), host.get());
        host->resize(1400, 900);
        host->show();
        form->resize(1400, 900);
        return *form;
    }
    static Json itemOfKind(const char *key, int inputType)
    {
        Json item = baseItem(key, key, inputType, 150 + inputType);
        item["InputType"] = inputType;
        if (inputType == 2 || inputType == 7)
            item["HashList"] = Json::array({choice("Off", "0", 1), choice("On", "1", 2)});
        return item;
    }

    FormDataPtr data;
    std::unique_ptr<QWidget> host;
};

// Types 1, 5 and 6 share one widget class, so the class name alone cannot tell them apart; the two
// checks after the loop look at the number type and the password box instead.
TEST_F(Screen, EachKindGetsItsEditor)
{
    Json items = Json::array();
    for (int kind = 1; kind <= 7; ++kind)
        items.push_back(itemOfKind(("k" + std::to_string(kind)).c_str(), kind));
    DynamicFormScreen &form = screen(items);
    const std::vector<std::pair<const char *, const char *>> expected = {
        {"k1", "InsInput"}, {"k2", "SelectWidget"}, {"k3", "InsIpInput"}, {"k4", "InsMacInput"},
        {"k5", "InsInput"}, {"k6", "InsInput"},     {"k7", "InsRadioGroup"}};
    for (const auto &[key, className] : expected) {
        ASSERT_NE(form.row(key), nullptr) << key;
        EXPECT_STREQ(form.row(key)->editor()->metaObject()->className(), className) << key;
    }
    EXPECT_EQ(qobject_cast<InsInput *>(form.row("k5")->editor())->params().type, "inputNumber");
    EXPECT_NE(qobject_cast<InsInput *>(form.row("k6")->editor())->showPasswordBox(), nullptr);
}

TEST_F(Screen, RowsOfHiddenFieldsAreNotDrawnAndLabelsMarkRequiredFields)
{
    Json shown = baseItem("shown", "Shown", 1);
    shown["IsAllowNull"] = false;
    Json hidden = baseItem("hidden", "Hidden", 2);
    hidden["BindParamGUID"] = "x";
    DynamicFormScreen &form = screen(Json::array({shown, hidden}));
    EXPECT_EQ(form.shownKeys(), QStringList{"shown"});
    ASSERT_NE(form.row("hidden"), nullptr) << "every row is built once";
    ASSERT_NE(form.row("shown")->requiredMark(), nullptr);
    EXPECT_EQ(form.row("shown")->requiredMark()->text(), "*");
    EXPECT_EQ(form.row("shown")->labelCell()->text(), "Shown：");
    EXPECT_EQ(form.row("hidden")->requiredMark(), nullptr) << "optional fields have no mark";
    EXPECT_LE(form.labelColumnWidth(), Dim::w(200).round());
    EXPECT_GE(form.labelColumnWidth(), dynamic_form::getLabelMaxWidth(form.state()->fields()));
}

// The setting button needs showButtons, a field that is not read-only and one that is no child of
// the buzzer. The read button ignores the read-only flag but goes away when two printers are
// connected: with {1, 2}, plain keeps its setting button and loses the read button.
TEST_F(Screen, RowButtonsFollowTheFieldAndTheConnectedPrinters)
{
    Json readOnly = baseItem("ro", "Read only", 2, 151);
    readOnly["IsReadOnly"] = true;
    Json buzzer = baseItem("buzzer", "Buzzer", 3, 219);
    buzzer["ParamBindList"] = Json::array({"child"});
    Json child = baseItem("child", "Child", 4, 220);
    struct Case {
        bool showButtons;
        QList<qint64> connected;
        const char *key;
        bool setting, read;
    };
    const Case cases[] = {{true, {1}, "plain", true, true},    {true, {1, 2}, "plain", true, false},
                          {true, {1}, "ro", false, true},      {true, {1}, "buzzer", true, true},
                          {true, {1}, "child", false, false},  {false, {1}, "plain", false, false}};
    for (const Case &c : cases) {
        HttpApi::connectIdsList = c.connected;
        DynamicFormScreen &form = screen(Json::array({baseItem("plain", "Plain", 1), readOnly, buzzer, child}), c.showButtons);
        FormRow *row = form.row(c.key);
        // isVisibleTo asks whether the button would show if its row did, so the answer does not
        // depend on the row itself being on screen.
        EXPECT_EQ(row->settingButton()->isVisibleTo(row), c.setting) << c.key << " " << c.connected.size();
        EXPECT_EQ(row->readButton()->isVisibleTo(row), c.read) << c.key << " " << c.connected.size();
        EXPECT_EQ(row->settingSpace()->width(), Dim::w(75).round()) << "the space stays when the button is missing";
        EXPECT_EQ(row->scanButton(), nullptr);
    }
}

TEST_F(Screen, TheWifiNameButtonFillsTheFieldWithTheRepairedName)
{
    Json ssid = valueItem("ssid", "WIFI名称", 1, "wifi_ssid");
    ssid["IsReadOnly"] = true; // the button is there whatever the flags say
    // Each UTF-8 byte becomes one character: ü is the two bytes C3 BC, so the four letters arrive
    // as five characters.
    const QString utf8AsBytes = QString::fromLatin1(QString::fromUtf8("Büro").toUtf8());
    struct Case {
        std::optional<QString> reported;
        QString stored;
    };
    // Quotes and outer blanks go and byte-wise UTF-8 is decoded. Café stays as it is, because its
    // é is the single Latin-1 byte E9, which is no complete UTF-8 sequence.
    const Case cases[] = {{QStringLiteral("\"Office\"  "), QStringLiteral("Office")},
                          {utf8AsBytes, QString::fromUtf8("Büro")},
                          {QString::fromUtf8("Café"), QString::fromUtf8("Café")}};
    for (const Case &c : cases) {
        // A new form also means new, empty data, so the wait for ssid below cannot be ended by a
        // value from the case before. The form itself is read-only too, and the button still has
        // to write.
        DynamicFormScreen &form = screen(Json::array({ssid}), false, true);
        InsButton *scan = form.row("ssid")->scanButton();
        ASSERT_NE(scan, nullptr);
        EXPECT_EQ(scan->caption(), translate("scanWifi"));
        wifi->name = c.reported;
        QTest::mouseClick(scan, Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return data->contains("ssid"); }));
        EXPECT_EQ((*data)["ssid"], Json(c.stored.toStdString()));
        EXPECT_EQ(qobject_cast<InsInput *>(form.row("ssid")->editor())->lineEdit()->text(), c.stored);
    }

    DynamicFormScreen &form = screen(Json::array({ssid}));
    (*data)["ssid"] = "Kept";
    wifi->name.reset();
    // Taken before the click, because the look-up may finish later from the event loop. The wait
    // then needs both a higher count and a toast.
    const int asked = wifi->asks;
    QTest::mouseClick(form.row("ssid")->scanButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return wifi->asks > asked && !ToastService::toasts().isEmpty(); }));
    EXPECT_EQ(ToastService::toasts().last(), translate("wifiNameUnavailable"));
    EXPECT_EQ((*data)["ssid"], Json("Kept")) << "no name found: the field keeps its value";
    EXPECT_TRUE(wifi->busyShownWhenAsked) << "the look-up shows that it runs";
    EXPECT_FALSE(ToastService::loadingShown());

    // No tool to ask on this computer: told at once, nothing is asked.
    wifi->tool = false;
    const int before = wifi->asks;
    ToastService::clearRecord();
    QTest::mouseClick(form.row("ssid")->scanButton(), Qt::LeftButton);
    // No waiting here: the refusal must come within the click itself.
    EXPECT_EQ(ToastService::toasts(), QStringList{translate("wifiToolMissing")});
    EXPECT_EQ(wifi->asks, before);
    EXPECT_FALSE(ToastService::loadingShown());
}

TEST_F(Screen, ChoosingInTheSelectAppliesTheBindings)
{
    Json mode = baseItem("mode", "Mode", 1, 150);
    mode["InputType"] = 2;
    mode["ParamBindList"] = Json::array({"ip"});
    // Only the choice Static names ip as its child, so ip is hidden while mode has no value and
    // appears once Static is chosen.
    mode["HashList"] = Json::array({choice("DHCP", "1", 1), choice("Static", "0", 2, Json::array({"ip"}))});
    Json ip = baseItem("ip", "IP", 2, 151);
    ip["InputType"] = 3;
    ip["BindParamGUID"] = "mode";
    DynamicFormScreen &form = screen(Json::array({mode, ip}));
    EXPECT_EQ(form.shownKeys(), QStringList{"mode"});
    auto *select = qobject_cast<SelectWidget *>(form.row("mode")->editor());
    ASSERT_TRUE(select->openList());
    // The argument is the position in the list, not the stored value: position 1 is Static, which
    // is stored as 0.
    select->popup()->choose(1);
    EXPECT_EQ((*data)["mode"], Json("0"));
    EXPECT_EQ(form.shownKeys(), (QStringList{"mode", "ip"}));
    EXPECT_EQ(select->shownLabel(), "Static");
}

// A minus sign alone is not a number yet, so the data gets an empty text while the box keeps the
// sign. That is why typing 12 afterwards gives -12 and not 12.
TEST_F(Screen, TypedTextReachesFormDataAndALoneMinusIsStoredEmpty)
{
    Json number = baseItem("n", "N", 1);
    number["InputType"] = 5;
    DynamicFormScreen &form = screen(Json::array({number, baseItem("t", "T", 2)}));
    QLineEdit *numberBox = qobject_cast<InsInput *>(form.row("n")->editor())->lineEdit();
    QTest::keyClicks(numberBox, "-");
    EXPECT_EQ((*data)["n"], Json(""));
    QTest::keyClicks(numberBox, "12");
    EXPECT_EQ((*data)["n"], Json("-12"));
    QTest::keyClicks(qobject_cast<InsInput *>(form.row("t")->editor())->lineEdit(), "abc");
    EXPECT_EQ((*data)["t"], Json("abc"));

    // numberBox was taken before the reset and is read after it, so the test also relies on the
    // reset updating the editors in place instead of building new rows.
    form.state()->reset();
    EXPECT_TRUE(data->isEmpty());
    EXPECT_EQ(numberBox->text(), "") << "every editor shows the empty value after a reset";
}

TEST_F(Screen, AReadOnlyFormDisablesEveryEditor)
{
    DynamicFormScreen &form = screen(Json::array({itemOfKind("a", 1), itemOfKind("b", 3), itemOfKind("c", 7)}), false, true);
    // Text boxes are checked for Qt's read-only flag; radio buttons have no such flag and are
    // checked for being disabled.
    EXPECT_TRUE(qobject_cast<InsInput *>(form.row("a")->editor())->lineEdit()->isReadOnly());
    EXPECT_TRUE(qobject_cast<InsIpInput *>(form.row("b")->editor())->box(0)->isReadOnly());
    EXPECT_FALSE(qobject_cast<InsRadioGroup *>(form.row("c")->editor())->buttons().first()->isEnabled());
}

TEST_F(Screen, TheHighlightedRowIsMarked)
{
    DynamicFormScreen &form = screen(Json::array({baseItem("a", "A", 1), baseItem("b", "B", 2)}));
    form.setHighlightKey(QStringLiteral("b"));
    EXPECT_FALSE(form.row("a")->highlighted());
    EXPECT_TRUE(form.row("b")->highlighted());
    form.setHighlightKey(std::nullopt);
    EXPECT_FALSE(form.row("b")->highlighted());
}

// The form has to sit in a scroll area here, which screen() does not offer, so the test builds
// both by hand and requests each scroll by field key through the form's state.
TEST_F(Screen, ScrollingBringsAShownRowToAThirdOfTheView)
{
    Json items = Json::array();
    // Forty rows are there to exceed the 400 pixels of the view. Without a scroll range the target
    // would be capped at 0 and the wait would pass without any scrolling.
    for (int i = 0; i < 40; ++i)
        items.push_back(baseItem("f" + std::to_string(i), "Field " + std::to_string(i), i));
    items[30]["BindParamGUID"] = "x"; // hidden
    data = std::make_shared<FormData>();
    DynamicFormScreenParams params;
    params.fields = formtest::parse(items);
    params.formData = data;
    host = std::make_unique<QWidget>();
    auto *area = new QScrollArea(host.get());
    area->setWidgetResizable(true);
    // Built without a parent: setWidget hands the form to the scroll area, which belongs to host.
    auto *form = new DynamicFormScreen(std::move(params));
    area->setWidget(form);
    area->resize(1200, 400);
    host->resize(1200, 400);
    host->show();
    // Lets the layout run; before that the scroll range and the row positions are not reliable.
    QCoreApplication::processEvents();
    QScrollBar *bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    form->state()->scrollToField("f30");
    form->state()->scrollToField("nothing");
    // A span of time on purpose: the bar must NOT move (a scroll is animated).
    testsupport::pumpEvents(std::chrono::milliseconds(30));
    EXPECT_EQ(bar->value(), 0) << "hidden and unknown rows are not scrolled to";

    form->state()->scrollToField("f20");
    FormRow *row = form->row("f20");
    // A row at y 900 in a view 400 high gives 900 - 120 = 780, cut to the end of the bar if it
    // lies beyond. For f20 the cut must not take effect, as the position check at the end would
    // then fail.
    const int wanted = std::min(bar->maximum(), row->mapTo(form, QPoint(0, 0)).y() - int(area->viewport()->height() * 0.3));
    ASSERT_TRUE(testsupport::waitUntil([&] { return bar->value() == wanted; }, std::chrono::milliseconds(3000)))
        << bar->value() << " vs " << wanted;
    const int top = row->mapTo(area->viewport(), QPoint(0, 0)).y();
    EXPECT_NEAR(top, area->viewport()->height() * 0.3, 2);
}

} // namespace
