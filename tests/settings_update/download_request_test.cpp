// The "FileDownLoad" parameters by kind of file, method and device, and the serial description.
#include "system_setting/advanced_set/download_request.h"

#include "core/request/http_api.h"

#include <gtest/gtest.h>

namespace {

using download_request::Json;
using Request = download_request::FileDownloadRequest;

// Builds the update settings that the tests hand to build(): the caller's printer block, a fixed
// Wi-Fi block and whatever blocks extra brings. The JSON goes through fromJson, so the reading of
// the keys is exercised as well.
orm::UpdateParam updateParam(Json printer, Json extra = Json::object())
{
    Json block = {{"IsEnable", true},
                  {"FunctionType", 1},
                  {"PrinterUpdateParam", printer},
                  {"WiFiUpdateParam",
                   {{"IsEnable", true}, {"PackageLength", 512}, {"pre_method", 2}, {"download_method", 4},
                    {"bin_param", "wifi"}, {"after_cmd", "w"}}}};
    // An extra key that matches one already in the block replaces it, because assignment through
    // operator[] overwrites.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        block[it.key()] = it.value();
    return orm::UpdateParam::fromJson(block);
}

// The blocks of these fixtures differ in their numbers, so an expected value shows which block it
// was read from: package length 1024 points to the printer block, 512 to Wi-Fi, 256 to font and
// 128 to web. Keep them distinct when adding a block.
const Json kPrinter = {{"IsEnable", true}, {"PackageLength", 1024}, {"pre_method", 1}, {"download_method", 3},
                       {"bin_param", "firmware"}, {"after_cmd", "reboot"}};
const Json kFiles = {{"FontParam",
                      {{"IsEnable", true}, {"PackageLength", 256}, {"pre_method", 3}, {"download_method", 5},
                       {"bin_param", "font"}, {"after_cmd", ""}}},
                     {"WebFileDownloadParam",
                      {{"IsEnable", true}, {"PackageLength", 128}, {"pre_method", 4}, {"download_method", 6},
                       {"bin_param", "web"}, {"after_cmd", "x"}}}};
// Two of these blocks are sparse, which brings out the defaults: without pre_method the screen
// resource gets 7 and Bluetooth gets 10, and Bluetooth without download_method is expected to send
// 1.
const Json kExtra = {{"ScreenReSourceUpdateParam", {{"IsEnable", true}, {"download_method", 8}}},
                     {"ScreenFirmwareUpdateParam",
                      {{"IsEnable", true}, {"PackageLength", 4096}, {"pre_method", 16}, {"download_method", 10},
                       {"bin_param", "scr"}}},
                     {"BluetoothUpdateParam", {{"IsEnable", true}}}};

struct Case {
    const char *name;
    QVariantMap data;
    Json printer;
    QString comDesc;
    // expected
    QString type, method;
    // The expected download method is one above the configured one: the printer block's 3 is sent
    // as 4. Where no configured value is used, 1 is sent.
    int packageSize, preMethod, downloadMethod;
    QString binParam, afterCmd;
    int checkSpace, preDownloadOrder, updateType;
    QString desc;
};

// Leaves the vidPid key out when no descriptor is given, so those cases run with the key absent
// rather than present and empty.
QVariantMap data(const QString &type, const QString &method, const QString &vidPid = {})
{
    QVariantMap d{{"type", type}, {"method", method}, {"path", "/cache/f.bin"}};
    if (!vidPid.isEmpty())
        d.insert("vidPid", vidPid);
    return d;
}

TEST(DownloadRequest, ParametersByKindAndMethod)
{
    Json restartOne = kPrinter;
    restartOne["Update_type"] = 1;
    Json restartTwo = kPrinter;
    restartTwo["Update_type"] = 2;
    const QString wqd9 = QStringLiteral("USB,vid=%1,pid=0x7008,model=WQD9").arg(download_request::makerUsbVendorId);
    // The screen and Bluetooth kinds are expected to go out as plain "firmware", and the WQD9
    // suffix is cut from the method in either letter case. The last row gives both a serial
    // description and a descriptor for a web file, whose description would otherwise be "USB"; the
    // serial one must win.
    const std::vector<Case> cases = {
        {"diy firmware", data("firmware", "diy"), kPrinter, "", "firmware", "diy", 1024, 1, 4, "firmware", "reboot", 0, 0, 0, ""},
        {"diy firmware compared without case", data("FIRMWARE", "DIY"), kPrinter, "", "firmware", "DIY", 1024, 1, 4, "firmware", "reboot", 0, 0, 0, ""},
        {"update type 1", data("firmware", "diy"), restartOne, "", "firmware", "diy", 1024, 1, 4, "firmware", "reboot", 0, 0, 1, ""},
        {"update type 2", data("firmware", "bin"), restartTwo, "", "firmware", "bin", 0, 0, 1, "", "", 0, 0, 2, ""},
        {"wifi diy", data("wifi firmware", "diy"), kPrinter, "", "wifi firmware", "diy", 512, 2, 5, "wifi", "w", 0, 0, 0, ""},
        {"font diy", data("font", "diy"), kPrinter, "", "font", "diy", 256, 3, 6, "font", "", 0, 0, 0, ""},
        {"web diy", data("webfile", "diy"), kPrinter, "", "webfile", "diy", 128, 4, 7, "web", "x", 1, 0, 0, "USB"},
        {"screen resource defaults", data("screen ReSource", "diy"), kPrinter, "", "firmware", "diy", 0, 7, 9, "", "", 1, 1, 0, "USB"},
        {"screen firmware configured", data("screen FirmWare", "diy"), kPrinter, "", "firmware", "diy", 4096, 16, 11, "scr", "", 1, 1, 0, "USB"},
        {"bluetooth defaults", data("bt firmware", "diy"), kPrinter, "", "firmware", "diy", 0, 10, 1, "file", "", 1, 0, 0, "USB"},
        {"other method", data("font", "bin"), kPrinter, "", "font", "bin", 0, 0, 1, "", "", 0, 0, 0, ""},
        {"WQD9 on USB", data("firmware", "dfu-standard-WQD9"), kPrinter, "", "firmware", "dfu-standard", 2, 0, 1, "", "", 0, 0, 0, wqd9},
        {"WQD9 with a descriptor", data("firmware", "dfu-standard-wqd9", "vid=0x1234,pid=0x5678"), kPrinter, "", "firmware", "dfu-standard", 2, 0, 1, "", "", 0, 0, 0, "USB,vid=0x1234,pid=0x5678"},
        {"descriptor only for dfu-standard", data("firmware", "bin", "vid=0x1234,pid=0x5678"), kPrinter, "", "firmware", "bin", 0, 0, 1, "", "", 0, 0, 0, ""},
        {"serial device wins", data("webfile", "diy", "vid=1"), kPrinter, "COM3,115200,N,8,1,n", "webfile", "diy", 128, 4, 7, "web", "x", 1, 0, 0, "COM3,115200,N,8,1,n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // build() writes the sent type and method back into the map it is given, so each case
        // passes a copy of its own and the last two checks read that copy.
        QVariantMap d = c.data;
        const Request r = download_request::build(d, updateParam(c.printer, kExtra), kFiles, c.comDesc);
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.path, "/cache/f.bin");
        EXPECT_EQ(r.packageSize, c.packageSize);
        EXPECT_EQ(r.prefixEnable, 0);
        EXPECT_EQ(r.preMethod, c.preMethod);
        EXPECT_EQ(r.downloadMethod, c.downloadMethod);
        EXPECT_EQ(r.binParam, c.binParam);
        EXPECT_EQ(r.afterCmd, c.afterCmd);
        EXPECT_EQ(r.options.checkSpace, c.checkSpace);
        EXPECT_EQ(r.options.preDownloadOrder, c.preDownloadOrder);
        EXPECT_EQ(r.options.updateType, c.updateType);
        EXPECT_EQ(r.options.desc, c.desc);
        // The task's data map carries the type and method that were sent.
        EXPECT_EQ(d.value("type").toString(), c.type);
        EXPECT_EQ(d.value("method").toString(), c.method);
    }
}

TEST(DownloadRequest, MissingOrMistypedRequiredKeysCannotBuildTheRequest)
{
    // Each key is tried twice, first erased and then present with the wrong JSON type; both must
    // throw rather than fall back to a default.
    for (const char *key : {"PackageLength", "pre_method", "download_method", "bin_param", "after_cmd"}) {
        SCOPED_TRACE(key);
        Json printer = kPrinter;
        printer.erase(key);
        QVariantMap d = data("firmware", "diy");
        EXPECT_THROW(download_request::build(d, updateParam(printer), kFiles, ""), download_request::ConfigError);
        // The wrong type depends on the key: the two text keys get the number 1, the numeric ones
        // get the text "1". Wrapping key in std::string compares the characters; a bare == would
        // compare pointers.
        printer[key] = std::string(key) == "bin_param" || std::string(key) == "after_cmd" ? Json(1) : Json("1");
        EXPECT_THROW(download_request::build(d, updateParam(printer), kFiles, ""), download_request::ConfigError);
    }
    // Screen files need their download method.
    QVariantMap d = data("screen ReSource", "diy");
    // No extra blocks are passed here, so the screen resource has no download_method to read.
    EXPECT_THROW(download_request::build(d, updateParam(kPrinter), kFiles, ""), download_request::ConfigError);
}

class ComDescTest : public ::testing::Test {
protected:
    // The printer list is static and outlives the test, so rows left in it would be found by later
    // tests that look up the same ids.
    void TearDown() override { HttpApi::printerAllList.clear(); }
    void addRow(qint64 id, int interface, std::optional<QString> port, std::optional<qint64> baud,
                std::optional<QString> parity, std::optional<QString> stop)
    {
        auto item = std::make_shared<Item>();
        item->deviceRecord.id = id;
        item->deviceRecord.interface = interface;
        item->deviceRecord.serialNumber = port;
        item->deviceRecord.baudRate = baud;
        item->deviceRecord.parityCheck = parity;
        item->deviceRecord.stopBit = stop;
        HttpApi::printerAllList.append(item);
    }
};

TEST_F(ComDescTest, SerialDevicesOnlyWithThePortNameAfterItsFolder)
{
    addRow(1, 1, "COM3", 115200, "N", "1");
    addRow(2, 1, "/dev/ttyUSB0", 9600, "E", "2");
    addRow(3, 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    // This row is complete except that its interface is 0, so the empty result below can come from
    // nothing but the interface.
    addRow(4, 0, "COM9", 9600, "N", "1");
    EXPECT_EQ(download_request::buildComDesc(1), "COM3,115200,N,8,1,n");
    EXPECT_EQ(download_request::buildComDesc(2), "ttyUSB0,9600,E,8,2,n");
    // Missing values keep their commas: port, parity and stop bit become empty and the baud rate
    // becomes 0, while the fixed 8 and n stay in place.
    EXPECT_EQ(download_request::buildComDesc(3), ",0,,8,,n");
    EXPECT_EQ(download_request::buildComDesc(4), "");
    // Id 5 was never added; an unknown device gives an empty description, just like one that is
    // not serial.
    EXPECT_EQ(download_request::buildComDesc(5), "");
}

} // namespace
