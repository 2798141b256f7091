// The cloud firmware look-up: reading the cloud's replies, which device is identified, the
// look-ups by machine code and by machine type against the fake cloud service over loopback
// HTTP, the firmware download and its hand-over to a download to the batch.
#include "update_fixture.h"

#include "core/tool/config/data_converter.h"
#include "core/tool/device/read_data.h"
#include "system_setting/advanced_set/advanced_set.h"
#include "system_setting/advanced_set/advanced_set_bloc.h"
#include "system_setting/advanced_set/cloud_firmware.h"
#include "system_setting/advanced_set/cloud_firmware_view.h"
#include "ui_kit/input_widget.h"
#include "ui_kit/ins_button.h"

#include <zuno_sim/fake_cloud.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

namespace {

using namespace updatetest;
using cloud_firmware_dialog::ParseFirmwareException;

// Look-up for a fully identified device: a POST with the identification as a JSON body.
constexpr const char *kByCode = "/api/upgrade.download/revDownload";
// Look-up by machine type: a GET with the type as the query parameter model.
constexpr const char *kByType = "/api/annex.product/firmwareList";

// ---- reading replies -------------------------------------------------------------------------

class CloudReplies : public testsupport::ProgramDirTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(programDir.startInEnglish());
    }
    // The key of the exception a reading raises, or the address it gives.
    template <typename F>
    static QString outcome(F read)
    {
        // Puts both results into one text, so that a table column can expect either. An address
        // comes back as it is and an exception as its key behind an exclamation mark, such as
        // !cloudFirmwareNotAvailable. An exception of another type passes through and fails the
        // test.
        try {
            return read();
        } catch (const ParseFirmwareException &e) {
            return QStringLiteral("!") + QString::fromUtf8(e.what());
        }
    }
};

TEST_F(CloudReplies, ByMachineCode)
{
    // The reply is judged in steps and the first that fails decides the key. A code other than
    // 200, or none, gives cloudFirmwareUrlNotFound even beside a good address; a missing file_url
    // gives cloudFirmwareNotAvailable; one that is blank or not a string gives
    // cloudFirmwareLinkInvalid. The second case is a JSON text inside a JSON string, which is
    // parsed once more.
    const std::vector<std::pair<Json, QString>> cases = {
        {{{"code", 200}, {"data", {{"file_url", "  https://h/fw.bin "}}}}, "https://h/fw.bin"},
        {Json(R"({"code":200,"data":{"file_url":"https://h/a.bin"}})"), "https://h/a.bin"},
        {{{"code", 404}, {"data", {{"file_url", "https://h/fw.bin"}}}}, "!cloudFirmwareUrlNotFound"},
        {{{"data", {{"file_url", "https://h/fw.bin"}}}}, "!cloudFirmwareUrlNotFound"},
        {{{"code", 200}}, "!cloudFirmwareNotAvailable"},
        {{{"code", 200}, {"data", Json::object()}}, "!cloudFirmwareNotAvailable"},
        {{{"code", 200}, {"data", {{"file_url", "   "}}}}, "!cloudFirmwareLinkInvalid"},
        {{{"code", 200}, {"data", {{"file_url", 5}}}}, "!cloudFirmwareLinkInvalid"},
    };
    for (const auto &[reply, expected] : cases) {
        SCOPED_TRACE(reply.dump());
        EXPECT_EQ(outcome([&] { return cloud_firmware_dialog::parseFirmwareDownloadUrlByMachineCode(reply); }), expected);
    }
    // The message is the translated text.
    try {
        cloud_firmware_dialog::parseFirmwareDownloadUrlByMachineCode(Json{{"code", 500}});
        FAIL();
    } catch (const ParseFirmwareException &e) {
        // what() carries the translation key, which outcome reads, and message the text for the
        // user.
        EXPECT_EQ(e.message, translate("cloudFirmwareUrlNotFound"));
    }
    // A text that is not JSON itself fails when it is parsed again. The exact type is left open
    // here, so a caller cannot count on ParseFirmwareException alone.
    EXPECT_THROW(cloud_firmware_dialog::parseFirmwareDownloadUrlByMachineCode(Json("<html>")), std::exception);
}

TEST_F(CloudReplies, ByMachineType)
{
    // The extra braces make list an array with one entry, an object that holds firmware_url.
    const auto list = [](Json url) { return Json{{"code", 200}, {"data", {{"list", {{{"firmware_url", url}}}}}}}; };
    // firmware_url may be a text or an array of texts, of which the first is taken and trimmed:
    // the pair of l.bin and other.bin gives the l.bin address. An empty array or a first element
    // that is no text is an invalid link, whereas an empty list means that no firmware is
    // available.
    const std::vector<std::pair<Json, QString>> cases = {
        {list(" https://h/t.bin "), "https://h/t.bin"},
        {list(Json::array({" https://h/l.bin ", "https://h/other.bin"})), "https://h/l.bin"},
        {Json(list("https://h/s.bin").dump()), "https://h/s.bin"},
        {list(Json::array()), "!cloudFirmwareLinkInvalid"},
        {list(Json::array({7})), "!cloudFirmwareLinkInvalid"},
        {list(""), "!cloudFirmwareLinkInvalid"},
        {{{"code", 200}, {"data", {{"list", Json::array()}}}}, "!cloudFirmwareNotAvailable"},
        {{{"code", 200}, {"data", Json::object()}}, "!cloudFirmwareNotAvailable"},
        {{{"code", 201}, {"data", {{"list", {{{"firmware_url", "x.bin"}}}}}}}, "!cloudFirmwareUrlNotFound"},
    };
    for (const auto &[reply, expected] : cases) {
        SCOPED_TRACE(reply.dump());
        EXPECT_EQ(outcome([&] { return cloud_firmware_dialog::parseFirmwareDownloadUrlByMachineType(reply); }), expected);
    }
}

TEST(CloudFileName, LastPartOfTheAddressOrTheFallbackWithUnsafeCharactersReplaced)
{
    // The last part of the address is used unless it is empty, has no dot, or is one of the folder
    // names . and .., and then the fallback steps in. Characters not fit for a file name become
    // underscores in both: get?name=a:b.bin turns into get_name=a_b.bin. A slash in the fallback
    // goes the same way, so ../MC.bin ends as the plain name .._MC.bin.
    const std::vector<std::tuple<QString, QString, QString>> cases = {
        {"https://h/files/fw_v2.bin", "MC.bin", "fw_v2.bin"},
        {"https://h/files/download", "QL-203.bin", "QL-203.bin"},
        {"https://h/files/", "QL-203.bin", "QL-203.bin"},
        {"https://h/get?name=a:b.bin", "x.bin", "get_name=a_b.bin"},
        {"https://h/files/download", "A:B?.bin", "A_B_.bin"},
        {"https://h/f/a*b<c>d|e\".bin", "x.bin", "a_b_c_d_e_.bin"},
        // Never the cache folder or its parent, never a folder from the device's text.
        {"https://h/files/..", "MC-1.bin", "MC-1.bin"},
        {"https://h/files/.", "MC-1.bin", "MC-1.bin"},
        {"https://h/files/download", "../MC.bin", ".._MC.bin"},
    };
    for (const auto &[address, fallback, expected] : cases)
        EXPECT_EQ(cloud_firmware_dialog::firmwareFileName(address, fallback), expected) << address.toStdString();
}

// ---- against the fake cloud ------------------------------------------------------------------

class CloudFirmwareTest : public UpdateTest {
protected:
    void SetUp() override
    {
        UpdateTest::SetUp();
        programDir.copySampleConfigs();
        // The converter is one shared instance, so it is reset after the sample files are in place
        // and before the system configuration is read.
        DataConverter::instance().resetForTesting();
        system_config::initSystemConfig();
        cloud.start();
        // Written after the cloud has started, since the settings hold the address it serves. The
        // test address names a different server, so a look-up sent there would not show up in the
        // fake cloud's requests.
        QJsonObject settings{{"formalBaseAddress", QString::fromStdString(cloud.baseUrl())},
                             {"testBaseAddress", "http://127.0.0.1:9"}};
        programDir.write("data/app_assets/assets/cloud_service.json", QJsonDocument(settings).toJson());
        setModel(updateBlock(printerBlock(1))); // method "bin"
    }
    void TearDown() override
    {
        // Converter and system configuration outlive the test object, so both are put back here
        // for the next test in the same process. The base class comes last, in reverse of SetUp.
        cloud.stop();
        DataConverter::instance().resetForTesting();
        system_config::setSystemConfig(Json::object());
        UpdateTest::TearDown();
    }

    QString url(const std::string &path) const { return QString::fromStdString(cloud.baseUrl() + path); }

    // The next request (the look-up) answers this JSON.
    void answerLookUp(const Json &reply)
    {
        zuno_sim::CloudRule rule;
        // Used up by one request, so the file download that follows is not answered with this
        // JSON.
        rule.times = 1;
        rule.body = reply.dump();
        cloud.addRule(rule);
    }

    // Two devices that identify fully (machine code, model, version, serial number).
    void identifiableDevices()
    {
        auto a = usbDevice("a", 1);
        auto b = usbDevice("b", 2);
        connectAll({a, b});
    }

    // A network device "n" (id 9): its row has no serial number.
    void networkDeviceOnly()
    {
        // Simulated device and list row have to describe the same printer, so both carry the same
        // IP address and model. The record's serial number is left unset, which is what bars the
        // device from identification.
        zuno_sim::DeviceSpec spec;
        spec.id = "n";
        spec.interface = zuno_sim::Interface::Net;
        spec.ip = "10.0.0.5";
        spec.model = "QL-203";
        spec.openStore = true;
        orm::TbDevice record;
        record.id = 9;
        record.name = "network printer";
        record.model = "QL-203";
        record.interface = 2;
        record.ip = "10.0.0.5";
        record.port = "9100";
        addRow(record);
        connectAll({spec});
    }

    // The bloc asks this instead of opening the dialog; it records what it was asked.
    void fakeDialog(AdvancedSetBloc &bloc, std::optional<QStringList> answer)
    {
        // answer is captured by value, because the opener stays in the bloc after this method has
        // returned. std::nullopt stands for a dialog closed without a result.
        bloc.setCloudDialogOpener([this, answer](QString machineType, QString address) {
            asked.append({machineType, address});
            return answerWith(answer);
        });
    }
    static QCoro::Task<std::optional<QStringList>> answerWith(std::optional<QStringList> answer) { co_return answer; }

    static bool overlaysClosed()
    {
        return testsupport::waitUntil([] {
            // An object released with deleteLater goes when its deferred deletion is delivered,
            // which processing events outside a running event loop does not do. Sending it by hand
            // keeps a closed overlay from still counting as current.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return FirmwareDownloadOverlay::current() == nullptr && !ToastService::loadingShown();
        });
    }

    zuno_sim::FakeCloud cloud;
    QList<QStringList> asked;
};

TEST_F(CloudFirmwareTest, AFullyIdentifiedDeviceLooksUpByMachineCodeAndTheFirmwareGoesToTheBatch)
{
    identifiableDevices();
    answerLookUp({{"code", 200}, {"data", {{"file_url", " " + cloud.baseUrl() + "/files/fw_v2.bin "}}}});
    cloud.serveFile("/files/fw_v2.bin", "new firmware image");
    AdvancedSetBloc bloc;
    int dialogs = 0;
    QObject::connect(&bloc, &AdvancedSetBloc::progressDialogRequested, [&] { ++dialogs; });
    testsupport::await(bloc.cloudFileDownLoad("bin"));

    const auto requests = cloud.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, kByCode);
    // Compared as raw text, so the order of the keys is fixed too. The model, version, machine
    // code and serial number come from device a, the first that identifies fully, although the
    // firmware then goes to b as well.
    EXPECT_EQ(requests[0].body, R"({"model_name":"QL-203","firm_printer_v":"1.0.1","model_code":"MC-a","rev_type":"FMW","model_sn":"SN-a","debug":"1"})");
    EXPECT_EQ(requests[0].header("platform"), "Android");
    ASSERT_TRUE(requests[0].header("content-type"));
    EXPECT_NE(requests[0].header("content-type")->find("application/json"), std::string::npos);
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].path, "/files/fw_v2.bin");

    const QString saved = QDir(CacheUtils::cachePath).filePath("fw_v2.bin");
    EXPECT_EQ(programDir.read(QDir(programDir.path()).relativeFilePath(saved)), QByteArray("new firmware image"));
    for (const std::string id : {"a", "b"}) {
        ASSERT_EQ(downloads(id).size(), 1u) << id;
        EXPECT_EQ(QString::fromStdString(downloads(id)[0].path), saved);
        EXPECT_EQ(downloads(id)[0].type, "firmware");
        EXPECT_EQ(downloads(id)[0].method, "bin");
    }
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(bloc.state().busy);
    EXPECT_TRUE(overlaysClosed());
}

TEST_F(CloudFirmwareTest, LookUpFailuresAreToastsAndNothingIsSent)
{
    identifiableDevices();
    struct Case {
        const char *name;
        // Run inside the loop, since a rule added while the table is built would be lost to
        // clearRules.
        std::function<void()> script;
        QString toast;
    };
    // The first two stop at the look-up. The third passes it and fails at the file, which the
    // cloud was not told to serve, so its toast carries the HTTP status.
    const std::vector<Case> cases = {
        {"no firmware", [&] { answerLookUp({{"code", 200}, {"data", Json::object()}}); }, translate("cloudFirmwareNotAvailable")},
        {"not found", [&] { answerLookUp({{"code", 404}, {"msg", "none"}}); }, translate("cloudFirmwareUrlNotFound")},
        {"file missing on the server",
         [&] { answerLookUp({{"code", 200}, {"data", {{"file_url", cloud.baseUrl() + "/files/gone.bin"}}}}); },
         translate("downloadException") + ": HTTP status 404"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ToastService::clearRecord();
        cloud.clearRules();
        c.script();
        AdvancedSetBloc bloc;
        testsupport::await(bloc.cloudFileDownLoad("bin"));
        EXPECT_TRUE(ToastService::toasts().contains(c.toast)) << ToastService::toasts().join(" | ").toStdString();
        EXPECT_TRUE(sim.requests("FileDownLoad").empty());
        EXPECT_FALSE(bloc.state().busy);
        EXPECT_TRUE(overlaysClosed());
    }
    EXPECT_FALSE(QFile::exists(QDir(CacheUtils::cachePath).filePath("gone.bin"))) << "a failed download leaves no file";
}

TEST_F(CloudFirmwareTest, AnUnreachableCloudShowsTheTransportError)
{
    identifiableDevices();
    // Stopped after SetUp wrote its address to the settings, so the look-up goes to a port that no
    // longer answers.
    cloud.stop();
    AdvancedSetBloc bloc;
    testsupport::await(bloc.cloudFileDownLoad("bin"));
    ASSERT_EQ(ToastService::toasts().size(), 1);
    // The rest of the text comes from the transport, so just its beginning is compared.
    EXPECT_TRUE(ToastService::toasts()[0].startsWith(translate("downloadException") + ": "));
    EXPECT_TRUE(overlaysClosed());
}

// Which device gives the identification, and when the look-up goes by machine type.
TEST_F(CloudFirmwareTest, IdentificationPrefersAFullDeviceThenTheFirstMachineType)
{
    // a: no machine code, model A-1; b: machine code but a model without a configured version
    // read; c: no serial number in the device list (never asked).
    auto a = usbDevice("a", 1);
    a.machineCode.clear();
    a.model = "A-1";
    auto b = usbDevice("b", 2);
    b.model = "B-2";
    // The list and the device now disagree about b: its entries, rows[2] by id and
    // printerAllList[1] by position, say UNCONFIGURED while the device itself reports B-2. This
    // shows where a value comes from: the detail below carries the list's model, the machine type
    // the device's.
    rows[2].model = "UNCONFIGURED";
    HttpApi::printerAllList[1]->deviceRecord.model = "UNCONFIGURED";
    auto c = usbDevice("c", 3);
    c.model = "C-3";
    connectAll({a, b, c});
    // Removed after connecting, so c is connected but has no serial number in the list, and the
    // details hold two entries in place of three.
    HttpApi::printerAllList[2]->deviceRecord.sn = QString();

    AdvancedSetBloc bloc;
    const auto details = bloc.getConnectedSelectedPrinterDetail();
    ASSERT_EQ(details.size(), 2);
    EXPECT_EQ(details[0].value("sn"), "SN-a");
    EXPECT_EQ(details[1].value("printerId"), HttpApi::printerIdMap.value(2));
    EXPECT_EQ(details[1].value("model"), "UNCONFIGURED");

    const auto found = testsupport::await(bloc.getFirstValidMachineCode(details));
    // a yields no machine code, so the search moves on to b. b has one, but no version can be read
    // for its unconfigured model, so it does not count as fully identified; its type is kept and
    // the code and version stay empty.
    EXPECT_EQ(found.value("machineType"), "B-2") << "the first machine type found";
    EXPECT_EQ(found.value("printerid"), HttpApi::printerIdMap.value(2));
    EXPECT_EQ(found.value("machineCode"), "");
    EXPECT_EQ(found.value("version"), "");
    EXPECT_EQ(requestsTo("WriteAndReadData_Value_Key", "c"), 0);
    EXPECT_FALSE(ToastService::loadingShown());

    // With b's machine code gone, a and b are asked for their type only after both failed.
    sim.setValue("b", "get_mach", {});
    sim.clearRecords();
    const auto byType = testsupport::await(bloc.getFirstValidMachineCode(details));
    EXPECT_EQ(byType.value("machineType"), "A-1");
    std::vector<std::string> order;
    // Both queries use the same function and differ in the data they send, so the command tells
    // them apart. The expected start is a:code, b:code, a:type, which shows that types are asked
    // for after the last code has failed.
    for (const auto &r : sim.requests("WriteAndReadData_Value_Key"))
        order.push_back(r.deviceId + (r.json()["params"]["data"] == read_data::machineCodeCommand ? ":code" : ":type"));
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0], "a:code");
    EXPECT_EQ(order[1], "b:code");
    EXPECT_EQ(order[2], "a:type");

    // The look-up then goes by machine type through the dialog.
    fakeDialog(bloc, std::nullopt);
    testsupport::await(bloc.cloudFileDownLoad("bin"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0][0], "A-1");
    EXPECT_EQ(asked[0][1], url(kByType));
    EXPECT_TRUE(cloud.requests().empty()) << "the dialog was closed without a look-up";
    EXPECT_FALSE(bloc.state().busy);
}

// Without a serial number no detail is collected, so no device is asked and the type is left for
// the user to enter.
TEST_F(CloudFirmwareTest, DevicesWithoutSerialNumberOpenTheDialogWithAnEmptyMachineType)
{
    networkDeviceOnly();
    AdvancedSetBloc bloc;
    fakeDialog(bloc, std::nullopt);
    testsupport::await(bloc.cloudFileDownLoad("bin"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0][0], "");
    EXPECT_TRUE(sim.requests("WriteAndReadData_Value_Key").empty()) << "nothing to identify";
}

TEST_F(CloudFirmwareTest, DialogLooksUpByTypeDownloadsAndClosesWithItsResult)
{
    answerLookUp({{"code", 200}, {"data", {{"list", {{{"firmware_url", {" " + cloud.baseUrl() + "/f/download "}}}}}}}});
    cloud.serveFile("/f/download", std::string(200000, 'x'));
    // The blanks around the type are trimmed before use: the query, the file name and the result
    // below all carry plain QL-203.
    CloudFirmwareDialog dialog("  QL-203 ", url(kByType));
    std::optional<QStringList> result;
    QObject::connect(&dialog, &CloudFirmwareDialog::finished, [&](const QStringList &r) { result = r; });
    testsupport::await(dialog.handleDownloadAndUpgrade());

    ASSERT_TRUE(result.has_value());
    // The last part of the address is download, without a dot, so the file is named after the
    // machine type.
    const QString saved = QDir(CacheUtils::cachePath).filePath("QL-203.bin");
    EXPECT_EQ(*result, (QStringList{saved, "QL-203"}));
    EXPECT_EQ(QFileInfo(saved).size(), 200000);
    const auto requests = cloud.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, kByType);
    EXPECT_EQ(requests[0].params, (std::multimap<std::string, std::string>{{"model", "QL-203"}}));
    EXPECT_TRUE(overlaysClosed());
}

TEST_F(CloudFirmwareTest, DialogRefusalsLeaveItOpenForAnotherTry)
{
    struct Case {
        QString machineType;
        // The word set stands for the fake cloud's address, put in where the dialog is built.
        // Other texts are passed on as they are: x is not looked at because the blank type is
        // refused first, and an empty one counts as not configured.
        QString address;
        std::optional<Json> reply;
        QString toast;
    };
    const std::vector<Case> cases = {
        {"   ", "x", std::nullopt, translate("machineTypeCannotBeEmpty")},
        {"QL-203", "", std::nullopt, translate("cloudUrlNotConfigured")},
        {"QL-203", "", std::nullopt, translate("cloudUrlNotConfigured")},
        {"QL-203", "set", Json{{"code", 500}}, translate("cloudFirmwareUrlNotFound")},
    };
    for (const Case &c : cases) {
        ToastService::clearRecord();
        cloud.clearRules();
        cloud.clearRequests();
        if (c.reply)
            answerLookUp(*c.reply);
        CloudFirmwareDialog dialog(c.machineType, c.address == "set" ? url(kByType) : c.address);
        bool finished = false;
        QObject::connect(&dialog, &CloudFirmwareDialog::finished, [&] { finished = true; });
        testsupport::await(dialog.handleDownloadAndUpgrade());
        EXPECT_EQ(ToastService::toasts(), QStringList{c.toast});
        EXPECT_FALSE(finished);
        EXPECT_FALSE(dialog.isDownloading());
        EXPECT_EQ(dialog.downloadButton()->params().title, "downloadAndUpgrade");
        EXPECT_EQ(cloud.requests().size(), c.reply ? 1u : 0u);
    }
}

TEST_F(CloudFirmwareTest, KV318GoesAsDfuStandardWithEachDevicesUsbDescriptor)
{
    auto a = usbDevice("a", 1);
    a.vidpid = "vid=0x1234,pid=0x5678";
    auto b = usbDevice("b", 2);
    b.vidpid.clear();
    connectAll({a, b});
    AdvancedSetBloc bloc;
    // The result spells the type in lower case and the call in upper case; the method becomes
    // dfu-standard all the same.
    fakeDialog(bloc, QStringList{sourceFile("kv318.bin"), "kv318"});
    testsupport::await(bloc.downloadByMachineType("bin", "KV318"));

    for (const std::string id : {"a", "b"}) {
        ASSERT_EQ(downloads(id).size(), 1u) << id;
        EXPECT_EQ(downloads(id)[0].method, "dfu-standard") << "whatever the panel's method";
        EXPECT_EQ(QString::fromStdString(downloads(id)[0].path), QDir(CacheUtils::cachePath).filePath("kv318.bin"));
    }
    // The descriptor is the text USB, a comma and the device's own vidpid. Without a vidpid it is
    // empty, not a bare USB with a comma.
    EXPECT_EQ(Json::parse(downloads("a")[0].params)["desc"], "USB,vid=0x1234,pid=0x5678");
    EXPECT_EQ(Json::parse(downloads("b")[0].params)["desc"], "") << "listed without a descriptor";
    // The line is written once for the batch, and b is left out of the map since it has no
    // descriptor.
    EXPECT_EQ(countLines("KV318 GetPrinterList(usb) vidPidMap: {SN-a: vid=0x1234,pid=0x5678}"), 1);
}

TEST_F(CloudFirmwareTest, ADialogResultWhoseFileIsGoneIsRefused)
{
    auto a = usbDevice("a", 1);
    connectAll({a});
    AdvancedSetBloc bloc;
    // The path lies in the program folder but nothing creates the file, so the dialog's result has
    // to be checked before the batch is touched.
    fakeDialog(bloc, QStringList{programDir.file("nothing.bin"), "QL-203"});
    testsupport::await(bloc.downloadByMachineType("bin", "QL-203"));
    EXPECT_TRUE(toasted("fileNotExist"));
    EXPECT_TRUE(sim.requests("FileDownLoad").empty());
}

TEST_F(CloudFirmwareTest, PageCloudButtonGoesThroughTheRealDialog)
{
    setModel(updateBlock(printerBlock(11))); // no method: the start button is hidden
    // This device has no serial number, so the click leads to the dialog with an empty type
    // instead of a look-up by machine code.
    networkDeviceOnly();
    answerLookUp({{"code", 200}, {"data", {{"list", {{{"firmware_url", cloud.baseUrl() + "/f/fw.bin"}}}}}}});
    cloud.serveFile("/f/fw.bin", "firmware");
    AdvancedSet page(window());
    page.show();
    EXPECT_EQ(page.startButton(update_kinds::Kind::printerFirmware), nullptr);
    ASSERT_NE(page.cloudButton(), nullptr);
    QTest::mouseClick(page.cloudButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([] { return CloudFirmwareDialog::current() != nullptr; }));
    CloudFirmwareDialog *dialog = CloudFirmwareDialog::current();
    EXPECT_EQ(dialog->machineTypeInput()->field()->text(), "");
    QTest::keyClicks(dialog->machineTypeInput()->field(), "QL-203");
    EXPECT_EQ(dialog->machineType(), "QL-203");
    QTest::mouseClick(dialog->downloadButton(), Qt::LeftButton);
    // The firmware comes down; the panel's method has none, so the start reports it.
    ASSERT_TRUE(testsupport::waitUntil([] { return toasted("setFileType"); }));
    EXPECT_TRUE(sim.requests("FileDownLoad").empty());
    EXPECT_TRUE(QFile::exists(QDir(CacheUtils::cachePath).filePath("fw.bin")));
    EXPECT_FALSE(page.bloc()->state().busy);
}

TEST_F(CloudFirmwareTest, MachineTypeTravelsEncodedInTheQuery)
{
    answerLookUp({{"code", 404}});
    // The space, plus, ampersand and equals sign can all have a meaning in a query. Sent
    // unencoded, the ampersand would cut the text short and start a second parameter model with
    // the value x; encoded, it is one parameter that decodes to the same text.
    CloudFirmwareDialog dialog("QL 203+B&model=x", url(kByType));
    testsupport::await(dialog.handleDownloadAndUpgrade());
    const auto requests = cloud.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].params, (std::multimap<std::string, std::string>{{"model", "QL 203+B&model=x"}}));
}

TEST_F(CloudFirmwareTest, OverlayRunsWithoutAValueUntilAFractionIsKnown)
{
    FirmwareDownloadOverlay overlay(window());
    EXPECT_EQ(FirmwareDownloadOverlay::current(), &overlay);
    EXPECT_EQ(overlay.text(), translate("downloading"));
    // Two thirds is 66.67 percent and is shown rounded as 67; cutting off would give 66.
    overlay.setFraction(2.0 / 3.0);
    EXPECT_EQ(overlay.text(), translate("downloadingPercent", {{"percent", 67}}));
    EXPECT_NE(overlay.text(), translate("downloadingPercent"));
    // A fraction of 0 counts as not known, so the text without a number returns instead of 0
    // percent.
    overlay.setFraction(0);
    EXPECT_EQ(overlay.text(), translate("downloading"));
}

TEST_F(CloudFirmwareTest, ACloudThatStopsAnsweringTimesOut)
{
    // The receive time-out is 30 s (shortened here like every wait); the look-up answers later.
    zuno_sim::CloudRule slow;
    // Has to be longer than the shortened time-out. If it were not, the reply would arrive and the
    // toast would be a different one.
    slow.delay = std::chrono::milliseconds(2000);
    slow.body = R"({"code":200})";
    cloud.addRule(slow);
    CloudFirmwareDialog dialog("QL-203", url(kByType));
    testsupport::await(dialog.handleDownloadAndUpgrade());
    EXPECT_EQ(ToastService::toasts(), QStringList{translate("downloadException") + ": receive time out"});
    EXPECT_FALSE(dialog.isDownloading());
}

// HTTPS with a certificate authority made here: the firmware comes only from a server whose
// certificate the client trusts.
TEST_F(CloudFirmwareTest, FirmwareComesOverHttpsOnlyFromATrustedServer)
{
    const QString d = programDir.file("tls");
    QDir().mkpath(d);
    // For a connection to an IP address the client looks for that address among the certificate's
    // alternative names, so the server certificate must list it.
    programDir.write("tls/san.cnf", "subjectAltName=IP:127.0.0.1\n");
    // True only if the program started, ended normally within 120 seconds and returned 0. A
    // machine without openssl thus fails at the first ASSERT_TRUE below.
    const auto openssl = [](const QStringList &args) {
        QProcess p;
        p.start("openssl", args);
        return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    // Three steps that need each other's files: a self-signed authority, then the server's key and
    // signing request, then the authority signing that request with the alternative name added.
    // -nodes leaves the keys without a passphrase.
    ASSERT_TRUE(openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "/ca.key", "-out",
                         d + "/ca.crt", "-subj", "/CN=Update Test CA", "-days", "2"}));
    ASSERT_TRUE(openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "/server.key", "-out",
                         d + "/server.csr", "-subj", "/CN=127.0.0.1"}));
    ASSERT_TRUE(openssl({"x509", "-req", "-in", d + "/server.csr", "-CA", d + "/ca.crt", "-CAkey", d + "/ca.key",
                         "-CAcreateserial", "-out", d + "/server.crt", "-days", "2", "-extfile", d + "/san.cnf"}));
    zuno_sim::CloudOptions options;
    options.certFile = (d + "/server.crt").toStdString();
    options.keyFile = (d + "/server.key").toStdString();
    zuno_sim::FakeCloud secure(options);
    secure.start();
    ASSERT_TRUE(secure.https());
    const std::string base = secure.baseUrl();
    const QString address = QString::fromStdString(base) + kByType;
    const Json reply = {{"code", 200}, {"data", {{"list", {{{"firmware_url", base + "/f/fw.bin"}}}}}}};
    secure.serveFile("/f/fw.bin", "signed firmware");

    // Trusted through the cloud settings.
    QJsonObject settings{{"formalBaseAddress", QString::fromStdString(base)},
                         {"testBaseAddress", "http://127.0.0.1:9"},
                         {"trustedCertificates", d + "/ca.crt"}};
    // Replaces the settings from SetUp before the dialog runs. The new authority is unknown to the
    // system, so naming its certificate here is what makes the server's certificate acceptable.
    programDir.write("data/app_assets/assets/cloud_service.json", QJsonDocument(settings).toJson());
    zuno_sim::CloudRule answer;
    answer.times = 1;
    answer.body = reply.dump();
    secure.addRule(answer);
    CloudFirmwareDialog dialog("QL-203", address);
    std::optional<QStringList> result;
    QObject::connect(&dialog, &CloudFirmwareDialog::finished, [&](const QStringList &r) { result = r; });
    testsupport::await(dialog.handleDownloadAndUpgrade());
    ASSERT_TRUE(result.has_value()) << ToastService::toasts().join(" | ").toStdString();
    QFile saved(result->first());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("signed firmware"));
    EXPECT_EQ(secure.requests().size(), 2u);

    // A server with the same certificate, the settings trusting nothing further: refused before
    // it handles anything.
    programDir.write("data/app_assets/assets/cloud_service.json",
                     QJsonDocument(QJsonObject{{"formalBaseAddress", QString::fromStdString(base)}}).toJson());
    // A server of its own starts with an empty request list, so the last check sees just what the
    // refused dialog sent.
    zuno_sim::FakeCloud untrusted(options);
    untrusted.start();
    ToastService::clearRecord();
    CloudFirmwareDialog refused("QL-203", QString::fromStdString(untrusted.baseUrl()) + kByType);
    testsupport::await(refused.handleDownloadAndUpgrade());
    ASSERT_EQ(ToastService::toasts().size(), 1);
    EXPECT_TRUE(ToastService::toasts()[0].startsWith(translate("downloadException") + ": SSL"))
        << ToastService::toasts()[0].toStdString();
    // The TLS handshake fails before any HTTP is exchanged, so the server has no request to
    // record.
    EXPECT_TRUE(untrusted.requests().empty());
}

} // namespace
