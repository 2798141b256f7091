// Opening, closing and the lists of devices; restarts and unplugging.
#include "sim_client.h"

namespace zuno_sim_test {
namespace {

namespace code = zuno_sim::code;

// Takes devices through opening, use, closing, unplugging and restarting, and compares the replies
// with the counters the simulator keeps. An open returns the printer id that reads, writes and
// closes need; the id ends with a close or a lost connection, and the next open gives a different
// one. The tests alter devices directly through sim while they talk to them over HTTP. This first
// test follows one id: a second open returns the same id with an error code, and after the close
// the id is refused.
TEST_F(SimTest, OpenOfAnOpenDeviceAnswers715WithTheSameId) {
  const std::string first = open(openUsbParams("SN-USB-1"));
  EXPECT_FALSE(first.empty());
  const Reply again = call("PrinterOpen", "", openUsbParams("SN-USB-1"));
  EXPECT_EQ(again.code(), code::alreadyOpen);
  EXPECT_EQ(again.json["msg"], "ERROR_ALREADY_EXIST");
  EXPECT_EQ(again.printerId(), first);

  // The first close ends the id, so both the second close and the read are refused as an invalid
  // handle.
  EXPECT_EQ(call("PrinterClose", first, {{"trytime", 2}}).code(), 0);
  EXPECT_EQ(call("PrinterClose", first, {{"trytime", 2}}).code(), code::invalidHandle);
  EXPECT_EQ(readKey(first, command("getval \"model\"")).code(), code::invalidHandle);

  const std::string second = open(openUsbParams("SN-USB-1"));
  EXPECT_NE(second, first);
  // Three opens were sent, but the one answered as already open does not count; likewise only the
  // close that succeeded is counted.
  EXPECT_EQ(sim.counters("usb1").opens, 2);
  EXPECT_EQ(sim.counters("usb1").closes, 1);
}

struct OpenCase {
  const char* name;
  Json params;
  int code;
};

TEST_F(SimTest, OpenRefusals) {
  Json otherModel = openUsbParams("SN-USB-1");
  otherModel["model"] = "QL-999";
  Json ownModel = openUsbParams("SN-USB-1");
  ownModel["model"] = "QL-203";
  Json badControl = openSerialParams("COM3", 9600, "n", "1");
  badControl["control"] = "z";
  Json textBaud = openSerialParams("COM3", 9600, "n", "1");
  textBaud["baunrate"] = "";
  // The accepted rows stand at the end and leave their devices open, which is why each uses a
  // different one: a second open of the same device would be answered as already open. A further
  // accepted row needs a device of its own.
  const std::vector<OpenCase> cases = {
      {"usb without sn", openUsbParams(""), code::invalidUsbPath},
      {"usb sn not plugged", openUsbParams("SN-NOPE"), code::usbNotFound},
      {"usb sn case", openUsbParams("sn-usb-1"), code::usbNotFound},
      {"other model", otherModel, code::invalidModelType},
      {"net unknown address", openNetParams("192.168.1.81", "9100"), code::openFail},
      {"net other port", openNetParams("192.168.1.80", "9101"), code::openFail},
      {"net port not a number", openNetParams("192.168.1.80", "91a0"), code::invalidParams},
      {"net address not dotted", openNetParams("192.168.1", "9100"), code::invalidParams},
      {"serial unknown port", openSerialParams("COM9", 9600, "n", "1"), code::openFail},
      {"serial odd baud", openSerialParams("COM3", 12345, "n", "1"), code::invalidBaud},
      {"serial baud as empty text", textBaud, code::invalidBaud},
      {"serial parity", openSerialParams("COM3", 9600, "q", "1"), code::invalidParity},
      {"serial stop bits", openSerialParams("COM3", 9600, "n", "3"), code::invalidStopBit},
      {"serial flow control", badControl, code::invalidFlowCtrl},
      {"own model", ownModel, code::ok},
      {"net", openNetParams("192.168.1.80", "9100"), code::ok},
      {"serial with None parity", openSerialParams("COM3", 9600, "None", "1"), code::ok},
  };
  for (const OpenCase& c : cases) EXPECT_EQ(call("PrinterOpen", "", c.params).code(), c.code) << c.name;
  // One accepted row per device gives a count of 1, which shows that the refused rows did not open
  // anything.
  EXPECT_EQ(sim.counters("usb1").opens, 1);
  EXPECT_EQ(sim.counters("net1").opens, 1);
  EXPECT_EQ(sim.counters("com1").opens, 1);
}

TEST_F(SimTest, SerialDeviceOnOtherLineSettingsOpensButDoesNotAnswer) {
  // 115200 is a valid speed, so the open succeeds; the mismatch with the 9600 the device uses
  // shows only when a read brings no data.
  const std::string wrong = open(openSerialParams("COM3", 115200, "n", "1"));
  EXPECT_EQ(readKey(wrong, command("getval \"model\"")).code(), code::noDataRead);
  // The port has to be given up before it can be opened afresh with the matching settings.
  EXPECT_EQ(call("PrinterClose", wrong, {{"trytime", 2}}).code(), 0);

  const std::string right = open(openSerialParams("COM3", 9600, "N", "1"));
  const Reply r = readKey(right, command("getval \"model\""));
  EXPECT_EQ(r.code(), 0);
  // The answer holds the model name between a leading underscore and a closing zero byte.
  EXPECT_EQ(r.data(), answerText("_QR-80" + byte(0)));
}

TEST_F(SimTest, ListsPluggedUsbDevicesAndNetworkDevicesByKind) {
  // The second device is added and then unplugged, so a list that ignored presence would have two
  // entries instead of one.
  sim.addDevice(usbLabel("usb2", "SN-USB-2"));
  sim.setPresent("usb2", false);
  const Reply usb = call("GetPrinterList", "", {{"type", "usb"}, {"timeout", 5000}});
  ASSERT_EQ(usb.code(), 0);
  const Json& list = usb.json["custom"]["printerlist"];
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["sn"], "SN-USB-1");
  EXPECT_EQ(list[0]["name"], "QL-203");
  EXPECT_EQ(list[0]["vidpid"], "vid=0x1111,pid=0x2222");

  // Several kinds can be asked for at once, separated by semicolons. The network device turns up
  // here but not in the list of labels alone, so it is the "net(pos)" part that finds it.
  const Reply net = call("GetPrinterList", "", {{"type", "net(label);net(pos)"}, {"timeout", 5000}});
  ASSERT_EQ(net.json["custom"]["printerlist"].size(), 1u);
  EXPECT_EQ(net.json["custom"]["printerlist"][0]["ip"], "192.168.1.80");
  // The list gives the port as a number, although an open request takes it as text.
  EXPECT_EQ(net.json["custom"]["printerlist"][0]["port"], 9100);
  const Reply labelsOnly = call("GetPrinterList", "", {{"type", "net(label)"}, {"timeout", 5000}});
  EXPECT_TRUE(labelsOnly.json["custom"]["printerlist"].empty());
}

TEST_F(SimTest, UsableListHoldsTheOpenPrinterIds) {
  const std::string usb = open(openUsbParams("SN-USB-1"));
  const std::string net = open(openNetParams("192.168.1.80", "9100"));
  const Reply r = call("GetUseablePrinterList", "", Json::object());
  ASSERT_EQ(r.code(), 0);
  std::vector<std::string> guids;
  for (const Json& entry : r.json["custom"]["printerlist"]) guids.push_back(entry["guid"]);
  // Both sides are sorted because the order of the list is not part of what is tested.
  std::sort(guids.begin(), guids.end());
  std::vector<std::string> expected = {usb, net};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(guids, expected);
}

TEST_F(SimTest, UnpluggedDeviceBreaksItsPrinterId) {
  const std::string id = open(openUsbParams("SN-USB-1"));
  sim.setPresent("usb1", false);
  EXPECT_EQ(readKey(id, command("getval \"model\"")).code(), code::connectAbort);
  // While the device is unplugged, the open reports it as not found, not as already open, even
  // though its old id was never closed.
  EXPECT_EQ(call("PrinterOpen", "", openUsbParams("SN-USB-1")).code(), code::usbNotFound);
  sim.setPresent("usb1", true);
  // Plugging the device in again does not revive the old id; the caller has to open it again, and
  // need not close the old id first.
  EXPECT_EQ(readKey(id, command("getval \"model\"")).code(), code::connectAbort);
  const std::string fresh = open(openUsbParams("SN-USB-1"));
  EXPECT_NE(fresh, id);
  EXPECT_EQ(readKey(fresh, command("getval \"model\"")).code(), 0);
}

TEST_F(SimTest, ResetMakesTheDeviceUnreachableUntilItComesBack) {
  zuno_sim::DeviceSpec slow = usbLabel("usb2", "SN-USB-2");
  // An hour is far longer than the test runs, so the restart cannot end by the clock. It has to
  // end through the two refused opens set in the next line.
  slow.restartTime = std::chrono::hours(1);
  slow.restartOpenAttempts = 2;
  sim.addDevice(slow);
  const std::string id = open(openUsbParams("SN-USB-2"));
  const std::string reset = command("do \"reset_printer\"");
  ASSERT_EQ(write(id, reset, numOf(reset)).code(), 0);
  EXPECT_TRUE(sim.restarting("usb2"));
  EXPECT_EQ(sim.counters("usb2").restarts, 1);
  EXPECT_EQ(sim.actions("usb2"), std::vector<std::string>{"reset_printer"});

  // The reset cuts the connection, so the id is broken, but closing it further down still
  // succeeds.
  EXPECT_EQ(readKey(id, command("getval \"model\"")).code(), code::connectAbort);
  const Reply list = call("GetPrinterList", "", {{"type", "usb"}, {"timeout", 5000}});
  for (const Json& entry : list.json["custom"]["printerlist"]) EXPECT_NE(entry["sn"], "SN-USB-2");
  EXPECT_EQ(call("PrinterClose", id, {{"trytime", 2}}).code(), 0);
  // The first of the two refused opens; the second one uses up the attempts and ends the restart,
  // so the third open succeeds.
  EXPECT_EQ(call("PrinterOpen", "", openUsbParams("SN-USB-2")).code(), code::usbNotFound);
  EXPECT_EQ(call("PrinterOpen", "", openUsbParams("SN-USB-2")).code(), code::usbNotFound);
  EXPECT_FALSE(sim.restarting("usb2"));
  const std::string back = open(openUsbParams("SN-USB-2"));
  EXPECT_EQ(readKey(back, command("getval \"model\"")).code(), 0);
}

TEST_F(SimTest, FinishRestartEndsATimedRestart) {
  // A copy of the network device needs its own id and serial number, since addDevice refuses
  // duplicates, and its own address so that opens reach this device.
  zuno_sim::DeviceSpec slow = netReceipt();
  slow.id = "net2";
  slow.sn = "SN-NET-2";
  slow.ip = "192.168.1.82";
  slow.restartTime = std::chrono::hours(1);
  sim.addDevice(slow);
  const std::string id = open(openNetParams("192.168.1.82", "9100"));
  const std::string reset = command("do \"reset_printer\"");
  ASSERT_EQ(write(id, reset, numOf(reset)).code(), 0);
  // Repeated attempts do not end this restart, because only the time was changed here and that is
  // an hour.
  for (int attempt = 0; attempt < 3; ++attempt)
    EXPECT_EQ(call("PrinterOpen", "", openNetParams("192.168.1.82", "9100")).code(), code::openFail);
  // Ends the restart at once, without waiting for the hour to pass.
  sim.finishRestart("net2");
  EXPECT_EQ(call("PrinterOpen", "", openNetParams("192.168.1.82", "9100")).code(), 0);
}

}  // namespace
}  // namespace zuno_sim_test
