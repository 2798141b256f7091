// Submitting a form and writing it to a batch of simulated printers: what is submitted, the
// values on the devices afterwards, follow-up commands, per-device results, the five-at-a-time
// limit, millimetres per printer, refusals and the row buttons.
#include "ui_kit/form/dynamic_form_state.h"

#include "core/tool/config/system_config.h"
#include "core/tool/device/reconnect.h"
#include "core/tool/error_code.h"
#include "core/tool/timing.h"

#include "form_fixture.h"

#include <gtest/gtest.h>

namespace {

using formtest::baseItem;
using formtest::choice;
using formtest::Json;
using formtest::millimetreItem;
using formtest::valueItem;
using testsupport::await;

// Each test follows one path: form() builds the fields, connectAll() attaches simulated printers,
// an optional readData() gives the values that later edits are compared with, set() edits the
// form, submit() returns the changed entries or nothing with a toast, and write() sends them.
// Results are then read back from the simulated devices, the toast list, old() and the shown
// failure groups.
class FormWrite : public formtest::FormDeviceTest {
protected:
    // Devices restart quickly after "reset_printer", so the reopen after a write finds them.
    zuno_sim::DeviceSpec quick(const std::string &simId, qint64 deviceId, int dpi = 203)
    {
        zuno_sim::DeviceSpec spec = device(simId, deviceId, dpi);
        spec.restartTime = std::chrono::milliseconds(1);
        return spec;
    }
    void set(const char *key, const char *text) { (*data)[key] = text; }
    // Waits until the reopen that follows a write has run.
    void waitForReopen()
    {
        // The toast is checked together with the empty reconnect list because that list is also
        // empty before the reopen has begun. A failed ASSERT here ends only this helper, so the
        // calling test still runs on.
        ASSERT_TRUE(testsupport::waitUntil([] {
            return ToastService::toasts().contains(translate("ReconnectAfterRestarts")) &&
                   reconnect::ongoingReconnects().isEmpty();
        }));
    }
    // Returns when the write itself is finished. The reopen of restarted printers comes later, so
    // a test that depends on it must also call waitForReopen().
    QList<FormPrinterTaskResult> write(const FormEntryList &list)
    {
        return await(state->writeData(list));
    }
};

Json speedItem() { return baseItem("speed", "Speed", 1, 150); }
Json nameItem() { return valueItem("name", "Printer name", 2, "printer_name"); }

// Keeps the order of the entries, since tests compare order as well as content.
QStringList keysOf(const FormEntryList &list)
{
    QStringList keys;
    for (const auto &e : list)
        keys.append(e.key);
    return keys;
}

// ---- submit -------------------------------------------------------------------------------

TEST_F(FormWrite, NothingChangedSinceTheReadSubmitsNothing)
{
    form(Json::array({speedItem(), nameItem()}));
    connectAll({quick("a", 1)});
    await(state->readData());
    ToastService::clearRecord();
    EXPECT_FALSE(state->submit().has_value());
    EXPECT_EQ(ToastService::toasts(), QStringList{translate("tbNotChangeTip")});
}

TEST_F(FormWrite, WithSeveralPrintersOnlyItemsForSeveralPrintersTakePart)
{
    // IsAllowAll false marks a field that may be written to one selected printer but not to
    // several at once.
    Json single = baseItem("single", "Single", 1, 150);
    single["IsAllowAll"] = false;
    Json many = baseItem("many", "Many", 2, 151);
    // Selecting two ids is enough here: submit() decides by the size of the batch, so no simulated
    // printer has to be connected.
    HttpApi::batchIdsList = {1, 2};

    form(Json::array({single}));
    set("single", "3");
    EXPECT_FALSE(state->submit().has_value());
    EXPECT_TRUE(ToastService::toasts().isEmpty()) << "no field may be written to two printers: no message";

    // With a second field that is allowed for several printers the form has something to compare,
    // so the outcome is now the "nothing changed" message instead of silence.
    form(Json::array({single, many}));
    set("single", "3");
    EXPECT_FALSE(state->submit().has_value());
    EXPECT_EQ(ToastService::toasts(), QStringList{translate("tbNotChangeTip")}) << "the single-printer change is left out";
    set("many", "4");
    const auto list = state->submit();
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(keysOf(*list), QStringList{"many"});
    // Same form and same edits, but one printer selected: the field left out before is submitted
    // again, so leaving it out did not discard its value.
    HttpApi::batchIdsList = {1};
    EXPECT_EQ(keysOf(*state->submit()), (QStringList{"single", "many"}));
    EXPECT_TRUE(state->oldValues().isEmpty()) << "submitting writes nothing down";
}

TEST_F(FormWrite, HiddenAndReadOnlyFieldsAreNeverSubmitted)
{
    Json hidden = baseItem("hidden", "Hidden", 1, 150);
    // No item of this form has the key "x", so the bound field stays hidden although it has a
    // changed value.
    hidden["BindParamGUID"] = "x";
    Json readOnly = baseItem("ro", "Read only", 2, 151);
    readOnly["IsReadOnly"] = true;
    form(Json::array({hidden, readOnly, speedItem()}));
    set("hidden", "1");
    set("ro", "2");
    set("speed", "3");
    EXPECT_EQ(keysOf(*state->submit()), QStringList{"speed"});
}

TEST_F(FormWrite, AnEmptyRequiredFieldStopsTheSubmit)
{
    Json required = baseItem("req", "Required", 1, 150);
    required["IsAllowNull"] = false;
    form(Json::array({required, speedItem()}));
    // Three forms of empty must be treated alike: an empty string, a JSON null and no entry in the
    // data at all. The last optional holds nothing, so the key removed below is not put back.
    for (const std::optional<FormValue> &v : {std::optional<FormValue>(Json("")), std::optional<FormValue>(Json()),
                                              std::optional<FormValue>()}) {
        ToastService::clearRecord();
        data->remove("req");
        if (v)
            (*data)["req"] = *v;
        set("speed", "5");
        // The speed was changed as well, so the refusal comes from the empty required field and
        // not from a lack of changes.
        EXPECT_FALSE(state->submit().has_value());
        EXPECT_EQ(ToastService::toasts(), QStringList{translate("unNoneTip")});
    }
    // The toast is the general text; the label of the field that stopped the submit is found in
    // the log.
    EXPECT_TRUE(logMessages().contains(translate("unNoneTip") + "->Required"));
}

TEST_F(FormWrite, WithWifiOffOnlyTheSwitchIsSubmitted)
{
    Json onOff = baseItem("wifi", "WiFi开关", 1, 150);
    onOff["InputType"] = 7;
    Json ssid = valueItem("ssid", "WIFI名称", 2, "wifi_ssid");
    // Required and left empty below, so this field would stop the submit if it were checked.
    ssid["IsAllowNull"] = false;
    form(Json::array({onOff, ssid, speedItem()}));
    set("wifi", "0");
    set("ssid", "");
    set("speed", "4");
    const auto list = state->submit();
    ASSERT_TRUE(list.has_value()) << "the empty required name is not checked while Wi-Fi is off";
    EXPECT_EQ(keysOf(*list), QStringList{"wifi"});
    set("wifi", "1");
    // With the switch on, the same empty name counts again and blocks the submit. Earlier toasts
    // are not cleared, hence the comparison with the last one.
    EXPECT_FALSE(state->submit().has_value());
    EXPECT_EQ(ToastService::toasts().last(), translate("unNoneTip"));
}

// A parent field whose four-byte key holds the switch, volume, times and length, one byte for each
// in that order. For example 01 03 05 02 means on, volume 3, 5 times, length 2. The children have
// ids of their own, but their values travel inside the parent's key.
Json buzzerItems()
{
    Json buzzer = baseItem("buzzer", "Buzzer", 1, 219);
    buzzer["InputType"] = 2;
    buzzer["KeyType"] = 106;
    buzzer["KeyLength"] = 4;
    // The order of this list is the order of the bytes after the switch, so rearranging it changes
    // what the printer receives.
    buzzer["ParamBindList"] = Json::array({"volume", "times", "length"});
    // Choosing "On" shows the three children; "Off" names none, which hides them.
    buzzer["HashList"] = Json::array({choice("Off", "0", 1), choice("On", "1", 2, Json::array({"volume", "times", "length"}))});
    Json items = Json::array({buzzer});
    // The buzzer itself has order 1, so the children follow from 2.
    int order = 2;
    for (const auto &[key, id] : std::vector<std::pair<const char *, int>>{{"volume", 220}, {"times", 221}, {"length", 222}}) {
        Json child = baseItem(key, key, order++, id);
        child["InputType"] = 5;
        child["BindParamGUID"] = "buzzer";
        // No follow-up commands of their own, because a child is not written as a separate item.
        child["FollowUp"] = "";
        items.push_back(child);
    }
    return items;
}

TEST_F(FormWrite, AChangedBuzzerChildWritesTheWholeBuzzerKey)
{
    form(buzzerItems());
    connectAll({quick("a", 1), quick("b", 2)});
    // Only printer a gets a stored buzzer key. Volume 3 and length 2 arriving on printer b as well
    // shows that the bytes are composed from the form's values, not from what each device held
    // before.
    sim.setKey("a", 219, {0x01, 0x03, 0x05, 0x02});
    await(state->readData());
    set("times", "7");
    const auto list = state->submit();
    ASSERT_TRUE(list.has_value());
    // Only the child was edited. The parent is added because it is the entry that carries the
    // child's new value to the printer.
    EXPECT_EQ(keysOf(*list), (QStringList{"times", "buzzer"})) << "the buzzer entry comes last";

    sim.clearRecords();
    ToastService::clearRecord();
    write(*list);
    for (const char *id : {"a", "b"}) {
        EXPECT_EQ(keyHex(id, 219), "01 03 07 02") << id << ": composed from the switch and every child";
        EXPECT_EQ(keyHex(id, 221), "none") << id << ": the child key itself is never written";
    }
    // The child counts as written through its parent's key, so it is remembered and would not be
    // submitted again as a change.
    EXPECT_EQ(old("times"), "7");
    EXPECT_EQ(ToastService::toasts().first(), translate("writeSuccess"));
}

TEST_F(FormWrite, SwitchingTheBuzzerOffAndOnKeepsItsHiddenChildren)
{
    form(buzzerItems());
    connectAll({quick("a", 1)});
    sim.setKey("a", 219, {0x01, 0x03, 0x05, 0x02});
    await(state->readData());

    set("buzzer", "0");
    // set() only stores the value. handleChange() is what applies the choice and hides or shows
    // the bound children, so it must follow a change of the switch.
    state->handleChange(state->field("buzzer"));
    ASSERT_TRUE(state->field("volume")->hidden);
    auto list = state->submit();
    ASSERT_TRUE(list.has_value());
    write(*list);
    // Hidden fields are left out as entries of their own, yet their values still fill the parent's
    // key. Only the first byte changes, from 01 to 00.
    EXPECT_EQ(keyHex("a", 219), "00 03 05 02") << "switched off, the printer keeps volume, count and length";

    set("buzzer", "1");
    state->handleChange(state->field("buzzer"));
    // The child comes back with the value it had before it was hidden, not with an empty or
    // default one.
    EXPECT_EQ((*data)["volume"], Json("3"));
    list = state->submit();
    ASSERT_TRUE(list.has_value());
    write(*list);
    EXPECT_EQ(keyHex("a", 219), "01 03 05 02");
}

TEST_F(FormWrite, ValuesThePrinterCannotTakeAreRefusedBeforeAnythingIsSent)
{
    Json ip = baseItem("ip", "IP address", 1, 101);
    ip["InputType"] = 3;
    ip["KeyType"] = 2;
    ip["KeyLength"] = 4;
    Json mac = baseItem("mac", "MAC address", 2, 110);
    mac["InputType"] = 4;
    mac["KeyType"] = 3;
    mac["KeyLength"] = 6;
    Json items = buzzerItems();
    items.push_back(ip);
    items.push_back(mac);
    struct Case {
        const char *key;
        const char *value;
        QString message;
    };
    // Each value breaks one rule: 256 and 300 do not fit in a byte, 192.168.1 has three parts
    // instead of four, and AA:BB:::11:22 does split into six parts at the colons, but two of them
    // are empty. A check that merely counts the parts would let that address through.
    const Case cases[] = {{"ip", "192.168.1.256", translate("ipPartInvalid", {{"label", "IP address"}})},
                          {"ip", "192.168.1", translate("ipPartInvalid", {{"label", "IP address"}})},
                          {"mac", "AA:BB:::11:22", translate("macInvalid", {{"label", "MAC address"}})},
                          {"times", "300", translate("buzzerByteInvalid", {{"label", "times"}})},
                          {"buzzer", "256", translate("buzzerByteInvalid", {{"label", "Buzzer"}})}};
    for (const Case &c : cases) {
        // The form is rebuilt for each case, so that the bad value of the previous case does not
        // cause the message expected for this one.
        form(items);
        set("buzzer", "1");
        set(c.key, c.value);
        ToastService::clearRecord();
        EXPECT_FALSE(state->submit().has_value()) << c.key << "=" << c.value;
        EXPECT_EQ(ToastService::toasts(), QStringList{c.message}) << c.key << "=" << c.value;
    }
    // The refusal happens in submit(), before there is a list that could be handed to writeData().
    EXPECT_EQ(sim.requestCount(), 0u);
}

// ---- writing ------------------------------------------------------------------------------

TEST_F(FormWrite, EveryPrinterGetsTheValuesInItsOwnDotsAndTheFollowUpsOnce)
{
    // The two items with follow-ups name the same commands in opposite order. The merged result
    // must hold each command once, with the save before the restart.
    Json length = millimetreItem("length", "Length", 3, 154, 8, 832);
    length["FollowUp"] = "save_param_zone;reset_printer";
    Json density = baseItem("density", "Density", 4, 151);
    density["FollowUp"] = "reset_printer;save_param_zone";
    form(Json::array({speedItem(), nameItem(), length, density}));
    // Printer b has another resolution, so one value in millimetres has to become a different
    // number of dots on it.
    connectAll({quick("a", 1), quick("b", 2, 300), quick("c", 3)});
    // 0x50 is 80 dots, low byte first; at 203 dpi that is 80 / 203 * 25.4, about 10 mm, the value
    // expected in the form.
    sim.setKey("a", 154, {0x50, 0x00});
    await(state->readData());
    ASSERT_EQ((*data)["length"], Json("10"));

    set("speed", "9");
    set("name", "Front desk");
    set("length", "20");
    set("density", "3");
    const auto list = state->submit();
    ASSERT_TRUE(list.has_value());
    sim.clearRecords();
    ToastService::clearRecord();
    // Shown by the test itself, so that the check further down proves the write closes the
    // overlay.
    ToastService::showLoading("writing");
    const QList<FormPrinterTaskResult> results = write(*list);

    ASSERT_EQ(results.size(), 3);
    for (const auto &r : results)
        EXPECT_TRUE(r.failures.isEmpty()) << r.id;
    // 160 is a0 and 236 is ec in hexadecimal, stored low byte first in two bytes.
    const std::vector<std::tuple<const char *, const char *>> lengths = {{"a", "a0 00"}, {"b", "ec 00"}, {"c", "a0 00"}};
    for (const auto &[id, dots] : lengths) {
        EXPECT_EQ(keyHex(id, 150), "09") << id;
        EXPECT_EQ(valueText(id, "printer_name"), "Front desk") << id;
        EXPECT_EQ(keyHex(id, 154), dots) << id << ": 20 mm at 203 dpi is 160 dots, at 300 dpi 236";
        EXPECT_EQ(keyHex(id, 151), "03") << id;
        // The unlock comes before the other commands, and the restart last, once the values have
        // been saved.
        EXPECT_EQ(sim.actions(id), (std::vector<std::string>{"unlock_para", "save_param_zone", "reset_printer"})) << id;
    }
    EXPECT_FALSE(ToastService::loadingShown());
    // This exact comparison must stand before waitForReopen(), because the reopen adds a toast of
    // its own.
    EXPECT_EQ(ToastService::toasts(), QStringList{translate("writeSuccess")});
    EXPECT_TRUE(formtest::openDialogs().isEmpty());
    EXPECT_EQ(old("length"), "20") << "accepted everywhere: now the last written value";
    EXPECT_EQ((*data)["length"], Json("20")) << "the form still shows millimetres";

    waitForReopen();
    // The logged text says that the reconnect runs after 0.5 seconds.
    EXPECT_TRUE(logMessages().contains("0.5秒后执行重连"));
    for (const char *id : {"a", "b", "c"})
        EXPECT_EQ(requestsTo("PrinterOpen", id), 1) << id << " is reopened after the write";
    // Closing and reopening the printers must leave the user's selection, and its order, as it
    // was.
    EXPECT_EQ(HttpApi::batchIdsList, (QList<qint64>{1, 2, 3}));
}

// The unlock command belongs to values written by key. A value written by name goes without it,
// but is still followed by the save.
TEST_F(FormWrite, OnlyNamedValuesSendNoUnlock)
{
    form(Json::array({nameItem()}));
    connectAll({quick("a", 1)});
    set("name", "Back office");
    write(*state->submit());
    EXPECT_EQ(valueText("a", "printer_name"), "Back office");
    EXPECT_EQ(sim.actions("a"), std::vector<std::string>{"save_param_zone"});
}

TEST_F(FormWrite, TheReopenMessageFollowsOnlyARestart)
{
    form(Json::array({speedItem()}));
    connectAll({quick("a", 1)});
    set("speed", "4");
    ToastService::clearRecord();
    write(*state->submit());
    // Longer than the pause before the reopen, through the same timing seam.
    await(timing::sleep(std::chrono::milliseconds(1500)));
    // An absence can only be judged after the wait above, as the message would otherwise simply
    // not have come yet.
    EXPECT_FALSE(ToastService::toasts().contains(translate("ReconnectAfterRestarts")))
        << "nothing restarted: " << ToastService::toasts().join(" | ").toStdString();

    // The same field with a restart among its follow-ups; this is the only difference between the
    // two halves of the test.
    Json restarting = speedItem();
    restarting["FollowUp"] = "save_param_zone;reset_printer";
    form(Json::array({restarting}));
    set("speed", "5");
    write(*state->submit());
    waitForReopen();
}

TEST_F(FormWrite, APrinterThatFailsAnItemIsListedAndTheValueIsNotRemembered)
{
    form(Json::array({speedItem(), baseItem("density", "Density", 2, 151)}));
    connectAll({quick("a", 1), quick("b", 2), quick("c", 3)});
    await(state->readData());
    zuno_sim::ScriptRule refuse;
    refuse.funcname = "WriteAndReadData_Value_Key";
    refuse.deviceId = "b";
    refuse.skip = 2; // its resolution read and its first item pass
    // A single refusal: of printer b's requests only the one for density fails, and anything sent
    // later would pass.
    refuse.times = 1;
    refuse.code = zuno_sim::code::writeRefused;
    sim.addRule(refuse);
    set("speed", "6");
    set("density", "2");
    write(*state->submit());

    const auto groups = formtest::shownGroups();
    ASSERT_TRUE(groups.has_value());
    ASSERT_EQ(groups->size(), 1) << "only the printer with a failure is listed";
    // The title joins the name with the serial number, since several printers may share a name.
    EXPECT_EQ(groups->first().title, "printer b (SN-b)") << "named so that it can be told apart";
    ASSERT_EQ(groups->first().items.size(), 1);
    EXPECT_EQ(groups->first().items.first().label, "Density");
    EXPECT_EQ(groups->first().items.first().message, error_text::errorCode(zuno_sim::code::writeRefused));
    EXPECT_EQ(keyHex("b", 150), "06");
    EXPECT_EQ(keyHex("b", 151), "none");
    EXPECT_EQ(keyHex("c", 151), "02") << "the other printers are written";
    // A failed item does not end the work on that printer: the item that was accepted still has to
    // be saved.
    EXPECT_EQ(sim.actions("b"), (std::vector<std::string>{"unlock_para", "save_param_zone"}));

    // A value is remembered once all printers in the batch have accepted it. Speed reached all
    // three, while density failed on b and so still counts as changed.
    EXPECT_EQ(old("speed"), "6");
    EXPECT_EQ(old("density"), "0") << "not written everywhere: still the value read";
    const auto again = state->submit();
    ASSERT_TRUE(again.has_value()) << "pressing setting again retries the failed field";
    EXPECT_EQ(keysOf(*again), QStringList{"density"});
}

TEST_F(FormWrite, AtMostFivePrintersAreWrittenAtOnce)
{
    // Held requests must not run into the transport's time-out (and be sent again).
    timing::setScale(0.1);
    form(Json::array({speedItem()}));
    std::vector<zuno_sim::DeviceSpec> specs;
    // Seven printers are two more than the limit, so some have to wait for a free place.
    for (int i = 1; i <= 7; ++i)
        specs.push_back(quick("p" + std::to_string(i), i));
    connectAll(specs);
    set("speed", "8");
    const FormEntryList list = *state->submit();

    zuno_sim::ScriptRule hold;
    hold.funcname = "WriteAndReadData_Value_Key";
    // Matching requests stay unanswered until the rule is released, which keeps the first printers
    // busy for as long as the test needs.
    hold.hold = true;
    const int rule = sim.addRule(hold);
    bool done = false;
    QList<FormPrinterTaskResult> results;
    // The coroutine takes everything as parameters and captures nothing. Parameters are copied
    // into the coroutine frame, while captures would live in the temporary lambda, which is
    // destroyed at the end of this statement while the coroutine is still suspended. The two
    // output pointers refer to locals, so the test has to wait for done before it returns.
    auto runner = [](DynamicFormScreenState *s, FormEntryList l, QList<FormPrinterTaskResult> *out,
                     bool *finished) -> QCoro::Task<void> {
        *out = co_await s->writeData(std::move(l));
        *finished = true;
    }(state.get(), list, &results, &done);

    ASSERT_TRUE(testsupport::waitUntil([&] { return sim.inFlight() == 5; }, std::chrono::milliseconds(3000)));
    // A span of time on purpose: a sixth request must NOT come while the five are held.
    testsupport::pumpEvents(std::chrono::milliseconds(60));
    EXPECT_EQ(sim.inFlight(), 5) << "a sixth printer waits while five are busy";
    sim.release(rule);
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }));
    // The peak also covers the time after the release, when the two waiting printers took their
    // turn.
    EXPECT_EQ(sim.peakInFlight(), 5);
    EXPECT_EQ(results.size(), 7);
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(keyHex("p" + std::to_string(i), 150), "08") << i;
}

TEST_F(FormWrite, AMillimetreValueIsNeverWrittenToAPrinterOfUnknownResolution)
{
    form(Json::array({millimetreItem("length", "Length", 1, 154, 8, 832), speedItem()}));
    // A dpi of 0 makes printer b one whose resolution is not known. Printer a is known, so the
    // form can still show millimetres.
    connectAll({quick("a", 1), quick("b", 2, 0)});
    // Gives b a recognisable value, so that "untouched" can be told apart from "none".
    sim.setKey("b", 154, {0x11, 0x00});
    await(state->readData());
    set("length", "10");
    set("speed", "2");
    write(*state->submit());

    EXPECT_EQ(keyHex("a", 154), "50 00") << "10 mm at 203 dpi";
    EXPECT_EQ(keyHex("b", 154), "11 00") << "untouched";
    EXPECT_EQ(keyHex("b", 150), "02") << "the printer's other items are written";
    const auto groups = formtest::shownGroups();
    ASSERT_TRUE(groups.has_value());
    ASSERT_EQ(groups->size(), 1);
    EXPECT_EQ(groups->first().title, "printer b (SN-b)");
    EXPECT_EQ(groups->first().items.first().message, translate("resolutionUnknownWrite"));
    // Printer b did not take the length, so it is not remembered as written although printer a has
    // it.
    EXPECT_NE(old("length"), "10");
}

TEST_F(FormWrite, AValueReadInDotsIsWrittenInDots)
{
    form(Json::array({millimetreItem("length", "Length", 1, 154, 8, 832)}));
    // The first printer gives no resolution, so the field is shown in dots, with a unitDpi of 0.
    connectAll({quick("a", 1, 0), quick("b", 2, 300)});
    await(state->readData());
    ASSERT_EQ(state->field("length")->unitDpi, 0);
    set("length", "400");
    write(*state->submit());
    // 400 is 0x0190, stored low byte first as 90 01. Printer b gets the same bytes although its
    // 300 dpi would allow a conversion: the unit is settled when the values are read, not per
    // printer when they are written.
    for (const char *id : {"a", "b"})
        EXPECT_EQ(keyHex(id, 154), "90 01") << id << ": 400 dots, not 400 mm";
}

TEST_F(FormWrite, AWriteWhoseDeviceRowIsGoneReportsWriteFailAndDoesNotReopen)
{
    form(Json::array({speedItem()}));
    connectAll({quick("a", 1), quick("b", 2)});
    zuno_sim::ScriptRule refuse;
    refuse.funcname = "WriteAndReadData_Value_Key";
    refuse.deviceId = "b";
    // Lets the resolution read pass, which uses the same function name, so that the refusal hits
    // the first item written.
    refuse.skip = 1;
    refuse.code = zuno_sim::code::writeRefused;
    sim.addRule(refuse);
    // Removes b's row from the list while b stays in the batch. Its failure then has no device row
    // to be listed under, and the general failure message is expected instead.
    HttpApi::printerAllList.removeIf([](const ItemPtr &row) { return row->deviceRecord.id == 2; });
    set("speed", "1");
    ToastService::showLoading("writing");
    write(*state->submit());
    EXPECT_EQ(ToastService::toasts(), QStringList{translate("writeFail")});
    EXPECT_FALSE(ToastService::loadingShown());
    // Gives a wrongly scheduled reopen the time to show up; without this the count below could be
    // 0 merely because it was taken too early.
    ASSERT_TRUE(testsupport::waitIdle());
    EXPECT_EQ(requestsTo("PrinterOpen", "a"), 0) << "no reopen after a failed write";
}

TEST_F(FormWrite, PasswordsWrittenNeverReachTheLog)
{
    Json password = valueItem("pass", "Password", 1, "wifi_password");
    password["InputType"] = 6;
    // The second password is written by key, as raw bytes, so it could appear in a log in a
    // different form from the one written by name.
    Json keyPassword = baseItem("pin", "PIN", 2, 170);
    keyPassword["InputType"] = 6;
    keyPassword["KeyType"] = 1;
    keyPassword["KeyLength"] = 16;
    form(Json::array({password, keyPassword}));
    connectAll({quick("a", 1)});
    set("pass", "Wr1te-Secret");
    set("pin", "Pin-8642");
    write(*state->submit());
    EXPECT_EQ(valueText("a", "wifi_password"), "Wr1te-Secret");
    // 50 69 is "Pi", the start of the PIN. Comparing the beginning is enough to prove that it was
    // written, whatever fills the rest of the 16-byte key.
    EXPECT_EQ(keyHex("a", 170).substr(0, 5), "50 69");
    const QString log = logText();
    EXPECT_FALSE(log.contains("Wr1te-Secret"));
    EXPECT_FALSE(log.contains("Pin-8642"));
    // These are the characters of Pin-8642 in hexadecimal; the line below does the same for the
    // first five letters of the other password, "Wr1te".
    EXPECT_FALSE(log.contains("50 69 6e 2d 38 36 34 32")) << "nor as the bytes of the command";
    EXPECT_FALSE(log.contains("57 72 31 74 65"));
}

// ---- row buttons --------------------------------------------------------------------------

TEST_F(FormWrite, ARowWriteHonoursAllowAll)
{
    Json single = baseItem("single", "Single", 1, 150);
    single["IsAllowAll"] = false;
    form(Json::array({single, baseItem("many", "Many", 2, 151)}));
    connectAll({quick("a", 1), quick("b", 2)});
    set("single", "5");
    // With two printers in the batch the row button keeps to the same rule as submit(), but it
    // names the field in a message instead of leaving it out silently.
    await(state->writeRow("single"));
    EXPECT_EQ(ToastService::toasts(), QStringList{translate("notAllowAllTip", {{"label", "Single"}})});
    // Wait until nothing is pending before checking that the key is absent, or a late write would
    // go unnoticed.
    ASSERT_TRUE(testsupport::waitIdle());
    EXPECT_EQ(keyHex("a", 150), "none");

    set("many", "6");
    await(state->writeRow("many"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return keyHex("b", 151) == "06" && keyHex("a", 151) == "06"; }));
}

TEST_F(FormWrite, ARowWriteChecksItsValueFirst)
{
    Json number = baseItem("n", "Speed", 1, 150);
    number["InputType"] = 5;
    number["MinValue"] = 1;
    number["MaxValue"] = 104;
    form(Json::array({number}));
    connectAll({quick("a", 1)});
    // 0x0c is 12, which makes "12" the unchanged value in the last case below.
    sim.setKey("a", 150, {0x0c});
    await(state->readData());
    struct Case {
        const char *value;
        QString toast;
    };
    // The range 1 to 104 includes both ends, so 105 and 0 are the nearest values outside it. "1x"
    // is not a number and gets its own message, and "12" is valid but equals the value just read.
    const Case cases[] = {{"", translate("unNoneTip")},
                          {"105", "Speed " + translate("pleaseEnter") + "(1-104)"},
                          {"0", "Speed " + translate("pleaseEnter") + "(1-104)"},
                          {"1x", translate("invalidParams")},
                          {"12", translate("tbNotChangeTip")}};
    for (const Case &c : cases) {
        ToastService::clearRecord();
        set("n", c.value);
        await(state->writeRow("n"));
        EXPECT_EQ(ToastService::toasts(), QStringList{c.toast}) << c.value;
    }
    ASSERT_TRUE(testsupport::waitIdle());
    EXPECT_EQ(keyHex("a", 150), "0c") << "nothing was written";
}

TEST_F(FormWrite, RowButtonsWithoutAPrinterAskForOne)
{
    form(Json::array({speedItem()}));
    set("speed", "1");
    await(state->writeRow("speed"));
    await(state->readRow("speed"));
    // Two identical messages, one from the write and one from the read.
    EXPECT_EQ(ToastService::toasts(), (QStringList{translate("ConnectPrint"), translate("ConnectPrint")}));
}

TEST_F(FormWrite, ARowReadReadsThatFieldAndClosesTheOverlay)
{
    form(Json::array({speedItem(), baseItem("density", "Density", 2, 151)}));
    connectAll({quick("a", 1)});
    sim.setKey("a", 151, {0x04});
    await(state->readRow("density"));
    EXPECT_EQ((*data)["density"], Json("4"));
    // The other field has no entry at all, which shows that the row button did not read the whole
    // form.
    EXPECT_FALSE(data->contains("speed"));
    EXPECT_FALSE(ToastService::loadingShown());
    // The busy state must end with the read as well as the overlay.
    EXPECT_FALSE(state->isBusy());
}

} // namespace
