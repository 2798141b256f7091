// The service operations: the exact request bytes of every wrapper, their retries and waits,
// which replies they pass on, and secret data kept out of the log.
#include "core/request/promise.h"
#include "request_fixture.h"
#include "zuno_sim/codes.h"

#include <functional>

using namespace requesttest;
using promise::Json;
using promise::Reply;
using promise::Secrecy;

namespace {

using Call = std::function<QCoro::Task<Reply>()>;

// Pairs a wrapper call with the text it has to produce on the wire.
struct EnvelopeCase {
    const char *name;
    // Kept as a function so that the request goes out inside the loop, after the records were
    // cleared, and not while the table is being built.
    Call call;
    std::string body; // the exact bytes the service must receive
};

// Describes a USB printer for the simulator. The id is the name the tests use to ask the simulator
// about it, while the sn is what printerOpen sends to choose the device.
zuno_sim::DeviceSpec usbDevice(const std::string &id, const std::string &sn)
{
    zuno_sim::DeviceSpec spec;
    spec.id = id;
    spec.interface = zuno_sim::Interface::Usb;
    spec.sn = sn;
    spec.model = "QL-200";
    return spec;
}

// Gives -99999 both when there is no reply and when the reply has no code, so either one fails a
// comparison with an expected code. The reply must be a JSON object, because value() throws on an
// array such as the one getUsablePrinterList returns.
int replyCode(const Reply &reply) { return reply ? reply->value("code", -99999) : -99999; }

} // namespace

// These tests run the wrappers against the simulated service in sim and then compare three things:
// the requests it recorded, the reply the caller got, and the log lines. Scripted rules make the
// simulator answer with chosen codes or bodies where a real device would not.
class OperationsTest : public RequestTest {};

TEST_F(OperationsTest, EveryWrapperSendsItsEnvelopeByteForByte)
{
    // Bodies are compared as text, so key order, spelling such as "baunrate" and the difference
    // between 9600 and "9100" all count. For PrinterOpen, interface 0 gives type USB, 1 gives the
    // port name without its /dev/ directory, and 2 and 3 give NET. When both key forms are present
    // the dialog form wins, but a null there falls through to the record form, hence 19200. In
    // WriteData, num counts bytes and not characters: "1b\n40\t0a0d" has eight digits and gives 4.
    const EnvelopeCase cases[] = {
        {"PrinterOpen, saved USB device",
         [] { return promise::printerOpen(Json::parse(R"({"id":1,"group_id":1,"name":"a","model":"QL","interface":0,"sn":"SN1"})")); },
         R"({"taskid":"123","printerid":"","funcname":"PrinterOpen","params":{"model":"ANY","desc":"","type":"USB","baunrate":"","party":"","databit":"","stopbit":"","control":"","sn":"SN1","ip":"","port":""},"custom":{}})"},
        {"PrinterOpen, saved serial device",
         [] { return promise::printerOpen(Json::parse(R"({"id":2,"group_id":1,"name":"b","model":"QL","interface":1,"serial_number":"COM3","baud_rate":9600,"parity_check":"None","stop_bit":"1"})")); },
         R"({"taskid":"123","printerid":"","funcname":"PrinterOpen","params":{"model":"ANY","desc":"","type":"COM3","baunrate":9600,"party":"None","databit":"","stopbit":"1","control":"","sn":"","ip":"","port":""},"custom":{}})"},
        {"PrinterOpen, serial device from the add dialog",
         [] { return promise::printerOpen(Json::parse(R"({"interface":1,"serialNumber":"/dev/ttyUSB0","baudRate":115200,"parityCheck":"n","stopBit":"1","control":"none"})")); },
         R"({"taskid":"123","printerid":"","funcname":"PrinterOpen","params":{"model":"ANY","desc":"","type":"ttyUSB0","baunrate":115200,"party":"n","databit":"","stopbit":"1","control":"none","sn":"","ip":"","port":""},"custom":{}})"},
        {"PrinterOpen, dialog form wins over record form",
         [] { return promise::printerOpen(Json::parse(R"({"interface":1,"serialNumber":"COM4","serial_number":"COM9","baudRate":null,"baud_rate":19200})")); },
         R"({"taskid":"123","printerid":"","funcname":"PrinterOpen","params":{"model":"ANY","desc":"","type":"COM4","baunrate":19200,"party":"","databit":"","stopbit":"","control":"","sn":"","ip":"","port":""},"custom":{}})"},
        {"PrinterOpen, Ethernet device",
         [] { return promise::printerOpen(Json::parse(R"({"interface":2,"ip":"192.168.1.50","port":"9100"})")); },
         R"({"taskid":"123","printerid":"","funcname":"PrinterOpen","params":{"model":"ANY","desc":"","type":"NET","baunrate":"","party":"","databit":"","stopbit":"","control":"","sn":"","ip":"192.168.1.50","port":"9100"},"custom":{}})"},
        {"PrinterOpen, broadcast device",
         [] { return promise::printerOpen(Json::parse(R"({"interface":3,"sn":"B7","ip":"10.0.0.9","port":"9100"})")); },
         R"({"taskid":"123","printerid":"","funcname":"PrinterOpen","params":{"model":"ANY","desc":"","type":"NET","baunrate":"","party":"","databit":"","stopbit":"","control":"","sn":"B7","ip":"10.0.0.9","port":"9100"},"custom":{}})"},
        {"PrinterClose", [] { return promise::printerClose("p-1"); },
         R"({"taskid":"123","printerid":"p-1","funcname":"PrinterClose","params":{"trytime":2},"custom":{}})"},
        {"SetDelayTime", [] { return promise::setDelayTime("p-1"); },
         R"({"taskid":"123","printerid":"p-1","funcname":"SetDelayTime","params":{"time":20},"custom":{}})"},
        {"GetPrinterList, USB", [] { return promise::getPrinterList("usb"); },
         R"({"taskid":"123","printerid":"","funcname":"GetPrinterList","params":{"type":"usb","timeout":5000},"custom":{}})"},
        {"GetPrinterList, network", [] { return promise::getPrinterList("net(label);net(pos)"); },
         R"j({"taskid":"123","printerid":"","funcname":"GetPrinterList","params":{"type":"net(label);net(pos)","timeout":5000},"custom":{}})j"},
        {"GetUseablePrinterList", [] { return promise::getUsablePrinterList(); },
         R"({"taskid":"123","printerid":"","funcname":"GetUseablePrinterList","params":{},"custom":{}})"},
        {"WriteAndReadData_Value_Key, key", [] { return promise::getResponseData("p-1", "1b 1c 26", 0, 1); },
         R"({"taskid":"123","printerid":"p-1","funcname":"WriteAndReadData_Value_Key","params":{"data":"1b 1c 26","clearbuffer":1,"type":"key"},"custom":{}})"},
        {"WriteAndReadData_Value_Key, value", [] { return promise::getResponseData("p-1", "1b 1c 26", 7, 0); },
         R"({"taskid":"123","printerid":"p-1","funcname":"WriteAndReadData_Value_Key","params":{"data":"1b 1c 26","clearbuffer":0,"type":"value"},"custom":{}})"},
        {"WriteAndReadDataExist, default tries", [] { return promise::getResponseDataOld("p-1", "1d 49 43"); },
         R"({"taskid":"123","printerid":"p-1","funcname":"WriteAndReadDataExist","params":{"data":"1d 49 43","trytime":3,"clearbuffer":1,"waitbeforereading":100,"customwaittime":100},"custom":{}})"},
        {"WriteAndReadDataExist, five tries", [] { return promise::getResponseDataOld("p-1", "1d 49 43", 5); },
         R"({"taskid":"123","printerid":"p-1","funcname":"WriteAndReadDataExist","params":{"data":"1d 49 43","trytime":5,"clearbuffer":1,"waitbeforereading":100,"customwaittime":100},"custom":{}})"},
        {"WriteAndReadDataEOF", [] { return promise::getResponseDataEOF("p-1"); },
         R"({"taskid":"123","printerid":"p-1","funcname":"WriteAndReadDataEOF","params":{"data":"","trytime":10,"clearbuffer":1},"custom":{}})"},
        {"ReadDataExist, default tries", [] { return promise::getReadData("p-1"); },
         R"({"taskid":"123","printerid":"p-1","funcname":"ReadDataExist","params":{"trytime":10},"custom":{}})"},
        {"ReadDataExist, one try", [] { return promise::getReadData("p-1", 1); },
         R"({"taskid":"123","printerid":"p-1","funcname":"ReadDataExist","params":{"trytime":1},"custom":{}})"},
        {"WriteData", [] { return promise::getWriteData("p-1", "1b 40 0a"); },
         R"({"taskid":"123","printerid":"p-1","funcname":"WriteData","params":{"data":"1b 40 0a","num":3},"custom":{}})"},
        {"WriteData, trailing blank not counted", [] { return promise::getWriteData("p-1", "1b 40 0a "); },
         R"({"taskid":"123","printerid":"p-1","funcname":"WriteData","params":{"data":"1b 40 0a ","num":3},"custom":{}})"},
        {"WriteData, line breaks not counted", [] { return promise::getWriteData("p-1", "1b\n40\t0a0d"); },
         R"({"taskid":"123","printerid":"p-1","funcname":"WriteData","params":{"data":"1b\n40\t0a0d","num":4},"custom":{}})"},
        {"GetProcess", [] { return promise::getProcess("p-1"); },
         R"({"taskid":"123","printerid":"p-1","funcname":"GetProcess","params":{},"custom":{}})"},
        {"FileDownLoad, defaults",
         [] { return promise::downLoadFile("p-1", "firmware", "bin", "/nowhere/fw.bin", 1024, 1, 2, 3, "bp", "ac"); },
         R"({"taskid":"123","printerid":"p-1","funcname":"FileDownLoad","params":{"type":"firmware","method":"bin","path":"/nowhere/fw.bin","packagesize":1024,"checkspace":0,"desc":"","dfu":"","mixedwhite":0,"halfton":0,"reserve":0,"walign":0,"halign":0,"prefixEnable":1,"predownload_order":0,"reconnectype":2,"pre_method":2,"download_method":3,"bin_param":"bp","after_cmd":"ac"},"custom":{}})"},
        {"FileDownLoad, named arguments",
         [] {
             // Compared with the defaults case above, the options turn checkspace from 0 to 1,
             // fill desc with USB and set predownload_order to 4.
             return promise::downLoadFile("p-1", "font", "diy", "/nowhere/f.bin", 4096, 0, 0, 8, "", "",
                                          promise::DownLoadOptions{1, "USB", 4, 1});
         },
         R"({"taskid":"123","printerid":"p-1","funcname":"FileDownLoad","params":{"type":"font","method":"diy","path":"/nowhere/f.bin","packagesize":4096,"checkspace":1,"desc":"USB","dfu":"","mixedwhite":0,"halfton":0,"reserve":0,"walign":0,"halign":0,"prefixEnable":0,"predownload_order":4,"reconnectype":0,"pre_method":0,"download_method":8,"bin_param":"","after_cmd":""},"custom":{}})"},
        {"FileDownLoad, firmware load step", [] { return promise::loadMachineLoadingProgress("p-1", 8, "固件"); },
         R"({"taskid":"123","printerid":"p-1","funcname":"FileDownLoad","params":{"type":"firmware","method":"diy","desc":"固件","download_method":8},"custom":{}})"},
        {"FileDownLoad, receipt printer image", [] { return promise::downLoadPosImageFile("p-1", "/nowhere/logo.bmp"); },
         R"({"taskid":"007","printerid":"p-1","funcname":"FileDownLoad","params":{"type":"image","method":"common","desc":"USB","path":"/nowhere/logo.bmp","packagesize":"1k","checkspace":1}})"},
        {"BroadcastSend", [] { return promise::broadcastSend("aa 55 01", 3000); },
         R"({"taskid":"123","printerid":"","funcname":"BroadcastSend","params":{"data":"aa 55 01","timeout":3000},"custom":{}})"},
        {"BroadcastRecv", [] { return promise::broadcastRec(0, 2000); },
         R"({"taskid":"007","printerid":"","funcname":"BroadcastRecv","params":{"timeout":2000,"datatype":0}})"},
    };
    // These codes mean that the simulator could not make sense of the request itself. Other codes
    // are acceptable here, because no device has been set up for the calls to reach.
    const int shapeRefusals[] = {zuno_sim::code::envelopeInvalid, zuno_sim::code::bodyNotJson,
                                 zuno_sim::code::methodNotPost, zuno_sim::code::paramsInvalid,
                                 zuno_sim::code::unknownFunction};
    for (const EnvelopeCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Makes front() below the first request of this case and not one left from the case
        // before.
        sim.clearRecords();
        testsupport::await(c.call());
        const auto requests = sim.requests();
        // An assertion, since front() on an empty list is undefined behaviour.
        ASSERT_FALSE(requests.empty());
        // Only the first request is compared. A wrapper that retries, such as printerClose, may
        // have sent more.
        EXPECT_EQ(requests.front().body, c.body);
        // The service reports its refusals as a code in the body, so the HTTP status is 200 for
        // those as well.
        EXPECT_EQ(requests.front().httpStatus, 200);
        // The service understood the request (it may still refuse the device or the data).
        for (int refusal : shapeRefusals)
            EXPECT_NE(requests.front().code, refusal) << "service refused the request shape";
    }
}

TEST_F(OperationsTest, OpenRefusesDescriptionsItCannotSendWithoutSendingAnything)
{
    // The interface must be a number from 0 to 3, so the text "0", null and a missing key are all
    // refused. A serial device also needs a port name that is text and not empty, under either of
    // its two key names.
    const char *descriptions[] = {
        R"({})",
        R"({"interface":4})",
        R"({"interface":-1})",
        R"({"interface":"0"})",
        R"({"interface":null})",
        R"({"interface":1})",
        R"({"interface":1,"serial_number":null})",
        R"({"interface":1,"serialNumber":""})",
        R"({"interface":1,"serialNumber":3})",
    };
    for (const char *text : descriptions) {
        SCOPED_TRACE(text);
        // The error is raised inside the coroutine and comes out of await. A caller that never
        // awaits the task would not see it.
        EXPECT_THROW(testsupport::await(promise::printerOpen(Json::parse(text))), promise::DeviceDescriptionError);
    }
    // Checked once after the loop, so it covers all the descriptions together.
    EXPECT_EQ(sim.requestCount(), 0u);
}

TEST_F(OperationsTest, OpenedPrinterIdAddressesTheDevice)
{
    sim.addDevice(usbDevice("usb1", "SN-OPEN"));
    const Reply opened = testsupport::await(promise::printerOpen(Json::parse(R"({"interface":0,"sn":"SN-OPEN"})")));
    // The steps below depend on the id from this reply, so there is no point in going on if the
    // open failed.
    ASSERT_EQ(replyCode(opened), 0);
    const std::string printerId = opened->value("printerid", "");
    ASSERT_FALSE(printerId.empty());
    // The id is handed out by the service when the device is opened. Comparing it with the
    // simulator's own record shows that the reply was not altered on the way.
    EXPECT_EQ(sim.printerId("usb1"), printerId);

    const Reply delay = testsupport::await(promise::setDelayTime(QString::fromStdString(printerId)));
    EXPECT_EQ(replyCode(delay), 0);

    const Reply usable = testsupport::await(promise::getUsablePrinterList());
    ASSERT_TRUE(usable.has_value());
    // The wrapper returns the list itself and not the reply around it. These assertions come
    // before the [0] below, which needs an array with an entry.
    ASSERT_TRUE(usable->is_array());
    ASSERT_EQ(usable->size(), 1u);
    // The same id appears as "guid" in this list and as "printerid" in the reply to the open.
    EXPECT_EQ((*usable)[0].value("guid", ""), printerId);

    const Reply closed = testsupport::await(promise::printerClose(QString::fromStdString(printerId)));
    EXPECT_EQ(replyCode(closed), 0);
    // One request is enough, because a close that succeeds at once is not repeated.
    EXPECT_EQ(sim.requests("PrinterClose").size(), 1u);
    // The simulator no longer has an id for the device, so it really was closed and not just
    // answered with 0.
    EXPECT_FALSE(sim.printerId("usb1").has_value());
}

TEST_F(OperationsTest, CloseRetriesSixTimesWithFivePausesAndGivesTheLastReply)
{
    zuno_sim::ScriptRule rule;
    rule.funcname = "PrinterClose";
    // The rule sets no limit on its uses, so each close is answered with 5 and the retries run to
    // their end.
    rule.code = 5;
    sim.addRule(rule);

    const Reply reply = testsupport::await(promise::printerClose("p-9"));
    EXPECT_EQ(replyCode(reply), 5);
    // One first attempt and five retries.
    EXPECT_EQ(sim.requests("PrinterClose").size(), 6u);

    // Only the lines of printerClose are collected, since the request code writes its own lines
    // between them.
    QStringList closeLines;
    for (const QString &m : logMessages())
        if (m.startsWith(QStringLiteral("*** printerClose ***")))
            closeLines.append(m);
    // Seven lines in all: the start, five retries numbered from 1 to 5, and the end. Comparing the
    // whole list also fixes their order.
    QStringList expected{QStringLiteral("*** printerClose ***  Start printer close. printerId is:p-9")};
    for (int n = 1; n <= 5; ++n)
        expected.append(QStringLiteral("*** printerClose ***  retry %1/5 failed, waiting... printerId:p-9").arg(n));
    expected.append(QStringLiteral("*** printerClose ***  end (after retries). printerId:p-9"));
    EXPECT_EQ(closeLines, expected);
}

TEST_F(OperationsTest, CloseStopsAtTheFirstSuccess)
{
    sim.addDevice(usbDevice("usb1", "SN-CLOSE"));
    const Reply opened = testsupport::await(promise::printerOpen(Json::parse(R"({"interface":0,"sn":"SN-CLOSE"})")));
    ASSERT_EQ(replyCode(opened), 0);
    const QString printerId = QString::fromStdString(opened->value("printerid", ""));

    zuno_sim::ScriptRule rule;
    rule.funcname = "PrinterClose";
    rule.code = 5;
    // The first two closes get code 5 from the rule. The third is no longer caught by it, reaches
    // the open device and returns 0, which makes three requests.
    rule.times = 2;
    sim.addRule(rule);

    const Reply reply = testsupport::await(promise::printerClose(printerId));
    EXPECT_EQ(replyCode(reply), 0);
    EXPECT_EQ(sim.requests("PrinterClose").size(), 3u);
    // The success line and the "after retries" line exclude each other, so a close that worked
    // late is still logged as a success.
    EXPECT_EQ(countLines(QStringLiteral("*** printerClose ***  success. printerId:") + printerId), 1);
    EXPECT_EQ(countLines(QStringLiteral("*** printerClose ***  end (after retries). printerId:") + printerId), 0);
}

// Shows how two layers of repetition multiply. Each of the six close requests is tried three
// times, and the exception line is written before each new try, so twice per request: 6 x 2 = 12.
TEST_F(OperationsTest, CloseAgainstAStoppedServiceGivesNoReply)
{
    // Nothing answers from here on, so every try ends in a connection failure and not in a result
    // code.
    sim.stop();
    const Reply reply = testsupport::await(promise::printerClose("p-3"));
    EXPECT_FALSE(reply.has_value());
    // six requests, each tried three times
    EXPECT_EQ(countLines(QStringLiteral("*** tryRequest ***  meet exception,try time start")), 12);
    EXPECT_EQ(countLines(QStringLiteral("*** printerClose ***  end (after retries). printerId:p-3")), 1);
}

// The wrappers do not treat a refusal alike: the list and progress calls turn it into no reply,
// while a data read hands it on, so its callers have to look at the code themselves.
TEST_F(OperationsTest, ListAndProgressCallsPassOnOnlySuccessfulReplies)
{
    struct Case {
        const char *name;
        const char *funcname;
        // Sent back by the simulator as it stands, which allows bodies that lack a code or a list.
        std::string rawBody;
        Call call;
        std::optional<std::string> expected; // the JSON given to the caller, or none
    };
    // A reply without a code counts as a failure and not as 0. getPrinterList and getProcess
    // return the whole reply, but getUsablePrinterList returns just the printerlist array, and
    // nothing when the array or the object around it is missing. Code 5 together with a list still
    // gives nothing.
    const Case cases[] = {
        {"printer list, code 0", "GetPrinterList", R"({"code":0,"msg":"ok","custom":{"printerlist":[{"sn":"A"}]}})",
         [] { return promise::getPrinterList("usb"); },
         R"({"code":0,"msg":"ok","custom":{"printerlist":[{"sn":"A"}]}})"},
        {"printer list, code 607", "GetPrinterList", R"({"code":607,"msg":"ERROR_PARAMS"})",
         [] { return promise::getPrinterList("usb"); }, std::nullopt},
        {"printer list, no code", "GetPrinterList", R"({"msg":"ok"})", [] { return promise::getPrinterList("usb"); },
         std::nullopt},
        {"usable list, code 0 with list", "GetUseablePrinterList",
         R"({"code":0,"msg":"ok","custom":{"printerlist":[{"guid":"g1"}]}})",
         [] { return promise::getUsablePrinterList(); }, R"([{"guid":"g1"}])"},
        {"usable list, code 0 without custom", "GetUseablePrinterList", R"({"code":0,"msg":"ok"})",
         [] { return promise::getUsablePrinterList(); }, std::nullopt},
        {"usable list, code 0 without printerlist", "GetUseablePrinterList", R"({"code":0,"custom":{}})",
         [] { return promise::getUsablePrinterList(); }, std::nullopt},
        {"usable list, code 5 with list", "GetUseablePrinterList",
         R"({"code":5,"custom":{"printerlist":[{"guid":"g1"}]}})", [] { return promise::getUsablePrinterList(); },
         std::nullopt},
        {"progress, code 0", "GetProcess", R"({"code":0,"custom":{"code":702,"value":"50"}})",
         [] { return promise::getProcess("p-1"); }, R"({"code":0,"custom":{"code":702,"value":"50"}})"},
        {"progress, code 716", "GetProcess", R"({"code":716,"msg":"ERROR_NOFOUND"})",
         [] { return promise::getProcess("p-1"); }, std::nullopt},
        {"data read, non-zero code passed on", "ReadDataExist", R"({"code":-332,"msg":"no data"})",
         [] { return promise::getReadData("p-1"); }, R"({"code":-332,"msg":"no data"})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases script the same function, and a rule left from an earlier case could
        // answer in place of the new one.
        sim.clearRules();
        zuno_sim::ScriptRule rule;
        rule.funcname = c.funcname;
        rule.rawBody = c.rawBody;
        sim.addRule(rule);
        const Reply reply = testsupport::await(c.call());
        // Both must be present or both absent. This has to hold before the reply is dereferenced
        // below.
        ASSERT_EQ(reply.has_value(), c.expected.has_value());
        if (c.expected) {
            // Compared as text, so the order of the keys in the service's reply must be kept.
            EXPECT_EQ(reply->dump(), *c.expected);
        }
    }
}

// A service that is gone must reach the caller as an empty reply and not as an exception.
// printerClose is not listed, since its retries have a test of their own above.
TEST_F(OperationsTest, EveryWrapperGivesNoReplyWhenTheServiceIsGone)
{
    sim.stop();
    // As functions, the calls run one at a time inside the loop, each under its own trace name.
    const std::pair<const char *, Call> calls[] = {
        {"open", [] { return promise::printerOpen(Json::parse(R"({"interface":0,"sn":"X"})")); }},
        {"delay", [] { return promise::setDelayTime("p"); }},
        {"list", [] { return promise::getPrinterList("usb"); }},
        {"usable", [] { return promise::getUsablePrinterList(); }},
        {"value key", [] { return promise::getResponseData("p", "00", 0, 1); }},
        {"exist", [] { return promise::getResponseDataOld("p", "00"); }},
        {"eof", [] { return promise::getResponseDataEOF("p"); }},
        {"read", [] { return promise::getReadData("p"); }},
        {"write", [] { return promise::getWriteData("p", "00"); }},
        {"process", [] { return promise::getProcess("p"); }},
        {"download", [] { return promise::downLoadFile("p", "firmware", "bin", "/x", 1, 0, 0, 1, "", ""); }},
        {"load", [] { return promise::loadMachineLoadingProgress("p", 8, ""); }},
        {"image", [] { return promise::downLoadPosImageFile("p", "/x"); }},
        {"broadcast send", [] { return promise::broadcastSend("00", 100); }},
        {"broadcast receive", [] { return promise::broadcastRec(0, 100); }},
    };
    for (const auto &[name, call] : calls) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(testsupport::await(call()).has_value());
    }
    // Read once after all the calls. The loop below only asks whether each line occurs somewhere,
    // so neither order nor number is checked.
    const QString log = logText();
    for (const char *line : {"SetDelayTime ---> null", "GetPrinterList ---> null", "GetUseablePrinterList ---> null",
                             "*** getResponseData ***   WriteAndReadData_Value_Key response data is null",
                             "WriteAndReadDataEOF ---> null", "getReadData ---> null", "*** WriteData ***  ---> null",
                             "GetProcess ---> null", "FileDownLoad ---> null", "downLoadPosImageFile ---> null",
                             "response.data == null"})
        EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line;
}

TEST_F(OperationsTest, SecretDataReachesTheServiceButNotTheLog)
{
    // "secret-pw" as hexadecimal text
    const QString secretHex = promise::strToHexStr("secret-pw", "utf8");
    // The secrecy is a parameter, so each wrapper can be called with its mark from one place. The
    // lambdas refer to secretHex, which lives until the end of the test.
    const std::pair<const char *, std::function<QCoro::Task<Reply>(Secrecy)>> calls[] = {
        {"value key", [&](Secrecy s) { return promise::getResponseData("p-1", secretHex, 1, 1, s); }},
        {"exist", [&](Secrecy s) { return promise::getResponseDataOld("p-1", secretHex, 3, s); }},
        {"write", [&](Secrecy s) { return promise::getWriteData("p-1", secretHex, s); }},
        {"broadcast send", [&](Secrecy s) { return promise::broadcastSend(secretHex, 100, s); }},
    };
    // The device echoes the data in its reply, the worst case for the reply's log line.
    zuno_sim::ScriptRule echo;
    // No funcname is set, so the one rule answers all four wrappers.
    echo.rawBody = R"({"code":0,"msg":"ok","data":")" + secretHex.toStdString() + R"("})";
    sim.addRule(echo);

    for (const auto &[name, call] : calls) {
        SCOPED_TRACE(name);
        sim.clearRecords();
        // Remembers where the log ends now, so that only text added by this call is searched.
        const qint64 logBefore = logText().size();
        const Reply reply = testsupport::await(call(Secrecy::secret));
        ASSERT_TRUE(reply.has_value());
        // Hiding applies to the log alone. A caller that got the hidden text in place of the data
        // could not use the reply.
        EXPECT_EQ(reply->value("data", ""), secretHex.toStdString()) << "the caller still gets the reply's data";
        // Exactly one request, so front() below is the one that carries the data.
        ASSERT_EQ(sim.requestCount(), 1u);
        // The service must receive the real data and not the replacement text.
        EXPECT_NE(sim.requests().front().body.find(secretHex.toStdString()), std::string::npos);
        const QString logged = logText().mid(logBefore);
        EXPECT_FALSE(logged.contains(secretHex));
        // The replacement text has to be there as well. Without this check, a call that logged
        // nothing at all would pass.
        EXPECT_TRUE(logged.contains(QString::fromLatin1(request_log::hiddenText)));
    }

    // The same request unmarked is logged in clear (so the check above can fail).
    const qint64 logBefore = logText().size();
    // The same data as before, with the secrecy argument left out, so the default is to log in
    // clear.
    testsupport::await(promise::getResponseData("p-1", secretHex, 1, 1));
    EXPECT_TRUE(logText().mid(logBefore).contains(secretHex));
}

TEST_F(OperationsTest, DataReadLogsItsRequestAndEnd)
{
    testsupport::await(promise::getResponseData("p-7", "1b 40", 0, 1));
    const QString head = QStringLiteral("*** getResponseData ***   WriteAndReadData_Value_Key");
    const QStringList messages = logMessages();
    const qsizetype begin = messages.indexOf(head + QStringLiteral(" begin"));
    // indexOf gives -1 when the line is missing, and the check below reads the line before it, so
    // the position must be at least 1.
    ASSERT_GE(begin, 1);
    // The line just before the start states the number of tries, the same three seen when the
    // service is stopped.
    EXPECT_EQ(messages[begin - 1], QStringLiteral("requestTime is 3"));
    // The logged parameters are the exact request body, so a log can be compared with what the
    // service received. The argument 0 shows up as type "key" and the 1 as clearbuffer.
    EXPECT_EQ(messages[begin + 1],
              head + QStringLiteral(" printerId p-7 params")
                  + QString::fromUtf8(R"({"taskid":"123","printerid":"p-7","funcname":"WriteAndReadData_Value_Key","params":{"data":"1b 40","clearbuffer":1,"type":"key"},"custom":{}})"));
    // Searched for anywhere in the log, because the lines of the request itself come between the
    // parameters and the end.
    EXPECT_TRUE(messages.contains(head + QStringLiteral(" printerId p-7 end")));
}
