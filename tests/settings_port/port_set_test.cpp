// The port settings page offscreen against the simulated print service: the modules the model
// configuration enables, the button bar by batch size, the automatic read once per module,
// writes to the whole batch, the certificate button of the Wi-Fi encryption type, and the
// resets that follow the connection and the model.
#include "system_setting/port_set/port_set.h"
#include "system_setting/wifi_cert/wifi_secret_certificate.h"

#include "core/tool/app_preferences.h"
#include "core/tool/localization.h"
#include "ui_kit/design_size.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/ins_button_group.h"
#include "ui_kit/panel.h"

#include "form/form_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include <QScrollArea>
#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;
using formtest::baseItem;
using formtest::choice;

// Key ids shared by the model entries and the simulated printers, so a value set with setKey()
// arrives in the field that names the same id.
constexpr int kUsbModeKey = 170;
constexpr int kEncryptionKey = 159;
constexpr int kPortKey = 171;

Json moduleList(bool enabled, Json items)
{
    return Json{{"IsEnable", enabled}, {"ParamList", std::move(items)}};
}

Json encryptionItem()
{
    Json item = baseItem("wifi.encryption", "加密类型", 2, kEncryptionKey);
    item["InputType"] = 2;
    // The second argument is the value the field stores: "1" is EAP-TLS and "2" is EAP-PEAP, the
    // two choices that bring up the certificate button.
    item["HashList"] = Json::array({choice("WPA2-PSK", "0", 1), choice("EAP-TLS", "1", 2), choice("EAP-PEAP", "2", 3)});
    return item;
}

// A model whose "ConnectSettingConfig" enables the given lists (others absent or disabled).
Json model(const std::vector<std::string> &enabled)
{
    const auto on = [&](const std::string &name) {
        return std::find(enabled.begin(), enabled.end(), name) != enabled.end();
    };
    // Two ways of not being enabled are covered: the USB, COM and Wi-Fi lists are present with
    // IsEnable false, while the two net lists are left out altogether.
    Json config = Json::object();
    config["USBSettingList"] = moduleList(on("USBSettingList"), Json::array({baseItem("usb.mode", "USB模式", 1, kUsbModeKey)}));
    config["COMSettingList"] = moduleList(on("COMSettingList"), Json::array({baseItem("com.baud", "波特率", 1, 172)}));
    if (on("NetSettingList"))
        config["NetSettingList"] = moduleList(true, Json::array({baseItem("net.dhcp", "DHCP", 1, 173)}));
    if (on("NetSettingList1"))
        config["NetSettingList1"] = moduleList(true, Json::array({baseItem("net1.port", "端口号", 1, kPortKey)}));
    config["WiFiSettingList"] =
        moduleList(on("WiFiSettingList"), Json::array({baseItem("wifi.name", "WIFI名称", 1, 174), encryptionItem()}));
    return Json{{"ModelName", "QL-203"}, {"ConnectSettingConfig", config}};
}

// Tests choose a model through open() and then work on the page by its buttons or its state. Many
// effects arrive through the event loop, so a test waits for a result before it checks what
// follows from it.
class PortSetTest : public formtest::FormDeviceTest {
protected:
    void TearDown() override
    {
        page.reset();
        // Dialogs opened from the page are top-level windows of their own. One left over could be
        // picked up by a later test that looks through the top-level widgets.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<WidgetDialog *>(w))
                delete w;
        // The preference is not part of the page and would carry over into the next test.
        AppPreferences::setAutoReadPortSetting(false);
        FormDeviceTest::TearDown();
    }

    PortSet &open(const Json &entry)
    {
        // The configuration has to be set before the page is made, as the page takes its modules
        // from it.
        system_config::setBatchPrinterConfig(entry);
        page = std::make_unique<PortSet>();
        page->resize(1200, 800);
        return *page;
    }
    // Captions are the translated texts, whereas barTitles() returns the titles untranslated, such
    // as "setting".
    QStringList moduleTitles() const
    {
        QStringList out;
        for (QAbstractButton *b : page->moduleButtons())
            out.append(static_cast<InsButton *>(b)->caption());
        return out;
    }
    QStringList barTitles() const
    {
        QStringList out;
        if (InsButtonGroup *bar = page->currentButtonBar())
            for (QWidget *w : bar->buttons())
                out.append(static_cast<InsButton *>(w)->params().title);
        return out;
    }
    // Finds the button by its object name, "module." and the key. A key that is not shown clicks
    // nothing, so a wrong one comes to light only in later checks.
    void press(const QString &moduleKey)
    {
        for (QAbstractButton *b : page->moduleButtons())
            if (b->objectName() == "module." + moduleKey)
                b->click();
    }
    // A failing ASSERT here leaves just this helper, and the test itself goes on.
    void pressBar(const QString &title)
    {
        InsButtonGroup *bar = page->currentButtonBar();
        ASSERT_NE(bar, nullptr);
        for (QWidget *w : bar->buttons())
            if (static_cast<InsButton *>(w)->params().title == title)
                static_cast<InsButton *>(w)->click();
    }
    // One such request is made for each field that is read, so the count depends on the module:
    // one for USB, two for Wi-Fi.
    int reads() const { return int(sim.requests("WriteAndReadData_Value_Key").size()); }
    bool settled() { return testsupport::waitUntil([] { return !ToastService::loadingShown(); }); }
    static QString tr(const char *key) { return translate(QString::fromLatin1(key)); }

    std::unique_ptr<PortSet> page;
};

TEST_F(PortSetTest, TheModelDecidesWhichModulesAreShownInTheirFixedOrder)
{
    struct Case {
        std::vector<std::string> lists;
        QStringList titles;
        std::optional<QString> shown;
    };
    // The second case names its lists in another order, yet net, net1 and wifi come out in the
    // page's own order. The first module shown is also the current one; with none there is no key
    // and no form.
    const QList<Case> cases{
        {{"WiFiSettingList"}, {tr("wifiSetting")}, "wifi"},
        {{"WiFiSettingList", "NetSettingList1", "NetSettingList"},
         {tr("netSetting"), tr("netSetting1"), tr("wifiSetting")},
         "net"},
        {{"USBSettingList", "COMSettingList"}, {tr("usbSetting"), tr("portSetting")}, "usb"},
        {{}, {}, std::nullopt},
    };
    connectAll({device("a", 1)});
    for (const Case &c : cases) {
        open(model(c.lists));
        EXPECT_EQ(moduleTitles(), c.titles);
        EXPECT_EQ(page->state()->currentModuleKey(), c.shown);
        EXPECT_EQ(page->currentForm() != nullptr, c.shown.has_value());
    }
    // No configuration at all: nothing shown, and the automatic read does nothing.
    AppPreferences::setAutoReadPortSetting(true);
    // This entry lacks ConnectSettingConfig altogether, whereas the last case above has it with
    // its lists switched off or left out.
    open(Json{{"ModelName", "QL-203"}});
    EXPECT_TRUE(page->moduleButtons().isEmpty());
    page->state()->triggerAutoReadForCurrentModule();
    testsupport::pumpEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(sim.requestCount(), 0u);
}

TEST_F(PortSetTest, ReadIsOfferedOnlyForASinglePrinterAndTheBarFollowsTheBatch)
{
    connectAll({device("a", 1), device("b", 2)});
    open(model({"USBSettingList"}));
    EXPECT_EQ(barTitles(), QStringList{"setting"});

    // Taking the id out of the list is only half of it; announceBatchSize() tells the page to look
    // at the batch again.
    HttpApi::batchIdsList.removeAll(2);
    HttpApi::announceBatchSize();
    ASSERT_TRUE(testsupport::waitUntil([&] { return barTitles().size() == 2; }));
    EXPECT_EQ(barTitles(), (QStringList{"setting", "read"}));
}

TEST_F(PortSetTest, TheAutomaticReadRunsOncePerModuleWithOnePrinterAndThePreferenceOn)
{
    connectAll({device("a", 1)});
    // The byte 07 on the printer is expected as the text "7" in the form.
    sim.setKey("a", kUsbModeKey, {0x07});
    open(model({"USBSettingList", "WiFiSettingList"}));

    // Preference off: nothing is read.
    page->state()->triggerAutoReadForCurrentModule();
    testsupport::pumpEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(reads(), 0);

    AppPreferences::setAutoReadPortSetting(true);
    page->state()->triggerAutoReadForCurrentModule();
    // Waits for the value and then for the loading display, since the value may be there before
    // the read job has ended.
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->state()->module("usb").formData->contains("usb.mode"); }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(formtest::FormDeviceTest::text(page->state()->module("usb").formData->value("usb.mode")), "7");
    const int afterFirst = reads();
    EXPECT_EQ(afterFirst, 1);

    // The shown module again, the menu again: no further read.
    press("usb");
    page->state()->triggerAutoReadForCurrentModule();
    testsupport::pumpEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(reads(), afterFirst);

    // Another module reads once; coming back does not read again.
    press("wifi");
    // The Wi-Fi list has two fields, name and encryption type, so the count goes from 1 to 3.
    ASSERT_TRUE(testsupport::waitUntil([&] { return reads() == afterFirst + 2; }));
    ASSERT_TRUE(settled());
    press("usb");
    press("wifi");
    testsupport::pumpEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(reads(), afterFirst + 2);
    // The values read survive switching modules.
    EXPECT_EQ(formtest::FormDeviceTest::text(page->state()->module("usb").formData->value("usb.mode")), "7");
    EXPECT_FALSE(ToastService::loadingShown());
}

TEST_F(PortSetTest, SettingWritesTheChangedFieldsToEveryPrinterAndReadBringsThemBack)
{
    connectAll({device("a", 1), device("b", 2)});
    open(model({"NetSettingList", "NetSettingList1"}));
    press("net1");
    DynamicFormScreen *form = page->currentForm();
    ASSERT_NE(form, nullptr);
    // Stored through the form state, so the field counts as changed; with no changed field the
    // form refuses to write, as the second press shows.
    form->state()->storeText(form->state()->field("net1.port"), QStringLiteral("9"));
    pressBar("setting");
    ASSERT_TRUE(testsupport::waitUntil([&] { return ToastService::toasts().contains(tr("writeSuccess")); }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(keyHex("a", kPortKey), "09");
    EXPECT_EQ(keyHex("b", kPortKey), "09");

    // With nothing changed the write is refused by the form; nothing is sent.
    testsupport::pumpEvents(std::chrono::milliseconds(100)); // the reopen after the write
    // Both records still hold the first write, whose toast would end the wait below too early.
    ToastService::clearRecord();
    sim.clearRecords();
    pressBar("setting");
    ASSERT_TRUE(testsupport::waitUntil([&] { return !ToastService::toasts().isEmpty(); }));
    EXPECT_EQ(ToastService::toasts(), QStringList{tr("tbNotChangeTip")});
    // No PrinterClose on record means that the refusal came before any printer was touched.
    EXPECT_TRUE(sim.requests("PrinterClose").empty());

    // One printer: "read" fetches the device's value.
    HttpApi::batchIdsList = {1};
    HttpApi::announceBatchSize();
    ASSERT_TRUE(testsupport::waitUntil([&] { return barTitles().size() == 2; }));
    // Changed on the printer only, while the form still holds 9. Hex 2a is 42, so that text can
    // come only from a read.
    sim.setKey("a", kPortKey, {0x2a});
    pressBar("read");
    ASSERT_TRUE(testsupport::waitUntil([&] { return ToastService::toasts().contains(tr("readSuccess")); }));
    EXPECT_EQ(formtest::FormDeviceTest::text(page->state()->module("net1").formData->value("net1.port")), "42");
    EXPECT_FALSE(ToastService::loadingShown());
}

TEST_F(PortSetTest, TheEncryptionTypeDecidesTheCertificateButton)
{
    connectAll({device("a", 1)});
    open(model({"WiFiSettingList"}));
    DynamicFormScreenState *form = page->currentForm()->state();
    const FormFieldPtr field = form->field("wifi.encryption");
    ASSERT_NE(field, nullptr);

    struct Case {
        FormValue value;
        bool shown;
    };
    // The order matters: "9" is not one of the choices and comes after "1", so the button stays
    // and the mode is still 1. Right after "0" it could not show that the button is kept.
    const QList<Case> cases{{"2", true}, {"0", false}, {"1", true}, {"9", true}};
    for (const Case &c : cases) {
        form->storeChoice(field, c.value);
        testsupport::pumpEvents(std::chrono::milliseconds(20));
        EXPECT_EQ(page->certificateButton() != nullptr, c.shown) << c.value.dump();
    }
    // An unknown value changes nothing: still EAP-TLS.
    EXPECT_EQ(page->state()->certificateMode(), 1);

    // Moves from mode 1 to mode 2, so the dialog has to take the mode as it is at the click.
    form->storeChoice(field, "2");
    testsupport::pumpEvents(std::chrono::milliseconds(20));
    ASSERT_NE(page->certificateButton(), nullptr);
    page->certificateButton()->click();
    WifiSecretCertificate *cert = nullptr;
    // The dialog is a window of its own, so it is looked for among the top-level widgets and told
    // apart by the certificate widget inside it.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<WidgetDialog *>(w))
            if (auto *found = dialog->findChild<WifiSecretCertificate *>())
                cert = found;
    ASSERT_NE(cert, nullptr);
    EXPECT_EQ(cert->modeType(), 2);
    ASSERT_TRUE(cert->encryptionTypeFieldSource().has_value());
    EXPECT_EQ((*cert->encryptionTypeFieldSource())["KeyID"], kEncryptionKey);

    // The dialog fits its page: whole captions, and nothing to scroll sideways to.
    auto *dialog = qobject_cast<WidgetDialog *>(cert->window());
    ASSERT_NE(dialog, nullptr);
    testsupport::pumpEvents(std::chrono::milliseconds(20));
    // A wrapping label may be narrower than its text, so only visible, non-empty captions on one
    // line are measured.
    for (QLabel *caption : cert->findChildren<QLabel *>()) {
        if (!caption->isVisibleTo(cert) || caption->text().isEmpty() || caption->wordWrap())
            continue;
        EXPECT_GE(caption->width(), caption->fontMetrics().horizontalAdvance(caption->text()))
            << caption->text().toStdString() << " is cut";
    }
    // QScrollArea puts its widget inside the viewport, so the scroll area is the grandparent.
    auto *scroll = qobject_cast<QScrollArea *>(cert->parentWidget() ? cert->parentWidget()->parentWidget() : nullptr);
    ASSERT_NE(scroll, nullptr);
    EXPECT_LE(cert->width(), scroll->viewport()->width()) << "the buttons are reachable without scrolling sideways";

    QPointer<WidgetDialog> alive(dialog);
    cert->close();
    EXPECT_TRUE(!alive || !alive->isVisible());
}

TEST_F(PortSetTest, AReadEncryptionTypeShowsTheCertificateButtonWithoutTheOperator)
{
    connectAll({device("a", 1)});
    // The byte 01 becomes the field value for EAP-TLS. It arrives by the read alone, so the button
    // has to follow the form data and not just an operator's choice.
    sim.setKey("a", kEncryptionKey, {0x01});
    open(model({"WiFiSettingList"}));
    pressBar("read");
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->certificateButton() != nullptr; }));
    EXPECT_EQ(page->state()->certificateMode(), 1);
    ASSERT_TRUE(settled());
}

TEST_F(PortSetTest, TheFirstPrinterAndAViewedModelResetTheModules)
{
    // The device is added but not yet connected, so the page opens with an empty batch.
    sim.addDevice(device("a", 1));
    open(model({"USBSettingList", "WiFiSettingList"}));
    press("wifi");
    // Leaves something for the reset to remove: a value in Wi-Fi, a certificate text and a current
    // module that is not the first.
    page->state()->module("wifi").formData->insert("wifi.name", "office");
    page->state()->setCertificateText("EAP-TLS");
    EXPECT_EQ(page->state()->currentModuleKey(), QString("wifi"));

    // The first printer comes: every module starts again, the first module is shown.
    connect(1);
    HttpApi::announceBatchSize();
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->state()->currentModuleKey() == QString("usb"); }));
    EXPECT_TRUE(page->state()->module("wifi").formData->isEmpty());
    EXPECT_EQ(page->state()->certificateText(), "");
    EXPECT_EQ(barTitles(), (QStringList{"setting", "read"}));

    // A model whose configuration no longer has the shown module: the first enabled one.
    press("wifi");
    // Filled again, as the first reset emptied it; the check at the end needs something that can
    // be removed.
    page->state()->module("wifi").formData->insert("wifi.name", "office");
    system_config::setBatchPrinterConfig(model({"NetSettingList"}));
    // The configuration was replaced on the line before; this count is what tells the page to take
    // it up.
    HttpApi::readPrinterConfigCount.add(QStringLiteral("QL-203"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->state()->currentModuleKey() == QString("net"); }));
    EXPECT_EQ(moduleTitles(), QStringList{tr("netSetting")});
    // The state keeps its Wi-Fi module although the new model no longer shows it, and that one is
    // emptied too.
    EXPECT_TRUE(page->state()->module("wifi").formData->isEmpty());
}

TEST_F(PortSetTest, ALanguageChangeDrawsThePageInTheNewLanguageAndKeepsTheValues)
{
    // net comes before wifi in the page's order, so a page that lost its place in the redraw would
    // show net.
    Json entry = model({"WiFiSettingList", "NetSettingList"});
    entry["ConnectSettingConfig"]["WiFiSettingList"]["ParamList"][0]["LanguageList"] =
        Json::array({Json{{"LanguageType", 1}, {"LanguageText", "Network name"}},
                     Json{{"LanguageType", 2}, {"LanguageText", "网络名称"}}});
    open(entry);
    press("wifi");
    DynamicFormScreen *form = page->currentForm();
    ASSERT_NE(form, nullptr);
    form->state()->storeText(form->state()->field("wifi.name"), QStringLiteral("office"));
    // Kept to make sure below that the locale really changed the text; with equal titles a page
    // that was not redrawn would pass.
    const QString englishTitle = tr("wifiSetting");

    ASSERT_TRUE(Localization::instance().setLocale(QStringLiteral("zh-CN")));
    testsupport::pumpEvents(std::chrono::milliseconds(20));
    ASSERT_NE(tr("wifiSetting"), englishTitle);
    const QList<Panel *> panels = page->findChildren<Panel *>();
    // One panel and not two: the one in the old language has to be gone.
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels.first()->title(), tr("wifiSetting"));
    // The change may have rebuilt the form, so the pointer is fetched again.
    form = page->currentForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->row(QStringLiteral("wifi.name"))->labelCell()->text(), QStringLiteral("网络名称："));
    // The value typed before the change is still the module's and shown.
    EXPECT_EQ(page->state()->currentModuleKey(), std::optional<QString>(QStringLiteral("wifi")));
    EXPECT_EQ(formtest::FormDeviceTest::text(page->state()->module("wifi").formData->value("wifi.name")), "office");
    EXPECT_EQ(form->row(QStringLiteral("wifi.name"))->editor()->findChild<QLineEdit *>()->text(), "office");
}

TEST_F(PortSetTest, SixModulesWithLongTitlesWrapWithinThePageTenUnitsApartBothWays)
{
    // Russian titles are long enough that the buttons do not fit on one line of an 800 pixel page;
    // the test checks this before it measures the lines.
    ASSERT_TRUE(Localization::instance().setLocale(QStringLiteral("ru-RU")));
    Json config = Json::object();
    // The lists come from the module table itself, so a module added there is enabled here too,
    // and the count of six below has to follow.
    for (const PortModuleInfo &info : PortSetState::moduleTable())
        config[info.listName.toStdString()] =
            moduleList(true, Json::array({baseItem(info.key.toStdString() + ".x", "X", 1, 170)}));
    open(Json{{"ModelName", "QL-203"}, {"ConnectSettingConfig", config}});
    constexpr int kPageWidth = 800;
    page->resize(kPageWidth, 800);
    // The page is shown so that its layout gives the buttons their real positions.
    page->show();
    testsupport::pumpEvents(std::chrono::milliseconds(20));

    const QList<QAbstractButton *> buttons = page->moduleButtons();
    ASSERT_EQ(buttons.size(), 6);
    auto *row = page->findChild<QWidget *>(QStringLiteral("moduleButtons"));
    ASSERT_NE(row, nullptr);
    const int gapX = Dim::w(10).round();
    const int gapY = Dim::h(10).round();
    // Starts one gap below zero, because the loop adds a gap for each of the six buttons though
    // only five lie between them.
    int oneLine = -gapX;
    for (QAbstractButton *b : buttons)
        oneLine += b->sizeHint().width() + gapX;
    EXPECT_LE(row->mapTo(page.get(), QPoint(row->width(), 0)).x(), kPageWidth) << "the row stays within the page";
    ASSERT_GT(oneLine, row->width()) << "the titles do not fit on one line of the page";

    // Lines in reading order: side by side 10 apart, each line 10 below the one above it, all
    // within the row.
    QList<QList<QRect>> lines;
    for (QAbstractButton *b : buttons) {
        const QRect r = b->geometry();
        EXPECT_GE(r.left(), 0);
        EXPECT_LE(r.right(), row->width() - 1) << b->objectName().toStdString();
        // A different top edge starts a new line, which relies on the buttons of one line sharing
        // the same top.
        if (lines.isEmpty() || r.top() != lines.last().first().top())
            lines.append(QList<QRect>{r});
        else
            lines.last().append(r);
    }
    ASSERT_GE(lines.size(), 2);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].first().left(), 0) << "line " << i;
        // QRect::right() is the last pixel inside, hence the extra 1: a button from 0 to 99 and
        // the next at 110 are 110 - 99 - 1 = 10 apart.
        for (qsizetype j = 1; j < lines[i].size(); ++j)
            EXPECT_EQ(lines[i][j].left() - lines[i][j - 1].right() - 1, gapX) << "line " << i;
        if (i > 0) {
            // The gap is measured from the lowest button of the line above, with 1 added because
            // bottom() is also the last pixel inside.
            int bottom = 0;
            for (const QRect &r : lines[i - 1])
                bottom = std::max(bottom, r.bottom() + 1);
            EXPECT_EQ(lines[i].first().top() - bottom, gapY) << "line " << i;
        }
    }
    // The wrapped row pushes the module's panel below it.
    ASSERT_NE(page->currentForm(), nullptr);
    EXPECT_GE(page->currentForm()->mapTo(page.get(), QPoint()).y(), row->mapTo(page.get(), QPoint(0, row->height())).y());
}

} // namespace
