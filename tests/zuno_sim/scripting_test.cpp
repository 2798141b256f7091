// Scripted replies and failures, recording, requests in flight.
#include "sim_client.h"

#include <thread>

namespace zuno_sim_test {
namespace {

namespace code = zuno_sim::code;
using namespace std::chrono_literals;

// Scripts the replies of the service with rules and checks what the client gets, what is recorded
// and how many requests overlap. A rule picks requests by function or device, can let some pass
// first and can be limited to a number of uses; it then replaces, alters, delays, holds or drops
// the reply. addRule returns an id, which ruleHits and release take. In this first test two opens
// get a scripted timeout without reaching the device, so its count stays 0 until the third open
// succeeds.
TEST_F(SimTest, FirstAttemptsFailThenTheServiceActs) {
  zuno_sim::ScriptRule rule;
  rule.funcname = "PrinterOpen";
  rule.times = 2;
  rule.code = code::timeout;
  const int ruleId = sim.addRule(rule);
  EXPECT_EQ(call("PrinterOpen", "", openUsbParams("SN-USB-1")).code(), code::timeout);
  EXPECT_EQ(call("PrinterOpen", "", openUsbParams("SN-USB-1")).code(), code::timeout);
  EXPECT_EQ(sim.counters("usb1").opens, 0);
  EXPECT_EQ(call("PrinterOpen", "", openUsbParams("SN-USB-1")).code(), 0);
  EXPECT_EQ(sim.ruleHits(ruleId), 2);
}

TEST_F(SimTest, RulesSkipAndFilterByDevice) {
  const std::string usb = open(openUsbParams("SN-USB-1"));
  const std::string net = open(openNetParams("192.168.1.80", "9100"));
  zuno_sim::ScriptRule rule;
  // No function is named, so any call to net1 would match; the rule is therefore added only after
  // both opens. With skip 1 and times 1 the first read of net1 is normal, the second scripted and
  // the third normal again. The read of usb1 does not use up the skip.
  rule.deviceId = "net1";
  rule.skip = 1;
  rule.times = 1;
  rule.code = code::printerExists;
  rule.msg = "scripted";
  sim.addRule(rule);
  const std::string get = command("getval \"model\"");
  EXPECT_EQ(readKey(usb, get).code(), 0);
  EXPECT_EQ(readKey(net, get).code(), 0);
  const Reply scripted = readKey(net, get);
  EXPECT_EQ(scripted.code(), code::printerExists);
  EXPECT_EQ(scripted.json["msg"], "scripted");
  // The scripted reply changes code and message but still carries the printer id of the request.
  EXPECT_EQ(scripted.printerId(), net);
  EXPECT_EQ(readKey(net, get).code(), 0);
}

TEST_F(SimTest, HttpStatusesBodiesAndMergedMembers) {
  // Three rules for the same function take effect one after the other: the first two are used up
  // after one call each, which leaves the third call to the merging rule.
  zuno_sim::ScriptRule status;
  status.funcname = "GetPrinterList";
  status.times = 1;
  status.httpStatus = 500;
  sim.addRule(status);
  zuno_sim::ScriptRule raw;
  raw.funcname = "GetPrinterList";
  raw.times = 1;
  raw.rawBody = "<html>busy</html>";
  sim.addRule(raw);
  zuno_sim::ScriptRule merged;
  merged.funcname = "GetPrinterList";
  merged.delay = 10ms;
  merged.merge = nlohmann::json{{"msg", "merged"}};
  sim.addRule(merged);

  const Json params = {{"type", "usb"}, {"timeout", 5000}};
  const Reply failed = call("GetPrinterList", "", params);
  EXPECT_EQ(failed.http, 500);
  const Reply notJson = call("GetPrinterList", "", params);
  EXPECT_EQ(notJson.http, 200);
  EXPECT_EQ(notJson.body, "<html>busy</html>");
  const Reply normal = call("GetPrinterList", "", params);
  EXPECT_EQ(normal.code(), 0);
  EXPECT_EQ(normal.json["msg"], "merged");
  // Merging replaces only the message; the rest of the real reply, such as the list with its one
  // device, is kept.
  EXPECT_EQ(normal.json["custom"]["printerlist"].size(), 1u);
}

TEST_F(SimTest, DroppedConnectionGivesNoReply) {
  zuno_sim::ScriptRule drop;
  drop.funcname = "PrinterOpen";
  drop.times = 1;
  drop.drop = true;
  sim.addRule(drop);
  const Reply dropped = call("PrinterOpen", "", openUsbParams("SN-USB-1"));
  EXPECT_FALSE(dropped.transport);
  // The dropped request was not carried out either, so sending it again opens the device normally.
  EXPECT_EQ(sim.counters("usb1").opens, 0);
  EXPECT_EQ(call("PrinterOpen", "", openUsbParams("SN-USB-1")).code(), 0);
  const auto recorded = sim.requests("PrinterOpen");
  ASSERT_EQ(recorded.size(), 2u);
  // The request is recorded although it got no reply; 0 stands for the missing HTTP status.
  EXPECT_EQ(recorded[0].httpStatus, 0);
  EXPECT_EQ(recorded[1].httpStatus, 200);
}

TEST_F(SimTest, RecordsTheExactBodiesInOrder) {
  // The second body has unusual spacing and member order and the third is not JSON, so the
  // comparison succeeds only if the text is kept as received and not rebuilt from parsed JSON.
  const std::vector<std::string> bodies = {
      R"({"taskid":"123","printerid":"","funcname":"PrinterOpen","params":)" + openUsbParams("SN-USB-1").dump() +
          R"(,"custom":{}})",
      "{ \"funcname\" : \"GetUseablePrinterList\",\n \"taskid\":\"123\", \"printerid\":\"\", \"params\":{} }",
      "not json at all",
  };
  for (const std::string& body : bodies) post(port, body);
  EXPECT_EQ(sim.requestBodies(), bodies);
  const auto recorded = sim.requests();
  ASSERT_EQ(recorded.size(), 3u);
  EXPECT_EQ(recorded[0].funcname, "PrinterOpen");
  EXPECT_EQ(recorded[0].deviceId, "usb1");
  EXPECT_EQ(recorded[0].code, 0);
  // Numbering starts at 0, so the second request has 1.
  EXPECT_EQ(recorded[1].seq, 1u);
  EXPECT_EQ(recorded[2].code, code::bodyNotJson);
  // A body that does not parse gives a null value here instead of an exception.
  EXPECT_TRUE(recorded[2].json().is_null());
  std::vector<std::string> order;
  const Json second = recorded[1].json();
  for (const auto& item : second.items()) order.push_back(item.key());
  EXPECT_EQ(order, (std::vector<std::string>{"funcname", "taskid", "printerid", "params"}));
  sim.clearRecords();
  EXPECT_EQ(sim.requestCount(), 0u);
}

TEST_F(SimTest, CountsTheRequestsInFlight) {
  const std::string usb = open(openUsbParams("SN-USB-1"));
  const std::string net = open(openNetParams("192.168.1.80", "9100"));
  sim.clearRecords();
  zuno_sim::ScriptRule hold;
  hold.funcname = "SetDelayTime";
  // Held requests wait until release, so all five are sure to overlap however the threads are
  // scheduled.
  hold.hold = true;
  const int ruleId = sim.addRule(hold);

  std::vector<std::thread> clients;
  // Sized before the threads start, so that each writes its own element and nothing is moved; -1
  // would remain where no reply code was stored.
  std::vector<int> codes(5, -1);
  for (int i = 0; i < 5; ++i)
    clients.emplace_back([&, i] { codes[i] = call("SetDelayTime", i < 3 ? usb : net, {{"time", 20}}).code(); });
  ASSERT_TRUE(sim.waitForInFlight(5, 10s));
  EXPECT_EQ(sim.inFlight(), 5);
  // Has to come before the joins, since the threads are waiting for the held replies.
  sim.release(ruleId);
  for (auto& t : clients) t.join();
  EXPECT_EQ(codes, std::vector<int>(5, 0));
  EXPECT_EQ(sim.peakInFlight(), 5);
  // Threads 0 to 2 use usb1 and threads 3 and 4 use net1, which gives 3 and 2 of the 5 in flight.
  EXPECT_EQ(sim.peakInFlight("usb1"), 3);
  EXPECT_EQ(sim.peakInFlight("net1"), 2);
  EXPECT_EQ(sim.inFlight(), 0);

  // One request after another never overlaps.
  sim.clearRecords();
  for (int i = 0; i < 3; ++i) call("SetDelayTime", usb, {{"time", 20}});
  // Clearing the records also resets the peaks; otherwise the 5 from above would still stand here.
  EXPECT_EQ(sim.peakInFlight(), 1);
  EXPECT_EQ(sim.peakInFlight("usb1"), 1);
}

TEST_F(SimTest, StopReleasesHeldRequestsAndTheServiceRestarts) {
  zuno_sim::ScriptRule hold;
  // With no function or device set, the rule holds whatever request arrives.
  hold.hold = true;
  sim.addRule(hold);
  std::thread client([&] { call("GetUseablePrinterList", "", Json::object()); });
  ASSERT_TRUE(sim.waitForInFlight(1, 10s));
  // Stopping must let the held request go, or the join in the next line would never return.
  sim.stop();
  client.join();
  EXPECT_FALSE(sim.running());
  // The holding rule has no limit, so it is removed before the service is used again.
  sim.clearRules();
  // The fixture's port is set anew, because the restarted service may listen on another one.
  port = sim.start();
  EXPECT_EQ(call("GetUseablePrinterList", "", Json::object()).code(), 0);
}

}  // namespace
}  // namespace zuno_sim_test
