// Scenario files and the demo devices.
#include "sim_client.h"

#include "zuno_sim/scenario.h"

#include <set>
#include <filesystem>

namespace zuno_sim_test {
namespace {

using nlohmann::json;

// Loads device descriptions from a file, from the built-in demo and from inline JSON, and checks
// the devices and lists that result. The tests build their own Simulator instead of using the
// fixture, so they begin with no devices, and they start the HTTP service only where they need
// replies. This first test loads the demo twice, from the shipped file and from the built-in copy,
// and requires the same ids, keys and status, so a change to one has to be made in the other.
TEST(Scenario, DemoDevicesAreTheShippedFile) {
  zuno_sim::Simulator fromFile;
  fromFile.loadScenarioFile(ZUNO_SIM_DEMO_SCENARIO);
  zuno_sim::Simulator builtIn;
  builtIn.loadScenario(zuno_sim::demoScenario());
  ASSERT_EQ(fromFile.deviceIds(), builtIn.deviceIds());

  std::map<std::string, std::string> models;
  for (const std::string& id : builtIn.deviceIds()) {
    const zuno_sim::DeviceSpec d = builtIn.device(id);
    // Lets the checks below find a device by its model. Devices of the same model share one entry
    // and the last id wins, so the size counts models, not devices.
    models[d.model] = id;
    EXPECT_EQ(d.keys, fromFile.device(id).keys);
    EXPECT_EQ(d.status, fromFile.device(id).status);
  }
  EXPECT_EQ(models.size(), 3u);
  std::set<std::string> languages; // every printer language the device tools speak
  // The label language counts first and a device without one counts as "ESC" if it has an
  // escposName. A device with neither adds an empty string, which makes the comparison fail.
  for (const std::string& id : builtIn.deviceIds())
    languages.insert(builtIn.device(id).labelLanguage.empty() ? builtIn.device(id).escposName.empty() ? "" : "ESC"
                                                              : builtIn.device(id).labelLanguage);
  EXPECT_EQ(languages, (std::set<std::string>{"ZPL", "TSPL", "EPL", "CPCL", "ESC"}));
  EXPECT_EQ(fromFile.device(models.at("QR-80")).nvGraphics, (std::vector<std::string>{"01", "02"}));
  EXPECT_FALSE(fromFile.device(models.at("QR-80")).configurationReport.empty());
  EXPECT_EQ(builtIn.device(models.at("QL-203")).dpi, 203);
  EXPECT_EQ(builtIn.device(models.at("QL-300")).dpi, 300);
  EXPECT_EQ(builtIn.device(models.at("QR-80")).interface, zuno_sim::Interface::Net);
}

TEST(Scenario, DemoDevicesAnswerOverHttp) {
  zuno_sim::Simulator sim;
  sim.loadScenario(zuno_sim::demoScenario());
  const int port = sim.start();
  const Reply list = call(port, "GetPrinterList", "", {{"type", "usb"}, {"timeout", 5000}});
  ASSERT_EQ(list.json["custom"]["printerlist"].size(), 2u);
  for (const Json& entry : list.json["custom"]["printerlist"]) {
    const Reply opened = call(port, "PrinterOpen", "", openUsbParams(entry["sn"]));
    ASSERT_EQ(opened.code(), 0);
    // 0x20 is 32, the length to which the expected name is filled with zero bytes below; a name of
    // six characters such as "QL-203" gets 26 of them.
    const Reply model = call(port, "WriteAndReadData_Value_Key", opened.printerId(),
                             {{"data", getKey(4, 0x20)}, {"clearbuffer", 1}, {"type", "key"}});
    std::string name = entry["name"];
    name.resize(32, '\0');
    EXPECT_EQ(model.data(), answerText(name));
  }
}

TEST(Scenario, ReadsStoreEntriesAsHexadecimalText) {
  // The id of a key is decimal while its content is hexadecimal: key "40" is read back as 40 and
  // "01 02" as the bytes 1 and 2. The only device is serial, so the USB list can hold nothing but
  // the extra entry under "lists".
  const json scenario = json::parse(R"({"devices": [{"id": "a", "interface": "serial", "portName": "ttyUSB0",
      "keys": {"40": "01 02"}, "values": {"speed": "5F 34 00"}, "status": "ff ff ff ff ff ff ff ff ff ff",
      "progress": [{"code": 702, "value": "10"}, {"code": 0, "value": "100"}]}],
      "lists": {"usb": [{"sn": "EXTRA", "name": "QL-999"}]}})");
  zuno_sim::Simulator sim;
  sim.loadScenario(scenario);
  EXPECT_EQ(sim.key("a", 40), (zuno_sim::Bytes{1, 2}));
  EXPECT_EQ(sim.value("a", "speed"), (zuno_sim::Bytes{0x5f, 0x34, 0x00}));
  EXPECT_EQ(sim.device("a").status.size(), 10u);
  EXPECT_EQ(sim.device("a").progress.size(), 2u);
  const int port = sim.start();
  const Reply list = call(port, "GetPrinterList", "", {{"type", "usb"}, {"timeout", 5000}});
  ASSERT_EQ(list.json["custom"]["printerlist"].size(), 1u);
  EXPECT_EQ(list.json["custom"]["printerlist"][0]["sn"], "EXTRA");
}

TEST(Scenario, RefusesBadDescriptions) {
  // Unknown members are refused instead of ignored, so a misspelt name is noticed. The status must
  // not have 7 bytes, where the test above loads 10, and the port is a number here, unlike in an
  // open request.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"unknown member", R"({"devices": [{"id": "a", "interface": "usb", "sn": "1", "colour": "red"}]})"},
      {"unknown top member", R"({"printers": []})"},
      {"no id", R"({"devices": [{"interface": "usb", "sn": "1"}]})"},
      {"no interface", R"({"devices": [{"id": "a", "sn": "1"}]})"},
      {"usb without sn", R"({"devices": [{"id": "a", "interface": "usb"}]})"},
      {"net without address", R"({"devices": [{"id": "a", "interface": "net", "ip": "10.0.0"}]})"},
      {"status of 7 bytes", R"({"devices": [{"id": "a", "interface": "usb", "sn": "1", "status": "ff ff ff ff ff ff ff"}]})"},
      {"key not hexadecimal", R"({"devices": [{"id": "a", "interface": "usb", "sn": "1", "keys": {"4": "0g"}}]})"},
      {"key id not a number", R"({"devices": [{"id": "a", "interface": "usb", "sn": "1", "keys": {"x4": "00"}}]})"},
      {"port as text", R"({"devices": [{"id": "a", "interface": "net", "ip": "10.0.0.1", "port": "9100"}]})"},
  };
  for (const auto& [name, text] : cases) {
    zuno_sim::Simulator sim;
    EXPECT_THROW(sim.loadScenario(json::parse(text)), zuno_sim::ScenarioError) << name;
    // A refused description must leave no device behind, even one whose id was already read.
    EXPECT_TRUE(sim.deviceIds().empty()) << name;
  }
  zuno_sim::Simulator sim;
  EXPECT_THROW(sim.loadScenarioFile("/nonexistent/scenario.json"), zuno_sim::ScenarioError);
  sim.addDevice(usbLabel());
  EXPECT_THROW(sim.addDevice(usbLabel()), std::invalid_argument);
  // The id is new but the serial number is taken, and that alone is enough to refuse the device.
  EXPECT_THROW(sim.addDevice(usbLabel("other", "SN-USB-1")), std::invalid_argument);
  EXPECT_THROW(sim.key("nobody", 4), std::out_of_range);
}

}  // namespace
}  // namespace zuno_sim_test
