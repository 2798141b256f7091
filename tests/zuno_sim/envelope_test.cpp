// The request envelope and the reply form.
#include "sim_client.h"

namespace zuno_sim_test {
namespace {

using zuno_sim::code::bodyNotJson;
using zuno_sim::code::envelopeInvalid;
using zuno_sim::code::paramsInvalid;
using zuno_sim::code::unknownFunction;

// These tests send requests to the simulated service over HTTP and check which code comes back.
// Raw bodies go through post, so that they can be malformed, while parameters of the wrong type go
// through call, which takes a function name, a printer id and the parameters. The rows of both
// tables carry a name that is printed on a failure, and the loops go on to the next row after one.
// A refusal must not touch a device, which the open counter and the kept printer id confirm. The
// last two tests fix the members of a reply and the method and path that are answered.
struct BodyCase {
  const char* name;
  std::string body;
  int code;
};

TEST_F(SimTest, RefusesMalformedEnvelopes) {
  // The array row is valid JSON but not an object, so it gets the same code as text that does not
  // parse. The last row expects 0: "custom" may be left out, although a "custom" that is text is
  // refused.
  const std::vector<BodyCase> cases = {
      {"not json", "funcname=PrinterOpen", bodyNotJson},
      {"json array", "[1, 2]", bodyNotJson},
      {"truncated", R"({"taskid":"123","printerid":"")", bodyNotJson},
      {"no taskid", R"({"printerid":"","funcname":"GetUseablePrinterList","params":{},"custom":{}})", envelopeInvalid},
      {"taskid number", R"({"taskid":123,"printerid":"","funcname":"GetUseablePrinterList","params":{},"custom":{}})",
       envelopeInvalid},
      {"no printerid", R"({"taskid":"123","funcname":"GetUseablePrinterList","params":{},"custom":{}})", envelopeInvalid},
      {"printerid null", R"({"taskid":"123","printerid":null,"funcname":"GetUseablePrinterList","params":{},"custom":{}})",
       envelopeInvalid},
      {"no funcname", R"({"taskid":"123","printerid":"","params":{},"custom":{}})", envelopeInvalid},
      {"params array", R"({"taskid":"123","printerid":"","funcname":"GetUseablePrinterList","params":[],"custom":{}})",
       envelopeInvalid},
      {"no params", R"({"taskid":"123","printerid":"","funcname":"GetUseablePrinterList","custom":{}})", envelopeInvalid},
      {"custom text", R"({"taskid":"123","printerid":"","funcname":"GetUseablePrinterList","params":{},"custom":""})",
       envelopeInvalid},
      {"unknown function", envelope("PrinterOpn", "", Json::object()), unknownFunction},
      {"function name case", envelope("printeropen", "", openUsbParams("SN-USB-1")), unknownFunction},
      {"without custom", envelope("GetUseablePrinterList", "", Json::object(), false), 0},
  };
  for (const BodyCase& c : cases) {
    const Reply r = post(port, c.body);
    // A refusal still travels with HTTP status 200; the outcome stands only in the code inside the
    // body.
    EXPECT_EQ(r.http, 200) << c.name;
    EXPECT_EQ(r.code(), c.code) << c.name << ": " << r.body;
  }
  // The "function name case" row carries valid parameters for usb1, so a lookup that ignored case
  // would open the device and raise this count to 1.
  EXPECT_EQ(sim.counters("usb1").opens, 0);
}

struct ParamCase {
  const char* name;
  const char* funcname;
  Json params;
};

TEST_F(SimTest, RefusesParametersOfTheWrongJsonType) {
  // Opened first, so that the rows that need a printer id send a valid one and can fail only on
  // their parameters.
  const std::string id = open(openUsbParams("SN-USB-1"));
  // The port of an open request is text, so the same 9100 as a number has to be refused.
  Json portAsNumber = openNetParams("192.168.1.80", "9100");
  portAsNumber["port"] = 9100;
  Json baudAsBool = openUsbParams("SN-USB-1");
  baudAsBool["baunrate"] = true;
  // The values are often plausible and wrong only in type: "1b 40 " is two bytes, but the count 2
  // comes as text, and 20.0 is a JSON real although it is whole. The last row is the reverse, a
  // number of the right type with a value that is not accepted.
  const std::vector<ParamCase> cases = {
      {"num as text", "WriteData", {{"data", "1b 40 "}, {"num", "2"}}},
      {"num missing", "WriteData", {{"data", "1b 40 "}}},
      {"time as real", "SetDelayTime", {{"time", 20.0}}},
      {"trytime as text", "PrinterClose", {{"trytime", "2"}}},
      {"list type unknown", "GetPrinterList", {{"type", "lpt"}, {"timeout", 5000}}},
      {"list timeout missing", "GetPrinterList", {{"type", "usb"}}},
      {"read type unknown", "WriteAndReadData_Value_Key", {{"data", command("getval \"model\"")}, {"clearbuffer", 1}, {"type", "val"}}},
      {"clearbuffer as bool", "WriteAndReadData_Value_Key", {{"data", command("getval \"model\"")}, {"clearbuffer", true}, {"type", "key"}}},
      {"exist without waits", "WriteAndReadDataExist", {{"data", ""}, {"trytime", 3}, {"clearbuffer", 1}}},
      {"port as number", "PrinterOpen", portAsNumber},
      {"baud as bool", "PrinterOpen", baudAsBool},
      {"download without method", "FileDownLoad", {{"type", "font"}, {"path", "/tmp/x"}}},
      {"datatype 2", "BroadcastRecv", {{"timeout", 1000}, {"datatype", 2}}},
  };
  for (const ParamCase& c : cases) {
    // An open has no printer id to send yet; the other functions get the id of the device opened
    // above.
    const std::string printerId = std::string(c.funcname) == "PrinterOpen" ? "" : id;
    EXPECT_EQ(call(c.funcname, printerId, c.params).code(), paramsInvalid) << c.name;
  }
  // The device stayed open under its id: nothing above acted on it.
  EXPECT_EQ(sim.printerId("usb1"), id);
}

TEST_F(SimTest, ReplyCarriesItsMembersInOrder) {
  const Reply r = call("PrinterOpen", "", openUsbParams("SN-USB-1"));
  ASSERT_TRUE(r.json.is_object());
  std::vector<std::string> keys;
  for (const auto& item : r.json.items()) keys.push_back(item.key());
  // This order is not alphabetical, so the check needs a Json type that keeps members as they
  // arrive; the default nlohmann::json would sort the keys.
  EXPECT_EQ(keys, (std::vector<std::string>{"code", "msg", "printerid", "data", "custom"}));
  EXPECT_TRUE(r.json["code"].is_number_integer());
  EXPECT_TRUE(r.json["msg"].is_string());
  EXPECT_TRUE(r.json["printerid"].is_string());
  EXPECT_TRUE(r.json["data"].is_string());
  EXPECT_TRUE(r.json["custom"].is_object());
}

TEST_F(SimTest, AnswersOnlyPostsToTheRoot) {
  httplib::Client client("127.0.0.1", port);
  auto get = client.Get("/");
  ASSERT_TRUE(get);
  EXPECT_EQ(Json::parse(get->body)["code"], zuno_sim::code::methodNotPost);

  const Reply elsewhere = post(port, envelope("GetUseablePrinterList", "", Json::object()), "/api");
  // The request did reach the service and was answered, unlike a dropped connection, where
  // transport is false.
  EXPECT_TRUE(elsewhere.transport);
  EXPECT_EQ(elsewhere.http, 404);
}

}  // namespace
}  // namespace zuno_sim_test
