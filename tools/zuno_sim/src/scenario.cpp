/*
 * Turns the JSON text of a scenario into the DeviceSpec values that describe virtual devices,
 * refusing bad input with a ScenarioError that names the place. devicesFromScenario checks the
 * outer shape first, then passes each entry of "devices" to deviceFromJson. That looks up a setter
 * by member name in one shared table, lets it convert and store the value, and finally checks the
 * rules that span several members. The typed readers at the top do the conversions and carry a
 * path along for the error text.
 */
#include "zuno_sim/scenario.h"

#include "hex_text.h"
#include "network_keys.h"
#include "zuno_sim/simulator.h"

#include <functional>
#include <map>

namespace zuno_sim {

// The demo scenario, embedded from scenarios/demo.json at build time.
extern const char* const kDemoScenario;

namespace {

using Json = nlohmann::json;

// Being [[noreturn]], it lets callers go on as if the check had passed: bytes dereferences its
// optional after it, and interfaceOf ends on it without a return value.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
  throw ScenarioError("scenario: " + where + ": " + what);
}

// The type is tested before value.get because the JSON library converts between number types and
// booleans by itself: 1.5 or true would quietly become the integer 1. With the check, both are
// refused, and the error carries the path.
template <class T>
T get(const Json& value, const std::string& where, const char* kind, bool (Json::*check)() const) {
  if (!(value.*check)()) fail(where, std::string("expected ") + kind);
  return value.get<T>();
}

std::string text(const Json& v, const std::string& where) { return get<std::string>(v, where, "a text", &Json::is_string); }
long long integer(const Json& v, const std::string& where) { return get<long long>(v, where, "an integer", &Json::is_number_integer); }
bool boolean(const Json& v, const std::string& where) { return get<bool>(v, where, "true or false", &Json::is_boolean); }

Bytes bytes(const Json& v, const std::string& where) {
  const std::optional<Bytes> parsed = hex::parse(text(v, where));
  if (!parsed) fail(where, "expected hexadecimal text");
  return *parsed;
}

std::vector<std::string> textList(const Json& v, const std::string& where) {
  if (!v.is_array()) fail(where, "expected a list of texts");
  std::vector<std::string> list;
  for (const Json& item : v) list.push_back(text(item, where));
  return list;
}

// Duplicates in the list collapse silently, and the order is lost.
std::set<std::string> textSet(const Json& v, const std::string& where) {
  const std::vector<std::string> list = textList(v, where);
  return std::set<std::string>(list.begin(), list.end());
}

// The match is exact and case-sensitive, so "USB" is refused.
Interface interfaceOf(const Json& v, const std::string& where) {
  const std::string name = text(v, where);
  if (name == "usb") return Interface::Usb;
  if (name == "serial") return Interface::Serial;
  if (name == "net") return Interface::Net;
  fail(where, "interface is usb, serial or net");
}

using Setter = std::function<void(DeviceSpec&, const Json&, const std::string&)>;

// Maps each accepted JSON member name to the code that stores it. A member without an entry here
// is refused by deviceFromJson, so a new DeviceSpec field needs one before scenarios can set it.
// The third argument is the full path of the member, used only in error texts. The table is built
// once, on the first call.
const std::map<std::string, Setter>& setters() {
  static const std::map<std::string, Setter> table = {
      {"id", [](DeviceSpec& d, const Json& v, const std::string& w) { d.id = text(v, w); }},
      {"interface", [](DeviceSpec& d, const Json& v, const std::string& w) { d.interface = interfaceOf(v, w); }},
      {"kind", [](DeviceSpec& d, const Json& v, const std::string& w) {
         d.kind = text(v, w);
         if (d.kind != "label" && d.kind != "pos") fail(w, "kind is label or pos");
       }},
      {"sn", [](DeviceSpec& d, const Json& v, const std::string& w) { d.sn = text(v, w); }},
      {"vidpid", [](DeviceSpec& d, const Json& v, const std::string& w) { d.vidpid = text(v, w); }},
      {"present", [](DeviceSpec& d, const Json& v, const std::string& w) { d.present = boolean(v, w); }},
      {"portName", [](DeviceSpec& d, const Json& v, const std::string& w) { d.portName = text(v, w); }},
      {"baudRate", [](DeviceSpec& d, const Json& v, const std::string& w) { d.baudRate = static_cast<int>(integer(v, w)); }},
      {"parity", [](DeviceSpec& d, const Json& v, const std::string& w) { d.parity = text(v, w); }},
      {"stopBits", [](DeviceSpec& d, const Json& v, const std::string& w) { d.stopBits = text(v, w); }},
      {"ip", [](DeviceSpec& d, const Json& v, const std::string& w) { d.ip = text(v, w); }},
      {"port", [](DeviceSpec& d, const Json& v, const std::string& w) { d.port = static_cast<int>(integer(v, w)); }},
      {"mask", [](DeviceSpec& d, const Json& v, const std::string& w) { d.mask = text(v, w); }},
      {"gateway", [](DeviceSpec& d, const Json& v, const std::string& w) { d.gateway = text(v, w); }},
      {"dhcp", [](DeviceSpec& d, const Json& v, const std::string& w) { d.dhcp = boolean(v, w); }},
      {"wifi", [](DeviceSpec& d, const Json& v, const std::string& w) { d.wifi = boolean(v, w); }},
      {"model", [](DeviceSpec& d, const Json& v, const std::string& w) { d.model = text(v, w); }},
      {"version", [](DeviceSpec& d, const Json& v, const std::string& w) { d.version = text(v, w); }},
      {"serial", [](DeviceSpec& d, const Json& v, const std::string& w) { d.serial = text(v, w); }},
      {"machineCode", [](DeviceSpec& d, const Json& v, const std::string& w) { d.machineCode = text(v, w); }},
      {"escposName", [](DeviceSpec& d, const Json& v, const std::string& w) { d.escposName = text(v, w); }},
      {"nvGraphics", [](DeviceSpec& d, const Json& v, const std::string& w) {
         d.nvGraphics = textList(v, w);
         for (const std::string& key : d.nvGraphics)
           if (key.size() != 2) fail(w, "a key code has two characters");
       }},
      {"configurationReport", [](DeviceSpec& d, const Json& v, const std::string& w) { d.configurationReport = text(v, w); }},
      {"labelLanguage", [](DeviceSpec& d, const Json& v, const std::string& w) {
         // Stored first and checked after; a refusal throws, so the half-filled device never
         // leaves deviceFromJson.
         d.labelLanguage = text(v, w);
         if (d.labelLanguage != "ZPL" && d.labelLanguage != "TSPL" && d.labelLanguage != "EPL" && d.labelLanguage != "CPCL")
           fail(w, "a label language is ZPL, TSPL, EPL or CPCL");
       }},
      {"storedImages", [](DeviceSpec& d, const Json& v, const std::string& w) { d.storedImages = textList(v, w); }},
      {"dpi", [](DeviceSpec& d, const Json& v, const std::string& w) { d.dpi = static_cast<int>(integer(v, w)); }},
      {"status", [](DeviceSpec& d, const Json& v, const std::string& w) {
         d.status = bytes(v, w);
         if (d.status.size() != 5 && d.status.size() != 10 && d.status.size() != 20) fail(w, "a status has 5, 10 or 20 bytes");
       }},
      {"keys", [](DeviceSpec& d, const Json& v, const std::string& w) {
         // Needed because items() also walks an array, handing out the indexes "0", "1" and so on
         // as names, which would then pass as key ids.
         if (!v.is_object()) fail(w, "expected an object");
         for (const auto& [name, value] : v.items()) {
           // These starting values make the check below fail when stoi throws. The -1 matters for
           // an empty name, where used equals the size, both being 0.
           std::size_t used = 0;
           int id = -1;
           try {
             id = std::stoi(name, &used);
           } catch (const std::exception&) {
           }
           // stoi stops at the first character it can't use, so "12ab" gives 12 with used at 2,
           // and the size of 4 exposes the rest. "65536" parses completely but exceeds the range.
           if (used != name.size() || id < 0 || id > 0xffff) fail(w + "." + name, "a key id is a number 0-65535");
           d.keys[id] = bytes(value, w + "." + name);
         }
       }},
      {"values", [](DeviceSpec& d, const Json& v, const std::string& w) {
         if (!v.is_object()) fail(w, "expected an object");
         for (const auto& [name, value] : v.items()) d.values[name] = bytes(value, w + "." + name);
       }},
      {"readOnlyValues", [](DeviceSpec& d, const Json& v, const std::string& w) { d.readOnlyValues = textSet(v, w); }},
      {"actions", [](DeviceSpec& d, const Json& v, const std::string& w) { d.actions = textSet(v, w); }},
      {"openStore", [](DeviceSpec& d, const Json& v, const std::string& w) { d.openStore = boolean(v, w); }},
      {"requireUnlock", [](DeviceSpec& d, const Json& v, const std::string& w) { d.requireUnlock = boolean(v, w); }},
      {"restartMs", [](DeviceSpec& d, const Json& v, const std::string& w) { d.restartTime = std::chrono::milliseconds(integer(v, w)); }},
      {"restartOpenAttempts", [](DeviceSpec& d, const Json& v, const std::string& w) { d.restartOpenAttempts = static_cast<int>(integer(v, w)); }},
      {"progress", [](DeviceSpec& d, const Json& v, const std::string& w) {
         if (!v.is_array() || v.empty()) fail(w, "expected a non-empty list of steps");
         // The listed steps replace any already in the spec instead of being appended to them.
         d.progress.clear();
         for (const Json& step : v) {
           // Two members, both of them known, means exactly these two. The presence tests must
           // come before the reads below, since indexing a const object with a missing key is
           // undefined.
           if (!step.is_object() || !step.contains("code") || !step.contains("value") || step.size() != 2)
             fail(w, "a step is {\"code\": integer, \"value\": text}");
           d.progress.push_back({static_cast<int>(integer(step["code"], w)), text(step["value"], w)});
         }
       }},
      {"freeSpace", [](DeviceSpec& d, const Json& v, const std::string& w) { d.freeSpace = static_cast<std::uint64_t>(integer(v, w)); }},
  };
  return table;
}

}  // namespace

DeviceSpec deviceFromJson(const Json& json) {
  if (!json.is_object()) fail("device", "expected an object");
  DeviceSpec device;
  // Worked out before any member is read, so that even the first error can name the device, as in
  // "scenario: device lp1.kind: kind is label or pos". An id that is missing or not a text shows
  // as "?".
  const std::string where = "device " + (json.contains("id") && json["id"].is_string() ? json["id"].get<std::string>() : "?");
  // Members arrive in the key order of the JSON object, not in the order written, so a setter must
  // not rely on another having run. Rules joining two members belong after the loop.
  for (const auto& [name, value] : json.items()) {
    const auto setter = setters().find(name);
    if (setter == setters().end()) fail(where, "unknown member " + name);
    setter->second(device, value, where + "." + name);
  }
  if (device.id.empty()) fail(where, "no id");
  // Asks the JSON, not the spec, because an enum field holds some value even when nobody set it.
  if (!json.contains("interface")) fail(where, "no interface");
  if (device.interface == Interface::Usb && device.sn.empty()) fail(where, "a USB device needs its sn");
  if (device.interface == Interface::Serial && device.portName.empty()) fail(where, "a serial device needs its portName");
  // The address is only tested here; the spec keeps it as text.
  if (device.interface == Interface::Net && !net::parseAddress(device.ip)) fail(where, "a network device needs its ip");
  return device;
}

// Checks the shape of the whole scenario before converting any device. "lists" is only validated,
// down to each entry being a list, and is not part of the result. Without "devices" the result is
// empty, and one bad device throws away the entire call.
std::vector<DeviceSpec> devicesFromScenario(const Json& scenario) {
  if (!scenario.is_object()) fail("top", "expected an object");
  for (const auto& [name, value] : scenario.items()) {
    if (name == "devices") {
      if (!value.is_array()) fail("devices", "expected a list");
    } else if (name == "lists") {
      if (!value.is_object()) fail("lists", "expected an object");
      for (const auto& [type, entries] : value.items())
        if (!entries.is_array()) fail("lists." + type, "expected a list");
    } else {
      fail("top", "unknown member " + name);
    }
  }
  std::vector<DeviceSpec> devices;
  if (scenario.contains("devices"))
    for (const Json& d : scenario["devices"]) devices.push_back(deviceFromJson(d));
  return devices;
}

// Parses the embedded text anew on each call, so callers may change their copy. Malformed text
// would surface as the JSON library's own parse error, not through fail.
Json demoScenario() { return Json::parse(kDemoScenario); }

}  // namespace zuno_sim
