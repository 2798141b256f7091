// Reading a settings form from the simulated printer: values, millimetres, the buzzer group,
// the bindings afterwards, one-field reads, failures and passwords kept out of the log.
#include "ui_kit/form/dynamic_form_state.h"

#include "core/tool/config/system_config.h"
#include "ui_kit/form/dynamic_form_screen.h"
#include "ui_kit/form/ins_input.h"

#include <QLabel>
#include "ui_kit/select_widget.h"

#include "core/tool/error_code.h"

#include "form_fixture.h"

#include <gtest/gtest.h>

namespace {

using formtest::baseItem;
using formtest::choice;
using formtest::Json;
using formtest::millimetreItem;
using formtest::valueItem;
using testsupport::await;

class FormRead : public formtest::FormDeviceTest {
protected:
    // Connects one printer with the simulator id "a". A resolution of 0 gives a printer without a
    // resolution key.
    void connectOne(int dpi = 203)
    {
        connectAll({device("a", 1, dpi)});
    }
};

Json speedItem() { return baseItem("speed", "Speed", 1, 150); }

Json nameItem()
{
    Json item = valueItem("name", "Printer name", 2, "printer_name");
    return item;
}

TEST_F(FormRead, ValuesOfKeysAndNamedValuesReachFormDataAndOldValues)
{
    // A signed two-byte number, sent low byte first: the bytes fe ff set below are 0xfffe, which
    // is -2.
    Json signedItem = baseItem("offset", "Offset", 3, 155);
    signedItem["KeyType"] = 103;
    signedItem["KeyLength"] = 2;
    // A text key of fixed length: the eight bytes are "QL" filled up with zeros, and the zeros
    // must not reach the form.
    Json textKey = baseItem("label", "Label", 4, 160);
    textKey["KeyType"] = 1;
    textKey["KeyLength"] = 8;
    // The bytes 2b 1a are shown as the hexadecimal text "1a2b", high byte first. KeyType 104 alone
    // does not decide this, as the millimetre items use it too and come out as decimal numbers.
    Json hexKey = baseItem("pid", "Product id", 5, 700);
    hexKey["KeyType"] = 104;
    hexKey["KeyLength"] = 2;
    form(Json::array({speedItem(), nameItem(), signedItem, textKey, hexKey}));
    connectOne();
    sim.setKey("a", 150, {0x05});
    // The leading underscore and the closing zero byte are both removed, leaving "Shop".
    sim.setValue("a", "printer_name", {'_', 'S', 'h', 'o', 'p', 0});
    sim.setKey("a", 155, {0xfe, 0xff});
    sim.setKey("a", 160, {'Q', 'L', 0, 0, 0, 0, 0, 0});
    sim.setKey("a", 700, {0x2b, 0x1a});

    // The overlay is put up by the caller and taken down by readData, so the tests show it first
    // to see that it goes.
    ToastService::showLoading("reading");
    await(state->readData());
    const std::vector<std::pair<const char *, const char *>> expected = {
        {"speed", "5"}, {"name", "Shop"}, {"offset", "-2"}, {"label", "QL"}, {"pid", "1a2b"}};
    // Each value must land in both places: the form data is what the operator edits, and the old
    // values are what later changes are compared with.
    for (const auto &[key, text] : expected) {
        EXPECT_EQ(value(key), text) << key;
        EXPECT_EQ(old(key), text) << key;
    }
    EXPECT_FALSE(ToastService::loadingShown());
    EXPECT_EQ(ToastService::toasts(), QStringList{translate("readSuccess")});
    EXPECT_TRUE(formtest::openDialogs().isEmpty());
    // The page hears of every field read.
    QStringList keys;
    for (const auto &[key, v] : heard)
        keys.append(key);
    EXPECT_EQ(keys, (QStringList{"speed", "name", "offset", "label", "pid"}));
    // The buffer is drained first, and only the first item clears it.
    const auto reads = sim.requests("WriteAndReadData_Value_Key");
    // front() and back() below need a filled list. The count is a lower bound; the number of
    // requests is not what matters here.
    ASSERT_GE(reads.size(), 5u);
    EXPECT_EQ(sim.requests("ReadDataExist").size(), 1u);
    EXPECT_EQ(reads.front().json()["params"]["clearbuffer"], 1);
    EXPECT_EQ(reads.back().json()["params"]["clearbuffer"], 0);
}

TEST_F(FormRead, TheFirstSelectedPrinterIsRead)
{
    form(Json::array({speedItem()}));
    // Both printers are connected and hold different speeds, so the value shows which one was
    // asked, and the request count shows that the other was left alone.
    connectAll({device("a", 1), device("b", 2)});
    sim.setKey("a", 150, {0x07});
    sim.setKey("b", 150, {0x09});
    await(state->readData());
    EXPECT_EQ(value("speed"), "7");
    EXPECT_EQ(requestsTo("WriteAndReadData_Value_Key", "b"), 0);
}

TEST_F(FormRead, MillimetreFieldsUseThePrintersOwnResolution)
{
    // The limits are converted with the value: 8 dots at 203 dpi are 1.0 mm and 832 dots are 104.1
    // mm, which gives the range 1 to 104.
    Json length = millimetreItem("length", "Length", 1, 154, 8, 832);
    // Its upper limit of 2 dots is 0.25 mm and rounds to 0, so no usable range is left and the tip
    // is just "mm". The value of 80 dots still becomes 10 mm and is not pressed into the range.
    Json narrow = millimetreItem("gap", "Gap", 2, 156, 0, 2);
    Json dots = millimetreItem("dots", "Dots", 3, 157, 8, 832);
    dots["GetDPIType"] = 0; // held and shown in dots
    form(Json::array({length, narrow, dots}));
    // With 300 dpi, 45 dots would be 3.81 mm and show as 4. The expected 6 therefore proves that
    // the resolution was read from this printer.
    HttpApi::connectedPrinterDpi = "300"; // stale: another printer's resolution
    connectOne(203);
    sim.setKey("a", 154, {45, 0});
    sim.setKey("a", 156, {80, 0});
    sim.setKey("a", 157, {45, 0});
    await(state->readData());

    EXPECT_EQ(value("length"), "6") << "45 / 203 x 25.4 = 5.63";
    EXPECT_EQ(value("gap"), "10");
    EXPECT_EQ(value("dots"), "45") << "an item that does not convert keeps its dots";
    const FormFieldPtr f = state->field("length");
    EXPECT_EQ(f->min, 1);
    EXPECT_EQ(f->max, 104);
    EXPECT_EQ(f->tip, "(1-104mm)");
    EXPECT_EQ(f->unitDpi, 203);
    EXPECT_EQ(state->field("gap")->tip, "mm");
    EXPECT_EQ(ToastService::toasts(), QStringList{translate("readSuccess")});
}

TEST_F(FormRead, WithoutAResolutionValuesStayInDotsAndTheOperatorIsTold)
{
    Json length = millimetreItem("length", "Length", 1, 154, 8, 832);
    form(Json::array({speedItem(), length}));
    // With this resolution 400 dots would show as 50 mm. The value must stay at 400, because the
    // printer itself gave no resolution.
    HttpApi::connectedPrinterDpi = "203"; // the form does not trust a resolution it did not read
    connectOne(0);
    // Low byte first: 0x0190 is 400.
    sim.setKey("a", 154, {0x90, 0x01});
    await(state->readData());

    EXPECT_EQ(value("length"), "400");
    const FormFieldPtr f = state->field("length");
    EXPECT_EQ(f->unitDpi, 0);
    EXPECT_EQ(f->min, 8) << "dot limits for a value in dots";
    EXPECT_EQ(f->max, 832);
    EXPECT_EQ(f->tip, translate("dotsRangeTip", {{"min", "8"}, {"max", "832"}}));
    // The value was read, yet a dialog opens, because a number in dots could be mistaken for
    // millimetres. Speed needs no conversion and is not listed.
    const auto rows = formtest::shownList();
    ASSERT_TRUE(rows.has_value()) << "the read reports the unknown resolution";
    ASSERT_EQ(rows->size(), 1);
    EXPECT_EQ(rows->first().label, "Length");
    EXPECT_EQ(rows->first().message, translate("resolutionUnknownRead"));
}

TEST_F(FormRead, TheBuzzerFillsItsChildrenAndTheChildrenAreNotRead)
{
    Json buzzer = baseItem("buzzer", "Buzzer", 1, 219);
    buzzer["InputType"] = 2;
    buzzer["KeyType"] = 106;
    buzzer["KeyLength"] = 4;
    // The four bytes of the key are the switch followed by volume, times and length, so 01 03 05
    // 02 gives 1, 3, 5 and 2.
    buzzer["ParamBindList"] = Json::array({"volume", "times", "length"});
    buzzer["HashList"] = Json::array({choice("Off", "0", 1), choice("On", "1", 2, Json::array({"volume", "times", "length"}))});
    Json volume = baseItem("volume", "Volume", 2, 220);
    volume["BindParamGUID"] = "buzzer";
    Json times = baseItem("times", "Times", 3, 221);
    times["BindParamGUID"] = "buzzer";
    Json length = baseItem("length", "Length", 4, 222);
    length["BindParamGUID"] = "buzzer";
    form(Json::array({buzzer, volume, times, length}));
    // Known from the items alone, before a printer is connected.
    EXPECT_EQ(state->buzzerKey(), "buzzer");
    connectOne();
    sim.setKey("a", 219, {0x01, 0x03, 0x05, 0x02});
    await(state->readData());

    for (const auto &[key, text] : std::vector<std::pair<const char *, const char *>>{
             {"buzzer", "1"}, {"volume", "3"}, {"times", "5"}, {"length", "2"}}) {
        EXPECT_EQ(value(key), text) << key;
        EXPECT_EQ(old(key), text) << key;
    }
    EXPECT_EQ(requestsTo("WriteAndReadData_Value_Key", "a"), 1) << "one read for the whole group";
    EXPECT_FALSE(state->field("volume")->hidden) << "switch on shows the children";
    // This holds only because the children's old values were filled from the buzzer's reply too;
    // otherwise they would look edited although nobody touched them.
    EXPECT_FALSE(state->submit().has_value()) << "nothing changed right after the read";
    EXPECT_EQ(ToastService::toasts().last(), translate("tbNotChangeTip"));
}

TEST_F(FormRead, TheScreenShowsWhatWasRead)
{
    Json buzzer = baseItem("buzzer", "Buzzer", 1, 219);
    buzzer["InputType"] = 2;
    buzzer["KeyType"] = 106;
    buzzer["KeyLength"] = 4;
    buzzer["ParamBindList"] = Json::array({"volume"});
    buzzer["HashList"] = Json::array({choice("Off", "0", 1), choice("On", "1", 2, Json::array({"volume"}))});
    Json volume = baseItem("volume", "Volume", 2, 220);
    volume["InputType"] = 5;
    volume["BindParamGUID"] = "buzzer";
    // form() is not used here, as the screen creates its own state, so the configuration with the
    // DPI item has to be set by hand. The fixture's `state` stays empty in this test, which rules
    // out form-state helpers such as old().
    system_config::setBatchPrinterConfig(formtest::modelWithPage(Json::array({formtest::dpiItem()})));
    data = std::make_shared<FormData>();
    DynamicFormScreenParams params;
    params.fields = formtest::parse(Json::array({buzzer, volume, millimetreItem("length", "Length", 3, 154, 8, 832)}));
    params.formData = data;
    params.showButtons = true;
    QWidget host;
    // The screen belongs to the host window on the stack and is deleted with it at the end of the
    // test.
    auto *screen = new DynamicFormScreen(std::move(params), &host);
    host.show();
    connectOne();
    // The switch is on and the volume is 9. The last two bytes have no field in this form and are
    // passed over.
    sim.setKey("a", 219, {0x01, 0x09, 0x00, 0x00});
    // 0x50 is 80 dots, which is 10 mm at 203 dpi.
    sim.setKey("a", 154, {0x50, 0x00});
    // Before the read the switch has no value, so no choice shows the volume yet.
    EXPECT_EQ(screen->shownKeys(), (QStringList{"buzzer", "length"}));
    await(screen->state()->readData());

    EXPECT_EQ(screen->shownKeys(), (QStringList{"buzzer", "volume", "length"})) << "the switch read shows its child";
    EXPECT_EQ(qobject_cast<SelectWidget *>(screen->row("buzzer")->editor())->shownLabel(), "On");
    EXPECT_EQ(qobject_cast<InsInput *>(screen->row("volume")->editor())->lineEdit()->text(), "9");
    auto *length = qobject_cast<InsInput *>(screen->row("length")->editor());
    EXPECT_EQ(length->lineEdit()->text(), "10");
    // The limit inside the editor has to change along with the tip; had it stayed at 832,
    // millimetre values far too large would pass.
    EXPECT_EQ(length->params().max, 104) << "the editor clamps to the millimetre limits";
    EXPECT_EQ(screen->row("length")->tipLabel()->toolTip(), "(1-104mm)");
    EXPECT_TRUE(screen->row("buzzer")->hasReadButton()) << "one printer connected";
    EXPECT_FALSE(screen->row("volume")->hasSettingButton()) << "a buzzer child is written through the buzzer";
}

TEST_F(FormRead, AReadRecomputesVisibilityWithoutTouchingValues)
{
    Json mode = baseItem("mode", "Mode", 1, 150);
    mode["InputType"] = 2;
    mode["ParamBindList"] = Json::array({"ip", "port"});
    // "port" is controlled by the mode but listed by neither choice, so it stays hidden whichever
    // one is read.
    mode["HashList"] = Json::array({choice("DHCP", "1", 1), choice("Static", "0", 2, Json::array({"ip"}))});
    Json ip = baseItem("ip", "IP", 2, 151);
    ip["BindParamGUID"] = "mode";
    ip["InputType"] = 3;
    ip["KeyType"] = 2;
    ip["KeyLength"] = 4;
    Json port = baseItem("port", "Port", 3, 152);
    port["BindParamGUID"] = "mode";
    form(Json::array({mode, ip, port}));
    connectOne();
    sim.setKey("a", 150, {0x00});
    // The address is stored last part first: 80, 1, 168, 192 is 192.168.1.80.
    sim.setKey("a", 151, {80, 1, 168, 192});
    sim.setKey("a", 152, {0x07});
    await(state->readData());
    EXPECT_FALSE(state->field("ip")->hidden);
    EXPECT_TRUE(state->field("port")->hidden);
    EXPECT_EQ(value("ip"), "192.168.1.80");
    EXPECT_EQ(value("port"), "7") << "a hidden field keeps the value read";
}

TEST_F(FormRead, AChoiceShowsItsFieldsAndRestoresTheirReadValues)
{
    Json mode = baseItem("mode", "Mode", 1, 150);
    mode["InputType"] = 2;
    mode["ParamBindList"] = Json::array({"a", "b"});
    mode["HashList"] = Json::array({choice("One", "1", 1, Json::array({"a"})), choice("Two", "2", 2)});
    Json a = baseItem("a", "A", 2, 151);
    a["BindParamGUID"] = "mode";
    Json b = baseItem("b", "B", 3, 152);
    b["BindParamGUID"] = "mode";
    form(Json::array({mode, a, b}));
    connectOne();
    // Two is read, and it shows no fields, so both start hidden while their values 0x11 (17) and
    // 0x22 (34) are kept as old values.
    sim.setKey("a", 150, {0x02});
    sim.setKey("a", 151, {0x11});
    sim.setKey("a", 152, {0x22});
    await(state->readData());
    ASSERT_TRUE(state->field("a")->hidden);

    (*data)["a"] = "99"; // edited while hidden; the read value comes back when shown
    // Unlike a read, a choice by the operator also changes values: a field that becomes shown gets
    // its old value back, here 17 instead of the edited 99, and a field that is hidden is emptied.
    state->storeChoice(state->field("mode"), Json("1"));
    EXPECT_FALSE(state->field("a")->hidden);
    EXPECT_TRUE(state->field("b")->hidden);
    EXPECT_EQ(value("a"), "17");
    EXPECT_EQ(value("b"), "");

    // Choices are compared with their JSON type. With no matching choice there is nothing to show,
    // so both fields are hidden and "a" is emptied again.
    state->storeChoice(state->field("mode"), Json(1)); // the number 1 is not the text "1"
    EXPECT_TRUE(state->field("a")->hidden);
    EXPECT_TRUE(state->field("b")->hidden);
    EXPECT_EQ(value("a"), "");
}

TEST_F(FormRead, ANumberShownAgainIsBroughtIntoItsLimits)
{
    struct Case {
        const char *name;
        std::optional<int> min, max;
        int keyType;
        std::uint8_t stored;
        const char *restored;
    };
    // The stored byte is read as KeyType says: 150 is unsigned with 102, and 0xfd is -3 with 101.
    // Then the limits apply, 150 becoming 104 and -3 becoming 1. Limits of 0 and 0 mean none, so
    // 150 stays; a missing minimum does not switch off the maximum.
    const Case cases[] = {{"above the limits", 1, 104, 102, 150, "104"},
                          {"below the limits", 1, 104, 101, 0xfd, "1"}, // -3
                          {"within the limits", 1, 104, 102, 50, "50"},
                          {"no limits", 0, 0, 102, 150, "150"},
                          {"only a maximum", std::nullopt, 104, 102, 150, "104"}};
    for (const Case &c : cases) {
        Json onOff = baseItem("switch", "Switch", 1, 150);
        onOff["InputType"] = 7;
        onOff["ParamBindList"] = Json::array({"n"});
        onOff["HashList"] = Json::array({choice("Off", "0", 1), choice("On", "1", 2, Json::array({"n"}))});
        Json n = baseItem("n", "N", 2, 151);
        n["InputType"] = 5;
        n["KeyType"] = c.keyType;
        n["BindParamGUID"] = "switch";
        // A missing limit is left out of the item altogether, which is not the same as a limit of
        // 0.
        if (c.min)
            n["MinValue"] = *c.min;
        if (c.max)
            n["MaxValue"] = *c.max;
        // Each case replaces the form, its data and its old values, so nothing read for the
        // previous case is restored in this one.
        form(Json::array({onOff, n}));
        // The printer stays connected over all cases and is added in the first one only.
        if (sim.deviceIds().empty())
            connectOne();
        sim.setKey("a", 150, {0x01});
        sim.setKey("a", 151, {c.stored});
        await(state->readData());
        // Switching off empties the field. Switching on again then has to take the number from the
        // old values, and this is the step at which the limits are applied.
        state->storeChoice(state->field("switch"), Json("0"));
        EXPECT_EQ(value("n"), "") << c.name;
        state->storeChoice(state->field("switch"), Json("1"));
        EXPECT_EQ(value("n"), c.restored) << c.name;
    }
}

TEST_F(FormRead, HidingAControllingFieldHidesEverythingBelowIt)
{
    Json top = baseItem("top", "Top", 1, 150);
    top["InputType"] = 2;
    top["BindParamGUID"] = "elsewhere"; // hidden itself
    top["ParamBindList"] = Json::array({"middle"});
    // The choice "On" would show the middle field, and the data below selects it, so the field can
    // be hidden only because its controlling field is hidden itself.
    top["HashList"] = Json::array({choice("On", "1", 1, Json::array({"middle"}))});
    Json middle = baseItem("middle", "Middle", 2, 151);
    middle["InputType"] = 2;
    middle["BindParamGUID"] = "";
    middle["ParamBindList"] = Json::array({"bottom"});
    middle["HashList"] = Json::array({choice("On", "1", 1, Json::array({"bottom"}))});
    // Names no controlling field of its own, so it is the pass from top through middle that must
    // hide it.
    Json bottom = baseItem("bottom", "Bottom", 3, 152);
    form(Json::array({top, middle, bottom}));
    (*data)["top"] = "1";
    (*data)["middle"] = "1";
    state->handleChange(state->field("top"));
    EXPECT_TRUE(state->field("middle")->hidden);
    EXPECT_TRUE(state->field("bottom")->hidden);
    QStringList told;
    for (const auto &[key, v] : heard)
        told.append(key);
    // "bottom" controls no other field and is hidden without being reported.
    EXPECT_EQ(told, (QStringList{"top", "middle"})) << "the page hears of the nested field too";
}

TEST_F(FormRead, OnlyTheWifiSwitchShowsWhileItIsOff)
{
    Json onOff = baseItem("wifi", "WiFi开关", 1, 150);
    onOff["InputType"] = 7;
    // Known by its parameter name: the label shown is the translated one.
    onOff["LanguageList"][0]["LanguageText"] = "Wi-Fi";
    // Not bound to the switch in any way. It disappears because of the special rule for the Wi-Fi
    // switch and not through the usual bindings.
    Json ssid = valueItem("ssid", "WIFI名称", 2, "wifi_ssid");
    // Hidden by its binding, so it must be missing from every list below, also when the switch is
    // on.
    Json hiddenOne = baseItem("hidden", "Hidden", 3, 151);
    hiddenOne["BindParamGUID"] = "x";
    form(Json::array({onOff, ssid, hiddenOne}));
    // Without a value the switch does not count as off, so a form that has not been read yet still
    // shows its fields.
    const std::vector<std::pair<std::optional<FormValue>, QStringList>> cases = {
        {Json("0"), {"wifi"}},
        {Json(0), {"wifi"}}, // shown as text "0"
        {Json("1"), {"wifi", "ssid"}},
        {Json(1), {"wifi", "ssid"}},
        {std::nullopt, {"wifi", "ssid"}}};
    for (const auto &[v, keys] : cases) {
        // Removing the entry keeps "no value" apart from an empty value. No printer is needed, as
        // shownFields works from the form data.
        data->remove("wifi");
        if (v)
            (*data)["wifi"] = *v;
        QStringList shown;
        for (const auto &f : state->shownFields())
            shown.append(f->key);
        EXPECT_EQ(shown, keys) << (v ? v->dump() : "none");
    }
}

TEST_F(FormRead, AOneFieldReadFindsTheKeyIgnoringCaseAndReadsNothingElse)
{
    Json upper = baseItem("ABC", "Abc", 2, 151);
    form(Json::array({speedItem(), upper}));
    connectOne();
    sim.setKey("a", 151, {0x2a});
    // The key is asked for in lower case while the item is "ABC"; the value must be stored under
    // the item's own spelling.
    await(state->readData(true, "abc"));
    EXPECT_EQ(value("ABC"), "42");
    EXPECT_FALSE(data->contains("speed"));
    EXPECT_EQ(requestsTo("WriteAndReadData_Value_Key", "a"), 1);
    EXPECT_TRUE(ToastService::toasts().isEmpty()) << "a one-field read shows no success toast";

    sim.clearRecords();
    // An unknown key ends quietly: no request, no toast, and no overlay left open.
    await(state->readData(true, "missing"));
    EXPECT_EQ(requestsTo("WriteAndReadData_Value_Key", "a"), 0);
    EXPECT_TRUE(ToastService::toasts().isEmpty());
    EXPECT_FALSE(ToastService::loadingShown());
}

TEST_F(FormRead, FailedFieldsAreListedAndTheRestIsRead)
{
    Json badType = baseItem("bad", "Bad kind", 2, 151);
    // A kind the read does not know. It fails before anything is sent, so it does not use up a
    // request counted by the rule below.
    badType["FunctionType"] = 3;
    Json refused = baseItem("refused", "Refused", 3, 152);
    Json noMsg = baseItem("quiet", "Quiet", 4, 153);
    form(Json::array({speedItem(), badType, refused, noMsg}));
    connectOne();
    sim.setKey("a", 150, {0x03});
    zuno_sim::ScriptRule rule;
    rule.funcname = "WriteAndReadData_Value_Key";
    rule.deviceId = "a";
    // Speed is the first request and is let through; "refused" is the second and gets the error.
    // "quiet" is the third, answered normally again because the rule applies once.
    rule.skip = 1; // no millimetre field, so no resolution read: speed passes, "refused" fails
    rule.times = 1;
    rule.code = -2;
    rule.msg = "busy";
    sim.addRule(rule);
    await(state->readData());

    EXPECT_EQ(value("speed"), "3");
    EXPECT_EQ(value("bad"), "");
    EXPECT_EQ(value("refused"), "");
    const auto rows = formtest::shownList();
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 2);
    EXPECT_EQ(rows->at(0).label, "Bad kind");
    EXPECT_EQ(rows->at(0).message, "非法的 FunctionType");
    EXPECT_EQ(rows->at(1).label, "Refused");
    EXPECT_EQ(rows->at(1).message, error_text::errorCode(-2)) << "a refusal is told as the error table has it";
    // A list of failures takes the place of the success toast; the two must not appear together.
    EXPECT_TRUE(ToastService::toasts().isEmpty());
    EXPECT_EQ(requestsTo("WriteAndReadData_Value_Key", "a"), 3) << "nothing is sent for FunctionType 3";
}

TEST_F(FormRead, AFieldThatCannotBeReadIsNamedAndTheReadGoesOn)
{
    // The second item read ("X", after "speed") fails in its own way; "after" is read still.
    const auto replyToX = [](std::function<void(zuno_sim::ScriptRule &)> effect) {
        // Returns the step that sets up the simulator for one case. The effect is captured by
        // value because the returned function is called long after this call has ended.
        return [effect](zuno_sim::Simulator &s) {
            zuno_sim::ScriptRule rule;
            rule.funcname = "WriteAndReadData_Value_Key";
            rule.deviceId = "a";
            // Lets the request for "speed" pass and changes the next one only, so "after" gets a
            // normal reply.
            rule.skip = 1;
            rule.times = 1;
            effect(rule);
            s.addRule(rule);
        };
    };
    const auto buzzer = [] {
        Json item = baseItem("x", "X", 2, 251);
        item["KeyType"] = 1;
        item["KeyLength"] = 2;
        // With three bound children the reply must hold four bytes, the switch and one for each
        // child. The children have no items in this form, so only the reply itself is tested.
        item["ParamBindList"] = Json::array({"c1", "c2", "c3"});
        return item;
    };
    struct Case {
        const char *name;
        std::function<Json()> item;
        std::function<void(zuno_sim::Simulator &)> device;
        QString message;
    };
    // The failures come from different stages: the item is unusable before anything is sent, the
    // reply is too short, the printer refuses, or the reply cannot be turned into a number. The
    // first is told as a configuration error, a refusal by its code, and the other two as
    // undecodable replies.
    const Case cases[] = {
        {"an item without KeyLength",
         [] {
             Json item = baseItem("x", "X", 2, 151);
             item.erase("KeyLength");
             return item;
         },
         [](zuno_sim::Simulator &) {}, translate("itemConfigErrorRead")},
        {"a buzzer reply with too few bytes", buzzer,
         [](zuno_sim::Simulator &s) { s.setKey("a", 251, {0x01, 0x02}); }, translate("replyUndecodable")},
        {"a refused buzzer read", buzzer, replyToX([](zuno_sim::ScriptRule &r) { r.code = 716; }),
         error_text::errorCode(716)},
        {"a number reply that is not hexadecimal", [] { return baseItem("x", "X", 2, 151); },
         replyToX([](zuno_sim::ScriptRule &r) { r.merge = nlohmann::json{{"data", "zz"}}; }),
         translate("replyUndecodable")},
    };
    for (const Case &c : cases) {
        form(Json::array({speedItem(), c.item(), baseItem("after", "After", 3, 152)}));
        if (sim.deviceIds().empty())
            connectOne();
        // A rule left from the previous case could otherwise change a reply in this one.
        sim.clearRules();
        c.device(sim);
        sim.setKey("a", 150, {0x04});
        sim.setKey("a", 152, {0x06});
        // The toasts of earlier cases would otherwise be counted here.
        ToastService::clearRecord();
        ToastService::showLoading("reading");
        await(state->readData());
        EXPECT_FALSE(ToastService::loadingShown()) << c.name;
        // The general failure toast must not appear when a single field fails, as the rest was
        // read.
        EXPECT_FALSE(ToastService::toasts().contains(translate("readFail"))) << c.name;
        EXPECT_EQ(value("speed"), "4") << c.name;
        EXPECT_EQ(value("after"), "6") << c.name << ": the read goes on after the failed field";
        const auto rows = formtest::shownList();
        ASSERT_TRUE(rows.has_value()) << c.name;
        ASSERT_EQ(rows->size(), 1) << c.name;
        EXPECT_EQ(rows->at(0).label, "X") << c.name;
        EXPECT_EQ(rows->at(0).message, c.message) << c.name;
        // shownList looks at the open dialogs, so this one has to go before the next case opens
        // its own.
        formtest::closeDialogs();
    }
}

TEST_F(FormRead, AReadWithNoPrinterLeftOnlyClosesTheOverlay)
{
    // No printer is connected in this test, so the read has nobody to ask and must end without an
    // error message.
    form(Json::array({speedItem()}));
    ToastService::showLoading("reading");
    await(state->readData());
    EXPECT_FALSE(ToastService::loadingShown());
    EXPECT_TRUE(ToastService::toasts().isEmpty());
    EXPECT_EQ(sim.requestCount(), 0u);
}

TEST_F(FormRead, AFormClosedDuringTheReadStillClosesTheOverlay)
{
    form(Json::array({speedItem()}));
    connectOne();
    zuno_sim::ScriptRule hold;
    hold.funcname = "WriteAndReadData_Value_Key";
    // The simulator keeps back its reply, which holds the read at a known point until release() is
    // called.
    hold.hold = true;
    const int rule = sim.addRule(hold);
    ToastService::showLoading("reading");
    // The task is kept and not awaited yet, so that the form can be destroyed while the read is
    // under way.
    auto reading = state->readData();
    // Waits until the request has reached the simulator; destroying the form earlier might not
    // interrupt a read at all.
    ASSERT_TRUE(testsupport::waitUntil([&] { return sim.ruleHits(rule) > 0; }, std::chrono::seconds(5)));
    // From here on the running read has no form state to return to. When the reply arrives it must
    // not touch the destroyed object, but it still has to close the overlay.
    state.reset();
    sim.release(rule);
    // The task cannot be copied, so it is moved into await.
    await(std::move(reading));
    EXPECT_FALSE(ToastService::loadingShown());
}

TEST_F(FormRead, PasswordsNeverReachTheLog)
{
    Json password = valueItem("pass", "Password", 1, "wifi_password");
    password["InputType"] = 6;
    form(Json::array({password}));
    connectOne();
    const std::string secret = "S3cret-Passw0rd";
    zuno_sim::Bytes bytes(secret.begin(), secret.end());
    sim.setValue("a", "wifi_password", bytes);
    await(state->readData());
    // The form receives the password in full, so the log had a chance to contain it and the checks
    // below mean something.
    EXPECT_EQ(value("pass"), QString::fromStdString(secret));
    // Log lines may still be waiting to be written; they have to be in the file before it is
    // searched.
    debug_log::flush();
    EXPECT_FALSE(logText().contains(QString::fromStdString(secret))) << "the read line hides it";
    // The same bytes as two-digit hexadecimal numbers with spaces, "53 33 63 ..." for "S3c...",
    // the form in which a logged reply would give the password away.
    QString hex;
    for (const char c : secret)
        hex += QStringLiteral("%1 ").arg(int(static_cast<unsigned char>(c)), 2, 16, QLatin1Char('0'));
    EXPECT_FALSE(logText().contains(hex.trimmed())) << "the request log hides the reply bytes";
    // Guards against an empty log, in which the two searches above would find nothing either.
    EXPECT_TRUE(logText().contains("*** toolReadData ***")) << "the read itself is logged";
}

} // namespace
