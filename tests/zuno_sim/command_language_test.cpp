// The device side of the parameter command language, through the data-carrying operations.
#include "sim_client.h"

namespace zuno_sim_test {
namespace {

namespace code = zuno_sim::code;

// Fills text with NUL bytes up to length: "QL-203" at 32 becomes 6 characters and 26 NULs. Longer
// text would be cut off at length.
std::string padded(const std::string& text, std::size_t length) {
  std::string bytes = text;
  bytes.resize(length, '\0');
  return bytes;
}

// One read and its expected answer. The device is a name in the test's map of opened printers, not
// a printer id, and data is the command as hex digits in text form.
struct ReadCase {
  const char* name;
  const char* device;
  std::string data;
  std::string answer;   // the expected answer bytes
};

TEST_F(SimTest, AnswersTheIdentityAndStatusReads) {
  const std::map<std::string, std::string> ids = {{"usb1", open(openUsbParams("SN-USB-1"))},
                                                  {"net1", open(openNetParams("192.168.1.80", "9100"))},
                                                  {"com1", open(openSerialParams("COM3", 9600, "n", "1"))}};
  // Kept as a string and joined on, because a NUL written inside a literal would end it when it is
  // turned into a std::string.
  const std::string nul = byte(0);
  // Named text values are answered with a leading "_" and a closing NUL, while keys and status
  // answers are bare bytes. The resolution shows both: key 253 gives cb 00, which is 203 with the
  // low byte first, and the value "dpi" gives the text "_203" and a NUL. The status length depends
  // on the device: 5, 10 or 20 bytes.
  const std::vector<ReadCase> cases = {
      {"model key", "usb1", getKey(4, 0x20), padded("QL-203", 32)},
      {"model value", "usb1", command("getval \"model\""), "_QL-203" + nul},
      {"model value in upper-case digits", "usb1", "1B 1C 26 20 56 31 20 67 65 74 76 61 6C 20 22 6D 6F 64 65 6C 22 0D 0A",
       "_QL-203" + nul},
      {"machine code", "usb1", command("getval \"get_mach\""), "_MC-1" + nul},
      {"version", "usb1", command("getval \"version\""), "_1.0.5" + nul},
      {"serial number", "usb1", command("getval \"sn\""), "_SN-USB-1" + nul},
      {"resolution key", "usb1", getKey(253, 2), byte(0xcb) + nul},
      {"resolution value", "usb1", command("getval \"dpi\""), "_203" + nul},
      {"5-byte status", "usb1", command("getval \"printer_status\""), std::string(5, '\xff')},
      {"10-byte status", "com1", command("getval \"printer_status\""), std::string(10, '\xff')},
      {"20-byte status", "net1", command("getval \"printer_status\""), std::string(20, '\0')},
      {"escpos name", "net1", "1d 49 43", "_QR-80" + nul},
      {"network address key", "net1", getKey(101, 4), byte(192) + byte(168) + byte(1) + byte(80)},
      {"two commands in one", "usb1", command("getval \"sn\"") + command("getval \"get_mach\""),
       "_SN-USB-1" + nul + "_MC-1" + nul},
  };
  for (const ReadCase& c : cases) {
    const Reply r = readKey(ids.at(c.device), c.data, "value");
    EXPECT_EQ(r.code(), 0) << c.name << ": " << r.body;
    // The reply carries its bytes as hex text, so the expected bytes are put into the same form
    // before comparing.
    EXPECT_EQ(r.data(), answerText(c.answer)) << c.name;
  }
  // A status set on the simulator replaces the default at once, also for a connection that is
  // already open.
  sim.setStatus("usb1", {0xf5, 0x7f, 0xff, 0xff, 0xff});
  EXPECT_EQ(readKey(ids.at("usb1"), command("getval \"printer_status\"")).data(), "f5 7f ff ff ff");
}

TEST_F(SimTest, SetValueThenGetValueGivesTheBytes) {
  const std::string id = open(openUsbParams("SN-USB-1"));
  // Creates the entry with a value other than the one written below, so the later checks cannot
  // pass on the old content.
  sim.setValue("usb1", "print_speed", bytesOf("4"));
  const std::string set = command("setval \"print_speed\" \"6 ips\"");
  ASSERT_EQ(write(id, set, numOf(set)).code(), 0);
  EXPECT_EQ(sim.value("usb1", "print_speed"), bytesOf("6 ips"));
  const Reply r = readKey(id, command("getval \"print_speed\""), "value");
  EXPECT_EQ(r.code(), 0);
  // These are the five characters of "6 ips" with no "_" or NUL around them: a value is returned
  // as it is stored, and the frame seen on the model belongs to that stored value.
  EXPECT_EQ(r.data(), "36 20 69 70 73");
}

TEST_F(SimTest, SetKeyThenGetKeyGivesTheBytes) {
  const std::string id = open(openUsbParams("SN-USB-1"));
  // The bytes stored here also fix the key's length at 2, which the later reads and writes have to
  // name. The number 300 does not fit in one byte, so this covers larger key numbers too.
  sim.setKey("usb1", 300, {0x00, 0x00});
  const Reply set = readKey(id, setKey(300, 2, byte(0xfe) + byte(0xff)));
  EXPECT_EQ(set.code(), 0) << set.body;
  EXPECT_EQ(sim.key("usb1", 300), (zuno_sim::Bytes{0xfe, 0xff}));
  EXPECT_EQ(readKey(id, getKey(300, 2)).data(), "fe ff");
  // A text key written in full at its declared length.
  sim.setKey("usb1", 4, zuno_sim::Bytes(32, 0));
  // The text has 7 characters and the key is 32 long, so it is padded: a value shorter than the
  // stated length would be refused.
  EXPECT_EQ(readKey(id, setKey(4, 32, padded("QL-203B", 32))).code(), 0);
  EXPECT_EQ(readKey(id, getKey(4, 32)).data(), answerText(padded("QL-203B", 32)));
}

// A command and the error code it has to give.
struct RefusalCase {
  const char* name;
  std::string data;
  int code;
};

TEST_F(SimTest, RefusesWhatTheDeviceCannotTake) {
  const std::string id = open(openUsbParams("SN-USB-1"));
  // The key is 8 bytes long and all zero, so a write at another length can be refused and any
  // stray byte would show afterwards.
  sim.setKey("usb1", 20, zuno_sim::Bytes(8, 0));
  // The length rows break two separate rules: the value must have as many bytes as the command
  // states (10 and 3 against 8), and the stated length must be the key's own (4 against 8). The
  // other rows cover unknown names, a read-only value, broken command syntax and bad hex tokens.
  // The last row is accepted as print data, but leaves nothing to read.
  const std::vector<RefusalCase> cases = {
      {"value longer than its length byte", setKey(20, 8, "ABCDEFGHIJ"), code::lengthError},
      {"value shorter than its length byte", setKey(20, 8, "ABC"), code::lengthError},
      {"length other than the key's", setKey(20, 4, "ABCD"), code::lengthError},
      {"read at another length", getKey(20, 4), code::lengthError},
      {"unknown key", setKey(21, 1, byte(1)), code::notFound},
      {"read unknown key", getKey(21, 1), code::notFound},
      {"unknown value", command("getval \"no_such\""), code::notFound},
      {"read-only value", command("setval \"model\" \"X\""), code::writeRefused},
      {"unknown action", command("do \"self_destruct\""), code::notFound},
      {"unknown verb", command("frob \"x\""), code::unknownVerb},
      {"no line end", hexText("\x1b\x1c& V1 getval \"model\""), code::commandMalformed},
      {"unquoted name", command("getval model"), code::commandMalformed},
      {"key fields missing", hexText(commandBytes("getkey") + byte(0) + byte(4)), code::commandMalformed},
      {"token of four digits", "1b 1c 26 20 56 31 20 73 65 74 76 61 6c 20 22 61 22 20 22 4e2d 22 0d 0a ", code::invalidHexData},
      {"token not hexadecimal", "1b zz 0a", code::invalidHexData},
      {"print data only", "1b 40 0a ", code::noDataRead},
  };
  for (const RefusalCase& c : cases) EXPECT_EQ(readKey(id, c.data).code(), c.code) << c.name;
  // A refused write changes nothing at all: the first 8 bytes of the value that was too long were
  // not stored either.
  EXPECT_EQ(sim.key("usb1", 20), zuno_sim::Bytes(8, 0));
  // Refusing to write an unknown key must not create it.
  EXPECT_FALSE(sim.key("usb1", 21));
  // The NUL is added to a std::string because a plain literal would stop before it.
  EXPECT_EQ(sim.value("usb1", "model"), bytesOf(std::string("_QL-203") + '\0'));
}

TEST_F(SimTest, WriteDataChecksTheByteCountAndTheTokens) {
  const std::string id = open(openUsbParams("SN-USB-1"));
  sim.setValue("usb1", "label_gap", bytesOf("2"));
  const std::string set = command("setval \"label_gap\" \"3\"");
  // The count must match the number of hex tokens exactly, so one too many and one too few are
  // both refused, and the value keeps its old content.
  EXPECT_EQ(write(id, set, numOf(set) + 1).code(), code::lengthError);
  EXPECT_EQ(write(id, set, numOf(set) - 1).code(), code::lengthError);
  EXPECT_EQ(sim.value("usb1", "label_gap"), bytesOf("2"));

  // Spells the same setval command, but the value is one token of four digits. The count is right,
  // so the refusal comes from the token alone.
  const std::string wide = "1b 1c 26 20 56 31 20 73 65 74 76 61 6c 20 22 6c 61 62 65 6c 5f 67 61 70 22 20 22 4e2d 22 0d 0a ";
  EXPECT_EQ(write(id, wide, numOf(wide)).code(), code::invalidHexData);
  EXPECT_EQ(sim.value("usb1", "label_gap"), bytesOf("2"));

  // Sent with and without a trailing space: both are three tokens, so the space does not count as
  // another one.
  EXPECT_EQ(write(id, "1b 40 0a", 3).code(), 0);
  EXPECT_EQ(write(id, "1b 40 0a ", 3).code(), 0);
  // Holds just the two accepted print jobs, in the order they came. None of the refused commands
  // before them ended up as print data.
  EXPECT_EQ(sim.printed("usb1"), bytesOf("\x1b\x40\x0a\x1b\x40\x0a"));
  EXPECT_EQ(write(id, set, numOf(set)).code(), 0);
  EXPECT_EQ(sim.value("usb1", "label_gap"), bytesOf("3"));
}

TEST_F(SimTest, AnswersToWritesWaitUntilRead) {
  const std::string id = open(openUsbParams("SN-USB-1"));
  const std::string get = command("getval \"get_mach\"");
  // The write succeeds without returning the answer, which stays with the device until something
  // reads it.
  ASSERT_EQ(write(id, get, numOf(get)).code(), 0);
  const Reply first = call("ReadDataExist", id, {{"trytime", 1}});
  EXPECT_EQ(first.code(), 0);
  EXPECT_EQ(first.data(), answerText("_MC-1" + byte(0)));
  // The first read took the answer away, so a second one succeeds with nothing.
  EXPECT_EQ(call("ReadDataExist", id, {{"trytime", 1}}).data(), "");

  // Clear-buffer 0 hands the pending answer over first; 1 discards it.
  ASSERT_EQ(write(id, get, numOf(get)).code(), 0);
  // Both answers come in one reply, oldest first, each with its own "_" and NUL.
  EXPECT_EQ(readKey(id, command("getval \"sn\""), "value", 0).data(),
            answerText("_MC-1" + byte(0) + "_SN-USB-1" + byte(0)));
  ASSERT_EQ(write(id, get, numOf(get)).code(), 0);
  EXPECT_EQ(readKey(id, command("getval \"sn\""), "value", 1).data(), answerText("_SN-USB-1" + byte(0)));
}

TEST_F(SimTest, UnlockGuardsKeyWritesOfADeviceThatAsksForIt) {
  // The device has to be added before it can be opened by its serial number.
  zuno_sim::DeviceSpec guarded = usbLabel("usb2", "SN-USB-2");
  guarded.requireUnlock = true;
  // One byte long, so the writes below have the right length and a refusal can only come from the
  // lock.
  guarded.keys[30] = {0};
  sim.addDevice(guarded);
  const std::string id = open(openUsbParams("SN-USB-2"));
  EXPECT_EQ(readKey(id, setKey(30, 1, byte(5))).code(), code::writeRefused);
  const std::string unlock = command("do \"unlock_para\"");
  ASSERT_EQ(write(id, unlock, numOf(unlock)).code(), 0);
  EXPECT_TRUE(sim.unlocked("usb2"));
  EXPECT_EQ(readKey(id, setKey(30, 1, byte(5))).code(), 0);
  EXPECT_EQ(sim.key("usb2", 30), zuno_sim::Bytes{5});
  // Reopening locks the area again.
  ASSERT_EQ(call("PrinterClose", id, {{"trytime", 2}}).code(), 0);
  // The lock belongs to the connection: the device is the same, but the unlock given before the
  // close no longer counts.
  const std::string reopened = open(openUsbParams("SN-USB-2"));
  EXPECT_EQ(readKey(reopened, setKey(30, 1, byte(6))).code(), code::writeRefused);
}

TEST_F(SimTest, OpenStoreTakesUnknownEntries) {
  // The underscore keeps the name from hiding the open() helper that is called further down.
  zuno_sim::DeviceSpec open_ = usbLabel("usb2", "SN-USB-2");
  open_.openStore = true;
  sim.addDevice(open_);
  const std::string id = open(openUsbParams("SN-USB-2"));
  // An unknown key reads as zeros at whatever length is asked for. This read does not fix the
  // length, since the 2-byte write that follows is accepted.
  EXPECT_EQ(readKey(id, getKey(500, 4)).data(), "00 00 00 00");
  EXPECT_EQ(readKey(id, setKey(500, 2, byte(1) + byte(2))).code(), 0);
  EXPECT_EQ(readKey(id, getKey(500, 2)).data(), "01 02");
  // Once written, the key has a length of 2 and follows the usual rule, so the 4-byte read that
  // worked before is refused.
  EXPECT_EQ(readKey(id, getKey(500, 4)).code(), code::lengthError);
}

TEST_F(SimTest, CertificateActionsTakeTheNextBytesAsAPemBlock) {
  const std::string id = open(openUsbParams("SN-USB-1"));
  const std::string pem = "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n";
  const std::string start = command("do \"wifi_client_cert\"");
  // Sends the block as its own request, after the action has announced it. Clear-buffer 1 drops
  // older answers, so the reply belongs to this block.
  auto send = [&](const std::string& bytes) {
    return call("WriteAndReadDataExist", id,
                {{"data", hexText(bytes)}, {"trytime", 3}, {"clearbuffer", 1}, {"waitbeforereading", 100}, {"customwaittime", 100}});
  };
  ASSERT_EQ(write(id, start, numOf(start)).code(), 0);
  EXPECT_EQ(send(pem).code(), 0);
  EXPECT_EQ(sim.value("usb1", "wifi_client_cert"), bytesOf(pem));

  // The action is sent again because each announcement was used up by the block that followed it.
  ASSERT_EQ(write(id, start, numOf(start)).code(), 0);
  EXPECT_EQ(send("not a certificate").code(), code::fileDataError);
  // The refused block did not replace the certificate stored before.
  EXPECT_EQ(sim.value("usb1", "wifi_client_cert"), bytesOf(pem));
  // Neither block was printed, not even the refused one.
  EXPECT_TRUE(sim.printed("usb1").empty());
}

TEST_F(SimTest, AnEscPosDeviceListsItsNvGraphicsAndOthersPrintTheRequest) {
  zuno_sim::DeviceSpec net = sim.device("net1");
  net.nvGraphics = {"01", "A2"};
  // The copy has the same id, so the old device goes before the changed one is added. The printer
  // is opened after that, as an earlier id would belong to the removed device.
  sim.removeDevice("net1");
  sim.addDevice(net);
  const std::string list = "1d 28 4c 04 00 30 40 4b 43";
  const Reply r = readKey(open(openNetParams("192.168.1.80", "9100")), list, "value");
  EXPECT_EQ(r.code(), 0) << r.body;
  // After the three leading bytes come the key codes as text, 30 31 for "01" and 41 32 for "A2",
  // and then a closing NUL.
  EXPECT_EQ(r.data(), "37 72 40 30 31 41 32 00");

  // usb1 speaks no ESC/POS: the request is print data and nothing is answered.
  const std::string usb = open(openUsbParams("SN-USB-1"));
  EXPECT_EQ(write(usb, list, numOf(list)).code(), 0);
  // All 9 bytes are kept as they came, so a command the device does not know is not shortened.
  EXPECT_EQ(sim.printed("usb1"), (zuno_sim::Bytes{0x1d, 0x28, 0x4c, 0x04, 0x00, 0x30, 0x40, 0x4b, 0x43}));
}

TEST_F(SimTest, TheSelfTestReportIsAnsweredOnlyByADeviceThatHasOne) {
  zuno_sim::DeviceSpec usb = sim.device("usb1");
  usb.configurationReport = "Model: QL-203\r\n";
  sim.removeDevice("usb1");
  sim.addDevice(usb);
  const std::string report = command("do \"disp_configuration\"");
  const Reply r = readKey(open(openUsbParams("SN-USB-1")), report, "value");
  EXPECT_EQ(r.code(), 0) << r.body;
  // The report comes back as plain text, without the "_" and NUL of named values.
  EXPECT_EQ(r.data(), answerText("Model: QL-203\r\n"));
  // A device without a report gives the same code as for an unknown action.
  EXPECT_EQ(readKey(open(openNetParams("192.168.1.80", "9100")), report, "value").code(), code::notFound);
}


TEST_F(SimTest, ALabelPrinterListsAndDeletesItsImagesInItsOwnLanguage) {
  // The commands of one language, written as plain text and turned into hex when sent.
  struct Case {
    const char* language;
    std::string list;          // the directory query
    std::string listed;        // what the device answers with LOGO and B stored
    std::string deleteOne;     // deletes LOGO
  };
  // The same two files are stored in each case, but the commands name them differently: EPL
  // deletes "LOGO" without the extension, while the other languages give LOGO.GRF in full. The
  // listings differ too, with a size of 1024 after each name in ZPL and CPCL and just the names in
  // TSPL and EPL.
  const Case cases[] = {
      {"ZPL", "^XA\r\n^HWE:*.*\r\n^XZ\r\n", "- DIR E:*.*\r\n*E:LOGO.GRF 1024\r\n*E:B.GRF 1024\r\n",
       "^XA\r\n^IDE:LOGO.GRF\r\n^XZ\r\n"},
      {"TSPL", "~!F", "LOGO.GRF\rB.GRF\r\r\x1a", "KILL E\"LOGO.GRF\"\r\n"},
      {"EPL", "UG\r\n", "LOGO.GRF\r\nB.GRF\r\n", "GK\"LOGO\"\r\n"},
      {"CPCL", "! U1 DIR\r\n", "LOGO.GRF 1024\r\nB.GRF 1024\r\n", "! U1 DEL LOGO.GRF \r\n"},
  };
  for (const Case& c : cases) {
    zuno_sim::DeviceSpec usb = sim.device("usb1");
    // A new id and serial number for each language, so the devices of earlier passes can stay and
    // opening by serial number finds the right one.
    usb.id = std::string("label-") + c.language;
    usb.sn = std::string("SN-") + c.language;
    usb.labelLanguage = c.language;
    usb.storedImages = {"LOGO.GRF", "B.GRF"};
    sim.addDevice(usb);
    const std::string id = open(openUsbParams(usb.sn));
    const Reply listed = readKey(id, hexText(c.list), "value");
    ASSERT_EQ(listed.code(), 0) << c.language << listed.body;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix:
    // the device may send more after the expected listing.
    EXPECT_TRUE(listed.data().rfind(answerText(c.listed), 0) == 0)
        << c.language << ": " << listed.data();
    ASSERT_EQ(write(id, hexText(c.deleteOne), numOf(hexText(c.deleteOne))).code(), 0);
    // B.GRF has to remain, which shows that the command removed the named file and did not empty
    // the storage.
    EXPECT_EQ(sim.device(usb.id).storedImages, std::vector<std::string>{"B.GRF"}) << c.language;
    EXPECT_TRUE(sim.printed(usb.id).empty()) << c.language << ": storage commands are not print data";
    // A print job in the language is print data.
    const std::string job = hexText("PRINT 1\r\n");
    ASSERT_EQ(write(id, job, numOf(job)).code(), 0);
    // Checks the other side: a device with a label language still prints what is not a storage
    // command.
    EXPECT_FALSE(sim.printed(usb.id).empty()) << c.language;
  }
}

}  // namespace
}  // namespace zuno_sim_test
