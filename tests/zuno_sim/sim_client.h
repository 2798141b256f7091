// Test helpers: a plain HTTP client for the simulator and the command bytes the app sends.
#pragma once

#include "zuno_sim/simulator.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace zuno_sim_test {

using Json = nlohmann::ordered_json;

// Holds what is known after one request. The defaults mark the stages that can fail: without an
// HTTP reply `transport` stays false and `http` 0, and with a body that is not JSON only `json`
// stays null. The accessors then give -99999 or "?", so a test's comparison fails with a visible
// value.
struct Reply {
  bool transport = false;      // an HTTP reply arrived
  int http = 0;
  std::string body;
  Json json;                   // null when the body is not JSON
  // The fallback covers a reply that is no object or lacks the key; a "code" that is present but
  // not a number makes get<int> throw.
  int code() const { return json.is_object() && json.contains("code") ? json["code"].get<int>() : -99999; }
  std::string data() const { return json.is_object() && json.contains("data") ? json["data"].get<std::string>() : "?"; }
  std::string printerId() const { return json.is_object() ? json.value("printerid", std::string("?")) : "?"; }
};

inline Reply post(int port, const std::string& body, const std::string& path = "/") {
  httplib::Client client("127.0.0.1", port);
  Reply reply;
  auto result = client.Post(path.c_str(), body, "application/json");
  // A false result means that no HTTP reply came, for instance on a refused connection. An HTTP
  // error status still counts as a reply and goes on below.
  if (!result) return reply;
  reply.transport = true;
  reply.http = result->status;
  reply.body = result->body;
  // With exceptions switched off, malformed text yields a discarded value instead of a throw; it
  // is not stored, so `json` stays null.
  auto parsed = Json::parse(result->body, nullptr, false);
  if (!parsed.is_discarded()) reply.json = parsed;
  return reply;
}

// The request envelope as the app writes it.
inline std::string envelope(const std::string& funcname, const std::string& printerId, const Json& params,
                            bool withCustom = true, const std::string& taskId = "123") {
  // Json is the ordered variant, so the fields are written out in the order in which they are
  // added here.
  Json e = Json::object();
  e["taskid"] = taskId;
  e["printerid"] = printerId;
  e["funcname"] = funcname;
  e["params"] = params;
  if (withCustom) e["custom"] = Json::object();
  return e.dump();
}

inline Reply call(int port, const std::string& funcname, const std::string& printerId, const Json& params,
                  bool withCustom = true) {
  return post(port, envelope(funcname, printerId, params, withCustom));
}

// Bytes as the app writes them: two lower-case digits, each followed by a blank.
inline std::string hexText(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  // The unsigned type matters: as a signed char, a byte from 0x80 up would give a negative index.
  // 0x1b becomes "1b ".
  for (unsigned char c : bytes) {
    text += digits[c >> 4];
    text += digits[c & 15];
    text += ' ';
  }
  return text;
}

// The same without the trailing blank, as the device's answers come back.
inline std::string answerText(const std::string& bytes) {
  std::string text = hexText(bytes);
  if (!text.empty()) text.pop_back();
  return text;
}

// The explicit length of 1 keeps a zero byte, which a C string would lose. Values above 255 keep
// their low eight bits.
inline std::string byte(int value) { return std::string(1, static_cast<char>(value)); }

inline std::string commandBytes(const std::string& verbAndArgs) { return "\x1b\x1c& V1 " + verbAndArgs + "\r\n"; }
inline std::string command(const std::string& verbAndArgs) { return hexText(commandBytes(verbAndArgs)); }

// Level first, then the key id with its low byte first, then the length in one byte: id 0x0102,
// length 4 and level 0 give 00 02 01 04.
inline std::string keyFields(int keyId, int length, int level) {
  return byte(level) + byte(keyId & 0xff) + byte(keyId >> 8) + byte(length);
}
// The binary fields follow the CR LF that ends the command text; they are not part of that line.
inline std::string getKey(int keyId, int length, int level = 0) {
  return hexText(commandBytes("getkey") + keyFields(keyId, length, level));
}
// `length` is sent as given and not compared with value.size(), so the caller keeps the two in
// step.
inline std::string setKey(int keyId, int length, const std::string& value, int level = 0) {
  return hexText(commandBytes("setkey") + keyFields(keyId, length, level) + value);
}

inline zuno_sim::Bytes bytesOf(const std::string& s) { return zuno_sim::Bytes(s.begin(), s.end()); }

// Every key is present, blank where it does not apply; the network and serial variants start from
// this object and overwrite their own fields. The key spellings are part of the request, so they
// must stay as they are.
inline Json openUsbParams(const std::string& sn) {
  return Json{{"model", "ANY"}, {"desc", ""},    {"type", "USB"}, {"baunrate", ""}, {"party", ""}, {"databit", ""},
              {"stopbit", ""},  {"control", ""}, {"sn", sn},      {"ip", ""},       {"port", ""}};
}

inline Json openNetParams(const std::string& ip, const std::string& port) {
  Json p = openUsbParams("");
  p["type"] = "NET";
  p["ip"] = ip;
  p["port"] = port;
  return p;
}

inline Json openSerialParams(const std::string& portName, int baud, const std::string& parity, const std::string& stop) {
  Json p = openUsbParams("");
  // For a serial device the port name itself, such as "COM3", stands in "type", and the baud rate
  // becomes a JSON number where the base has text.
  p["type"] = portName;
  p["baunrate"] = baud;
  p["party"] = parity;
  p["stopbit"] = stop;
  return p;
}

// Devices of the tests: a USB label printer, a serial receipt printer, a network printer.
inline zuno_sim::DeviceSpec usbLabel(const std::string& id = "usb1", const std::string& sn = "SN-USB-1") {
  zuno_sim::DeviceSpec d;
  d.id = id;
  d.interface = zuno_sim::Interface::Usb;
  d.sn = sn;
  d.vidpid = "vid=0x1111,pid=0x2222";
  d.model = "QL-203";
  d.version = "1.0.5";
  d.serial = sn;
  d.machineCode = "MC-1";
  d.dpi = 203;
  return d;
}

inline zuno_sim::DeviceSpec serialReceipt() {
  zuno_sim::DeviceSpec d;
  d.id = "com1";
  d.interface = zuno_sim::Interface::Serial;
  d.portName = "COM3";
  d.baudRate = 9600;
  d.parity = "n";
  d.stopBits = "1";
  d.model = "QR-80";
  // Ten bytes of 0xff, against twenty zero bytes for the network printer, so the two receipt
  // printers differ in both length and content of their status.
  d.status = zuno_sim::Bytes(10, 0xff);
  return d;
}

inline zuno_sim::DeviceSpec netReceipt() {
  zuno_sim::DeviceSpec d;
  d.id = "net1";
  d.interface = zuno_sim::Interface::Net;
  d.kind = "pos";
  d.sn = "SN-NET-1";
  d.ip = "192.168.1.80";
  d.port = 9100;
  d.gateway = "192.168.1.1";
  d.model = "QR-80";
  d.escposName = "QR-80";
  d.status = zuno_sim::Bytes(20, 0x00);
  return d;
}

// A running simulator with the three devices.
class SimTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so devices and open state do not carry over.
  // The helpers below need the `port` set here.
  void SetUp() override {
    sim.addDevice(usbLabel());
    sim.addDevice(serialReceipt());
    sim.addDevice(netReceipt());
    port = sim.start();
  }

  Reply call(const std::string& funcname, const std::string& printerId, const Json& params) {
    // The qualification is needed: inside the class the member `call` hides the free function of
    // the same name.
    return zuno_sim_test::call(port, funcname, printerId, params);
  }
  // Opens a device and returns its printer id (fails the test when the open fails).
  std::string open(const Json& params) {
    // The printer id is blank because the reply to this request is what supplies it.
    const Reply r = call("PrinterOpen", "", params);
    // An ASSERT macro would not compile in a function that returns a value, so the test goes on
    // after a failure, with whatever id the reply gave.
    EXPECT_EQ(r.code(), 0) << r.body;
    return r.printerId();
  }
  Reply readKey(const std::string& printerId, const std::string& data, const std::string& type = "key",
                int clearBuffer = 1) {
    return call("WriteAndReadData_Value_Key", printerId, {{"data", data}, {"clearbuffer", clearBuffer}, {"type", type}});
  }
  Reply write(const std::string& printerId, const std::string& data, int num) {
    return call("WriteData", printerId, {{"data", data}, {"num", num}});
  }
  // `num` as the app counts it: hexadecimal digits without white space, halved.
  static int numOf(const std::string& data) {
    // Only blanks are skipped; "1b 1c 26 " has six digits and gives 3.
    int digits = 0;
    for (char c : data)
      if (c != ' ') ++digits;
    return digits / 2;
  }

  zuno_sim::Simulator sim;
  int port = 0;
};

}  // namespace zuno_sim_test
