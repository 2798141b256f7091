// The printer information page: its panels by configuration, the information read through the
// form, the status read and its failures, and the reset when a first device connects.
#include "devices/printer_info/printer_info.h"

#include "form/form_fixture.h"

#include "core/tool/localization.h"
#include "ui_kit/form/dynamic_form_screen.h"
#include "ui_kit/form/ins_input.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/panel.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

using formtest::Json;
using testsupport::await;

Json infoItems()
{
    Json version = formtest::valueItem("info.version", "Firmware version", 1, "version");
    Json serial = formtest::valueItem("info.sn", "Serial number", 2, "sn");
    version["IsReadOnly"] = true;
    return Json::array({version, serial});
}

Json model(bool info, bool status)
{
    Json block = Json::object();
    if (info)
        block["PrinterInfoList"] = Json{{"IsEnable", true}, {"ParamList", infoItems()}};
    if (status)
        block["PrinterStatusParam"] = Json{{"IsEnable", true}};
    return Json{{"ModelName", "QL-203"}, {"PrinterInfoConfig", block}};
}

class PrinterInfoTest : public formtest::FormDeviceTest {
protected:
    void SetUp() override
    {
        FormDeviceTest::SetUp();
        system_config::setBatchPrinterConfig(model(true, true));
    }
    void TearDown() override
    {
        page.reset();
        FormDeviceTest::TearDown();
    }
    PrinterInfo &makePage()
    {
        page = std::make_unique<PrinterInfo>();
        page->resize(1200, 800);
        page->show();
        return *page;
    }
    // One simulated device, connected and selected; the status it answers.
    void connectOne(zuno_sim::Bytes status = {})
    {
        zuno_sim::DeviceSpec spec = device("a", 1);
        spec.status = std::move(status);
        connectAll({spec});
    }
    // Makes the device's next status answers carry this data text.
    void statusData(const std::string &data)
    {
        zuno_sim::ScriptRule rule;
        rule.funcname = "WriteAndReadData_Value_Key";
        rule.merge = nlohmann::json{{"data", data}};
        sim.addRule(rule);
    }
    std::unique_ptr<PrinterInfo> page;
};

TEST_F(PrinterInfoTest, PanelsFollowTheConfiguration)
{
    struct Case {
        const char *name;
        Json config;
        bool info, status;
    };
    Json offFlags = model(true, true);
    offFlags["PrinterInfoConfig"]["PrinterInfoList"]["IsEnable"] = false;
    offFlags["PrinterInfoConfig"]["PrinterStatusParam"]["IsEnable"] = "true"; // not a truth value
    const Case cases[] = {
        {"both", model(true, true), true, true},
        {"information only", model(true, false), true, false},
        {"status only", model(false, true), false, true},
        {"flags off", offFlags, false, false},
        {"no block", Json{{"ModelName", "QL-203"}}, false, false},
    };
    for (const Case &c : cases) {
        system_config::setBatchPrinterConfig(c.config);
        PrinterInfo &p = makePage();
        EXPECT_EQ(p.infoPanel() != nullptr, c.info) << c.name;
        EXPECT_EQ(p.statusPanel() != nullptr, c.status) << c.name;
    }
    // The information form is read-only, without row buttons, titled "printerInfo".
    system_config::setBatchPrinterConfig(model(true, true));
    PrinterInfo &p = makePage();
    ASSERT_NE(p.form(), nullptr);
    EXPECT_EQ(p.infoPanel()->title(), QStringLiteral("Printer info"));
    EXPECT_EQ(p.statusPanel()->title(), QStringLiteral("Read status"));
    EXPECT_EQ(p.form()->shownKeys(), QStringList({"info.version", "info.sn"}));
    for (FormRow *row : p.form()->rows()) {
        auto *editor = qobject_cast<InsInput *>(row->editor());
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->lineEdit()->isReadOnly()) << row->field()->key.toStdString();
        EXPECT_FALSE(row->hasSettingButton());
        EXPECT_FALSE(row->hasReadButton());
    }
    // A configuration chosen later is shown at the next redraw.
    system_config::setBatchPrinterConfig(model(false, true));
    p.redraw();
    EXPECT_EQ(p.infoPanel(), nullptr);
    EXPECT_EQ(p.form(), nullptr);
}

TEST_F(PrinterInfoTest, ReadInfoFillsTheFormFromTheFirstDevice)
{
    connectOne();
    sim.setValue("a", "version", {'V', '2', '.', '5', 0});
    sim.setValue("a", "sn", {'S', 'N', '7', 0});
    PrinterInfo &p = makePage();
    QTest::mouseClick(p.readInfoButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return p.formValues().size() == 2 && !ToastService::loadingShown(); }));
    EXPECT_EQ(p.formValues().value("info.version"), "V2.5");
    EXPECT_EQ(p.formValues().value("info.sn"), "SN7");
    EXPECT_TRUE(ToastService::toasts().contains("Read successfully"));
    EXPECT_GE(sim.requests("PrinterOpen").size(), 1u) << "the batch is reconnected first";

    // With an empty batch only the overlay comes and goes.
    HttpApi::forgetConnection(1);
    sim.clearRecords();
    await(p.readInfo());
    EXPECT_FALSE(ToastService::loadingShown());
    EXPECT_EQ(sim.requests("WriteAndReadData_Value_Key").size(), 0u);
}

TEST_F(PrinterInfoTest, ReadStatusShowsTheDecodedTextAndRecordsTheFirstStatus)
{
    struct Case {
        const char *name;
        zuno_sim::Bytes status;
        QString shown;
        QString first;
    };
    zuno_sim::Bytes twenty(20, 0x00);
    twenty[17] = 0x21;
    twenty[18] = 0x04;
    const Case cases[] = {
        {"5 bytes, nothing active", {0xff, 0xff, 0xff, 0xff, 0xff}, "Normal", "Normal"},
        {"5 bytes, cover open", {0xf5, 0x7f, 0xff, 0xff, 0xff}, "Cover open, Paper nearly out", "Cover open"},
        {"10 bytes: the first five", {0xff, 0x7f, 0xff, 0xff, 0xff, 0xf5, 0x00, 0x00, 0x00, 0x00},
         "Paper nearly out", "Paper nearly out"},
        {"20 bytes", twenty, "Label calibration error, Printing", "Label calibration error"},
    };
    connectOne();
    PrinterInfo &p = makePage();
    for (const Case &c : cases) {
        sim.setStatus("a", c.status);
        await(p.readStatus());
        EXPECT_EQ(p.statusText(), c.shown) << c.name;
        EXPECT_EQ(p.statusBox()->textArea()->toPlainText(), c.shown) << c.name;
        EXPECT_EQ(HttpApi::printerIdStatusMap.value(1), c.first) << c.name;
        EXPECT_FALSE(p.reading());
        EXPECT_FALSE(ToastService::loadingShown());
    }
    const auto sent = sim.requests("WriteAndReadData_Value_Key").back().json()["params"];
    EXPECT_EQ(sent["type"], "value");
    EXPECT_EQ(sent["clearbuffer"], 1);
    EXPECT_TRUE(logMessages().filter("读取状态-----------------------------").size() >= 1);
}

TEST_F(PrinterInfoTest, UndecodableStatusShowsUnknownAndFailedReadsKeepTheStatusText)
{
    connectOne({0xf5, 0xff, 0xff, 0xff, 0xff});
    PrinterInfo &p = makePage();
    await(p.readStatus());
    ASSERT_EQ(p.statusText(), "Cover open");

    struct Case {
        const char *name;
        std::function<void()> script;
        QString shown; // the status text afterwards
        bool failedToast;
    };
    const Case cases[] = {
        // A reply that cannot be decoded never leaves the previous status on screen.
        {"seven parts", [&] { statusData("ff ff ff ff ff ff ff"); }, "Unknown status", false},
        {"not hexadecimal", [&] { statusData("zz ff ff ff ff"); }, "Unknown status", false},
        // A read that failed says so and changes nothing.
        {"refused", [&] {
             zuno_sim::ScriptRule rule;
             rule.funcname = "WriteAndReadData_Value_Key";
             rule.code = 1001;
             sim.addRule(rule);
         }, "Unknown status", true},
        {"no reply", [&] {
             zuno_sim::ScriptRule rule;
             rule.funcname = "WriteAndReadData_Value_Key";
             rule.drop = true;
             sim.addRule(rule);
         }, "Unknown status", true},
    };
    for (const Case &c : cases) {
        sim.clearRules();
        ToastService::clearRecord();
        c.script();
        await(p.readStatus());
        EXPECT_EQ(p.statusText(), c.shown) << c.name;
        EXPECT_EQ(ToastService::toasts().contains("Restart failed"), c.failedToast) << c.name;
        EXPECT_FALSE(p.reading()) << c.name << ": the next read can run";
        EXPECT_FALSE(ToastService::loadingShown()) << c.name;
    }
    EXPECT_EQ(HttpApi::printerIdStatusMap.value(1), "Unknown status");
    EXPECT_FALSE(logMessages().filter("status reply cannot be decoded").isEmpty());
    // After all that a good reply is shown again.
    sim.clearRules();
    sim.setStatus("a", {0xff, 0xff, 0xff, 0xff, 0xff});
    await(p.readStatus());
    EXPECT_EQ(p.statusText(), "Normal");
}

TEST_F(PrinterInfoTest, OneStatusReadAtATimeAndNoneWithoutDevice)
{
    PrinterInfo &p = makePage();
    await(p.readStatus());
    EXPECT_EQ(sim.requestCount(), 0u) << "an empty batch sends nothing";
    EXPECT_FALSE(ToastService::loadingShown());
    EXPECT_FALSE(p.reading());

    connectOne();
    QTest::mouseClick(p.readStatusButton(), Qt::LeftButton);
    QTest::mouseClick(p.readStatusButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !p.reading(); }));
    EXPECT_EQ(sim.requests("WriteAndReadData_Value_Key").size(), 1u);
    EXPECT_EQ(p.statusText(), "Normal");
}

TEST_F(PrinterInfoTest, AFirstConnectionOrAModelWithoutPrinterEmptiesThePage)
{
    PrinterInfo &p = makePage();
    auto fill = [&] {
        QPlainTextEdit *box = p.statusBox()->textArea();
        box->setPlainText(QStringLiteral("typed by the operator"));
        (*p.formData())["info.sn"] = "SN1"; // what a read leaves in the form
    };
    fill();
    EXPECT_EQ(p.statusText(), "typed by the operator") << "edits replace the page's status text";

    // 0 -> 1: emptied.
    HttpApi::batchIdsList = {1};
    HttpApi::announceBatchSize();
    ASSERT_TRUE(testsupport::waitUntil([&] { return p.statusText().isEmpty(); }));
    EXPECT_TRUE(p.formValues().isEmpty());
    EXPECT_TRUE(p.statusBox()->textArea()->toPlainText().isEmpty());

    // 1 -> 2: kept.
    fill();
    HttpApi::batchIdsList = {1, 2};
    HttpApi::announceBatchSize();
    testsupport::pumpEvents(std::chrono::milliseconds(30));
    EXPECT_EQ(p.statusText(), "typed by the operator");
    EXPECT_EQ(p.formValues().size(), 1);

    // A model chosen without a printer: emptied.
    HttpApi::readPrinterConfigCount.add(QStringLiteral("QL-203"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return p.statusText().isEmpty(); }));
    EXPECT_TRUE(p.formValues().isEmpty());
    HttpApi::batchIdsList.clear();
}

TEST_F(PrinterInfoTest, APageBuiltWhileADeviceIsConnectedKeepsItsValuesOnTheNextCount)
{
    HttpApi::batchIdsList = {1};
    PrinterInfo &p = makePage();
    p.statusBox()->textArea()->setPlainText(QStringLiteral("read before"));
    (*p.formData())["info.sn"] = "SN1";

    // The same device announced again (a status check), then a second one: nothing is new.
    for (const QList<qint64> &batch : {QList<qint64>{1}, QList<qint64>{1, 2}}) {
        HttpApi::batchIdsList = batch;
        HttpApi::announceBatchSize();
        testsupport::pumpEvents(std::chrono::milliseconds(30));
        EXPECT_EQ(p.statusText(), "read before") << batch.size();
        EXPECT_EQ(p.formValues().size(), 1) << batch.size();
    }

    // All gone and a device connected again: emptied.
    HttpApi::batchIdsList.clear();
    HttpApi::announceBatchSize();
    HttpApi::batchIdsList = {1};
    HttpApi::announceBatchSize();
    ASSERT_TRUE(testsupport::waitUntil([&] { return p.statusText().isEmpty(); }));
    EXPECT_TRUE(p.formValues().isEmpty());
    HttpApi::batchIdsList.clear();
}

} // namespace
