/*
 * Answers the JSON requests of a simulated print service: handle checks the envelope, and dispatch
 * picks the method by funcname and returns its reply. Opening a device creates a handle, whose id
 * later requests pass as printerid to exchange data, start downloads and poll progress. A handle
 * remembers its device's generation, so a lost connection makes it stale until the device is
 * opened again. Broadcast answers are stored by the send and fetched by the receive. handle holds
 * the mutex while it dispatches, so the request methods run one at a time and take no lock
 * themselves.
 */
#include "print_service.h"

#include "hex_text.h"
#include "network_keys.h"
#include "zuno_sim/codes.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <initializer_list>
#include <set>
#include <system_error>

namespace zuno_sim {
namespace {

using Json = nlohmann::json;

// The JSON types a parameter may have. The Opt kinds accept a missing parameter, but not one of
// the wrong type.
enum class Kind { Text, Int, TextOrInt, OptText, OptInt, OptTextOrInt };

struct Param {
  const char* name;
  Kind kind;
};

// Parameters that are not listed are ignored. A JSON null is neither text nor integer, so it fails
// even for an optional parameter, and a number written as 1.0 is not an integer either.
bool paramsValid(const Json& params, std::initializer_list<Param> list) {
  for (const Param& p : list) {
    const auto it = params.find(p.name);
    const bool optional = p.kind == Kind::OptText || p.kind == Kind::OptInt || p.kind == Kind::OptTextOrInt;
    if (it == params.end()) {
      if (optional) continue;
      return false;
    }
    const bool text = it->is_string();
    const bool integer = it->is_number_integer();
    switch (p.kind) {
      case Kind::Text:
      case Kind::OptText:
        if (!text) return false;
        break;
      case Kind::Int:
      case Kind::OptInt:
        if (!integer) return false;
        break;
      case Kind::TextOrInt:
      case Kind::OptTextOrInt:
        if (!text && !integer) return false;
        break;
    }
  }
  return true;
}

// A missing member and one of another type both read as empty, so callers that must tell them
// apart run paramsValid first.
std::string text(const Json& params, const char* name) {
  const auto it = params.find(name);
  return it != params.end() && it->is_string() ? it->get<std::string>() : std::string();
}

long long integer(const Json& params, const char* name, long long fallback = 0) {
  const auto it = params.find(name);
  return it != params.end() && it->is_number_integer() ? it->get<long long>() : fallback;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// n, o, e, m, s; the empty text for anything else.
std::string parityCode(const std::string& parity) {
  // Both sides of a comparison go through this table, so "Even" and "e" count as the same parity.
  static const std::map<std::string, std::string> codes = {{"n", "n"}, {"none", "n"}, {"o", "o"}, {"odd", "o"},
                                                          {"e", "e"}, {"even", "e"}, {"m", "m"}, {"mark", "m"},
                                                          {"s", "s"}, {"space", "s"}};
  const auto it = codes.find(lower(parity));
  return it == codes.end() ? std::string() : it->second;
}

bool validBaud(long long baud) {
  static const std::set<long long> rates = {1200,  2400,  4800,   9600,   14400,  19200,
                                            38400, 57600, 115200, 230400, 460800, 921600};
  return rates.count(baud) > 0;
}

bool validStopBits(const std::string& stop) { return stop == "1" || stop == "1.5" || stop == "2"; }

bool validFlowControl(const std::string& control) {
  // The empty text is accepted, and the letters must be lower case, unlike those of the parity.
  return control.empty() || control == "n" || control == "c" || control == "x";
}

bool allDigits(const std::string& s) {
  // The limit of five digits keeps the later std::stoi from overflowing; the range of the port is
  // not checked here.
  return !s.empty() && s.size() <= 5 && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// The packet that broadcastSend takes for a search. It is compared as a whole, so the same text
// with a line end would be handled as a set packet.
const Bytes& searchCommand() {
  static const Bytes bytes = hex::fromText("getval \"printer_message\"");
  return bytes;
}

}  // namespace

// ---- devices ------------------------------------------------------------------------------

void PrintService::addDevice(DeviceSpec spec) {
  std::lock_guard lock(_mutex);
  if (spec.id.empty()) throw std::invalid_argument("device without an id");
  if (_devices.count(spec.id)) throw std::invalid_argument("duplicate device id " + spec.id);
  VirtualDevice added(std::move(spec));
  const DeviceSpec& s = added.spec;
  for (const auto& [id, other] : _devices) {
    const DeviceSpec& o = other.spec;
    // Devices on one interface must differ in what findOpenTarget looks them up by: the serial
    // number for USB, the port name for a serial line, address and port together for the network.
    // With a clash, one of the two could not be opened.
    if (s.interface != o.interface) continue;
    const bool clash = (s.interface == Interface::Usb && s.sn == o.sn) ||
                       (s.interface == Interface::Serial && s.portName == o.portName) ||
                       (s.interface == Interface::Net && net::address(s) == net::address(o) && s.port == o.port);
    if (clash) throw std::invalid_argument("device " + s.id + " has the address of " + id);
  }
  // Copied first, because s refers into the object that is moved on the next line.
  const std::string id = s.id;
  _devices.emplace(id, std::move(added));
}

void PrintService::removeDevice(const std::string& deviceId) {
  std::lock_guard lock(_mutex);
  // Handles on the device stay behind; stale then reports them, as their device can no longer be
  // found.
  if (!_devices.erase(deviceId)) throw std::out_of_range("no device " + deviceId);
}

std::vector<std::string> PrintService::deviceIds() const {
  std::lock_guard lock(_mutex);
  std::vector<std::string> ids;
  for (const auto& entry : _devices) ids.push_back(entry.first);
  return ids;
}

void PrintService::addListEntry(const std::string& type, OrderedJson entry) {
  std::lock_guard lock(_mutex);
  // The type is a list name of getPrinterList, such as usb, or "broadcast" for the search answers.
  // The entries are returned as given, with no device behind them.
  _extraLists[type].push_back(std::move(entry));
}

// Throws for an unknown id. The request methods call it after stale has returned false, which
// proves that the device exists.
VirtualDevice& PrintService::device(const std::string& deviceId) {
  const auto it = _devices.find(deviceId);
  if (it == _devices.end()) throw std::out_of_range("no device " + deviceId);
  return it->second;
}

const VirtualDevice* PrintService::findDevice(const std::string& deviceId) const {
  const auto it = _devices.find(deviceId);
  return it == _devices.end() ? nullptr : &it->second;
}

std::optional<std::string> PrintService::printerIdOf(const std::string& deviceId) const {
  std::lock_guard lock(_mutex);
  // Handles left over from a lost connection are passed over, so the result is one that requests
  // can still use.
  for (const auto& [id, handle] : _handles)
    if (handle.deviceId == deviceId && !stale(handle)) return id;
  return std::nullopt;
}

// A positive delta also counts a request and updates the peak, while a negative one just lowers
// the number in flight. A device that has been removed in the meantime is ignored.
void PrintService::countRequest(const std::string& deviceId, int delta) {
  std::lock_guard lock(_mutex);
  const auto it = _devices.find(deviceId);
  if (it == _devices.end()) return;
  VirtualDevice& d = it->second;
  // Changed before the peak is taken, so the new request is part of it: two at once give a peak of
  // 2.
  d.inFlight += delta;
  if (delta > 0) {
    ++d.counters.requests;
    d.counters.peakInFlight = std::max(d.counters.peakInFlight, d.inFlight);
  }
}

// A handle is stale when its device is gone or when the device's generation has moved on since the
// open. Serial handles are exempt from the second test, because a serial port stays open while the
// device behind it is away.
bool PrintService::stale(const Handle& handle) const {
  const VirtualDevice* d = findDevice(handle.deviceId);
  if (!d) return true;
  return d->spec.interface != Interface::Serial && handle.generation != d->generation;
}

// ---- envelope -----------------------------------------------------------------------------

std::string PrintService::message(int c) {
  switch (c) {
    case code::ok: return "success";
    case code::envelopeInvalid: return "ERROR_ENVELOPE";
    case code::bodyNotJson: return "ERROR_NOT_JSON";
    case code::methodNotPost: return "ERROR_METHOD";
    case code::paramsInvalid: return "ERROR_PARAMS";
    case code::unknownFunction: return "ERROR_FUNCNAME";
    case code::fileEmpty: return "ERROR_FILE_EMPTY";
    case code::spaceNotEnough: return "ERROR_SPACE";
    case code::fileDataError: return "ERROR_FILE_DATA";
    case code::alreadyOpen: return "ERROR_ALREADY_EXIST";
    case code::notFound: return "ERROR_NOT_FOUND";
    case code::lengthError: return "ERROR_LENGTH";
    case code::timeout: return "ERROR_TIMEOUT";
    case code::writeRefused: return "ERROR_WRITE_REFUSED";
    case code::commandMalformed: return "ERROR_COMMAND";
    case code::invalidParams: return "ERROR_INVALID_PARAMS";
    case code::invalidModelType: return "ERROR_MODEL";
    case code::unknownVerb: return "ERROR_NOT_SUPPORTED";
    case code::openFileError: return "ERROR_OPEN_FILE";
    case code::invalidHexData: return "ERROR_HEX_DATA";
    case code::invalidHandle: return "ERROR_INVALID_HANDLE";
    case code::openFail: return "ERROR_OPEN_FAIL";
    case code::noDataRead: return "ERROR_NO_DATA";
    case code::invalidBaud: return "ERROR_BAUD";
    case code::invalidParity: return "ERROR_PARITY";
    case code::invalidStopBit: return "ERROR_STOP_BIT";
    case code::invalidFlowCtrl: return "ERROR_FLOW_CONTROL";
    case code::connectAbort: return "ERROR_CONNECTION_LOST";
    case code::invalidUsbPath: return "ERROR_USB_PATH";
    case code::usbNotFound: return "ERROR_NOT_FOUND_USB";
    case code::printerExists: return "ERROR_PRINTER_EXIST";
    // A code without a name of its own still gets a distinct text, made from its number.
    default: return "ERROR_" + std::to_string(c);
  }
}

// Each reply has all five members, empty ones included, and OrderedJson keeps them in this order.
OrderedJson PrintService::reply(int c, const std::string& printerId, const std::string& data, OrderedJson custom) {
  OrderedJson r = OrderedJson::object();
  r["code"] = c;
  r["msg"] = message(c);
  r["printerid"] = printerId;
  r["data"] = data;
  r["custom"] = std::move(custom);
  return r;
}

OrderedJson PrintService::handle(const std::string& body) {
  // With exceptions turned off, text that is not JSON gives a discarded value instead of throwing.
  Json envelope = Json::parse(body, nullptr, false);
  if (envelope.is_discarded() || !envelope.is_object()) return reply(code::bodyNotJson, "");
  const auto member = [&](const char* name) { return envelope.find(name); };
  // Each test against end comes before the dereference it protects. custom may be left out, but
  // must be an object when it is there.
  const bool valid = member("taskid") != envelope.end() && member("taskid")->is_string() &&
                     member("printerid") != envelope.end() && member("printerid")->is_string() &&
                     member("funcname") != envelope.end() && member("funcname")->is_string() &&
                     member("params") != envelope.end() && member("params")->is_object() &&
                     (member("custom") == envelope.end() || member("custom")->is_object());
  // Read before the refusal, so that even a bad envelope gets its printerid back when that is a
  // text.
  const std::string printerId = text(envelope, "printerid");
  if (!valid) return reply(code::envelopeInvalid, printerId);
  std::lock_guard lock(_mutex);
  // The time is taken once and under the lock, so a request that had to wait sees the devices as
  // they are now, and all its checks use the same moment.
  return dispatch(envelope["funcname"].get<std::string>(), Request{envelope["params"], printerId, Clock::now()});
}

OrderedJson PrintService::dispatch(const std::string& funcname, const Request& r) {
  const Json& p = r.params;
  if (funcname == "PrinterOpen") return printerOpen(r);
  if (funcname == "PrinterClose") return printerClose(r);
  if (funcname == "SetDelayTime") return setDelayTime(r);
  if (funcname == "GetPrinterList") return getPrinterList(r);
  if (funcname == "GetUseablePrinterList") return getUsablePrinterList(r);
  // Of the exchange functions, this is the one that treats a silent device as an error; the others
  // reply ok with empty data.
  if (funcname == "WriteAndReadData_Value_Key") {
    if (!paramsValid(p, {{"data", Kind::Text}, {"clearbuffer", Kind::Int}, {"type", Kind::Text}}) ||
        (text(p, "type") != "key" && text(p, "type") != "value"))
      return reply(code::paramsInvalid, r.printerId);
    return dataExchange(r, text(p, "data"), true, integer(p, "clearbuffer"), true);
  }
  if (funcname == "WriteAndReadDataExist") {
    if (!paramsValid(p, {{"data", Kind::Text},
                         {"trytime", Kind::Int},
                         {"clearbuffer", Kind::Int},
                         {"waitbeforereading", Kind::Int},
                         {"customwaittime", Kind::Int}}))
      return reply(code::paramsInvalid, r.printerId);
    return dataExchange(r, text(p, "data"), true, integer(p, "clearbuffer"), false);
  }
  if (funcname == "WriteAndReadDataEOF") {
    if (!paramsValid(p, {{"data", Kind::Text}, {"trytime", Kind::Int}, {"clearbuffer", Kind::Int}}))
      return reply(code::paramsInvalid, r.printerId);
    return dataExchange(r, text(p, "data"), true, integer(p, "clearbuffer"), false);
  }
  if (funcname == "ReadDataExist") {
    if (!paramsValid(p, {{"trytime", Kind::Int}})) return reply(code::paramsInvalid, r.printerId);
    // Sends no bytes, so what comes back is the output that earlier writes left pending.
    return dataExchange(r, "", true, 0, false);
  }
  if (funcname == "WriteData") return writeData(r);
  if (funcname == "GetProcess") return getProcess(r);
  if (funcname == "FileDownLoad") return fileDownload(r);
  if (funcname == "BroadcastSend") return broadcastSend(r);
  if (funcname == "BroadcastRecv") return broadcastRecv(r);
  return reply(code::unknownFunction, r.printerId);
}

// ---- opening and closing ------------------------------------------------------------------

const VirtualDevice* PrintService::findOpenTarget(const Json& p, int& refusal) const {
  // Shares the search with the other overload, which changes nothing in the service; the caller
  // gets a const pointer again.
  return const_cast<PrintService*>(this)->findOpenTarget(p, refusal);
}

// Returns null on failure and sets refusal to the code to reply with; on success refusal stays ok.
// A missing USB device has its own code, while missing network and serial devices share openFail.
VirtualDevice* PrintService::findOpenTarget(const Json& p, int& refusal) {
  const std::string type = text(p, "type");
  refusal = code::ok;
  if (type.empty()) {
    refusal = code::invalidParams;
    return nullptr;
  }
  auto find = [&](auto&& match) -> VirtualDevice* {
    for (auto& [id, d] : _devices)
      if (match(d.spec)) return &d;
    return nullptr;
  };
  if (type == "USB") {
    const std::string sn = text(p, "sn");
    if (sn.empty()) {
      refusal = code::invalidUsbPath;
      return nullptr;
    }
    VirtualDevice* d = find([&](const DeviceSpec& s) { return s.interface == Interface::Usb && s.sn == sn; });
    if (!d) refusal = code::usbNotFound;
    return d;
  }
  if (type == "NET") {
    const std::string ip = text(p, "ip");
    const std::string port = text(p, "port");
    // Checked before the search, because std::stoi in the match would throw on text that is not a
    // number.
    if (!net::parseAddress(ip) || !allDigits(port)) {
      refusal = code::invalidParams;
      return nullptr;
    }
    VirtualDevice* d = find([&](const DeviceSpec& s) {
      // net::address reads the key store, so a device whose address keys have changed is found
      // under its new address.
      return s.interface == Interface::Net && net::address(s) == ip && s.port == std::stoi(port);
    });
    if (!d) refusal = code::openFail;
    return d;
  }
  // Any other type is taken as the name of a serial port.
  VirtualDevice* d = find([&](const DeviceSpec& s) { return s.interface == Interface::Serial && s.portName == type; });
  if (!d) refusal = code::openFail;
  return d;
}

// Works on an envelope that has not been checked, so it tests each member itself and gives the
// empty text where nothing can be resolved. PrinterOpen has no handle yet and is resolved by the
// address in its params, other requests by their printerid.
std::string PrintService::resolveDevice(const Json& envelope) const {
  std::lock_guard lock(_mutex);
  if (!envelope.is_object()) return {};
  const auto params = envelope.find("params");
  const auto funcname = envelope.find("funcname");
  if (funcname != envelope.end() && *funcname == "PrinterOpen" && params != envelope.end() && params->is_object()) {
    int refusal = 0;
    const VirtualDevice* d = findOpenTarget(*params, refusal);
    return d ? d->spec.id : std::string();
  }
  const auto printerId = envelope.find("printerid");
  if (printerId == envelope.end() || !printerId->is_string()) return {};
  const auto handle = _handles.find(printerId->get<std::string>());
  // There is no test for staleness, so a handle whose connection was lost still names its device.
  return handle == _handles.end() ? std::string() : handle->second.deviceId;
}

// The checks run from the parameters to the device, its line settings or reachability, the model
// and last the existing handles, and the first failure decides the reply. The new handle is made
// after all of them have passed.
OrderedJson PrintService::printerOpen(const Request& r) {
  const Json& p = r.params;
  if (!paramsValid(p, {{"model", Kind::Text},
                       {"desc", Kind::Text},
                       {"type", Kind::Text},
                       {"baunrate", Kind::TextOrInt},
                       {"party", Kind::Text},
                       {"databit", Kind::Text},
                       {"stopbit", Kind::Text},
                       {"control", Kind::Text},
                       {"sn", Kind::Text},
                       {"ip", Kind::Text},
                       {"port", Kind::Text}}))
    return reply(code::paramsInvalid, "");
  int refusal = 0;
  VirtualDevice* d = findOpenTarget(p, refusal);
  if (!d) return reply(refusal, "");
  DeviceSpec& s = d->spec;

  // Stays true for USB and network devices, which have no line settings to get wrong.
  bool lineMatches = true;
  // A serial open does not ask whether the device is reachable, since the port opens either way; a
  // later read finds the silence.
  if (s.interface == Interface::Serial) {
    const auto baud = p["baunrate"];
    // The parameter check lets a text rate through, so that it is answered with invalidBaud here.
    // USB and network opens ignore the value.
    if (!baud.is_number_integer() || !validBaud(baud.get<long long>())) return reply(code::invalidBaud, "");
    if (parityCode(text(p, "party")).empty()) return reply(code::invalidParity, "");
    if (!validStopBits(text(p, "stopbit"))) return reply(code::invalidStopBit, "");
    if (!validFlowControl(text(p, "control"))) return reply(code::invalidFlowCtrl, "");
    // Valid settings that differ from the device's do not fail the open. The handle is marked
    // instead: opened at 9600 against a device at 115200, it gets noDataRead for every read.
    lineMatches = baud.get<long long>() == s.baudRate && parityCode(text(p, "party")) == parityCode(s.parity) &&
                  text(p, "stopbit") == s.stopBits;
  } else if (!d->reachable(r.now)) {
    d->countRefusedOpen();
    return reply(s.interface == Interface::Usb ? code::usbNotFound : code::openFail, "");
  }
  const std::string model = text(p, "model");
  // ANY opens whatever device is at the address; any other text must equal its model exactly.
  if (model != "ANY" && model != s.model) return reply(code::invalidModelType, "");

  // A device has one live handle at a time, and a second open is refused with the id of the
  // existing one. Stale handles of the device are erased on the way, so reopening after a lost
  // connection needs no close.
  for (auto it = _handles.begin(); it != _handles.end();) {
    if (it->second.deviceId != s.id) {
      ++it;
    } else if (stale(it->second)) {
      it = _handles.erase(it);
    } else {
      return reply(code::alreadyOpen, it->first);
    }
  }
  // The number goes up with each open, so an old id cannot reach a newer handle.
  const std::string id = "zuno-" + std::to_string(_nextHandle++);
  // Stores the generation of this moment, which stale later compares with the device's.
  _handles[id] = Handle{s.id, text(p, "type"), d->generation, lineMatches, 0};
  // A new connection starts locked and without output left over from the one before.
  d->unlocked = false;
  d->pendingOutput.clear();
  ++d->counters.opens;
  return reply(code::ok, id);
}

OrderedJson PrintService::printerClose(const Request& r) {
  if (!paramsValid(r.params, {{"trytime", Kind::Int}})) return reply(code::paramsInvalid, r.printerId);
  const auto it = _handles.find(r.printerId);
  if (it == _handles.end()) return reply(code::invalidHandle, r.printerId);
  // A handle may outlive its device, and then there is just the handle to erase. No test for
  // staleness is made, so a lost connection can be closed too.
  if (VirtualDevice* d = _devices.count(it->second.deviceId) ? &_devices.at(it->second.deviceId) : nullptr) {
    ++d->counters.closes;
    d->unlocked = false;
  }
  _handles.erase(it);
  return reply(code::ok, r.printerId);
}

OrderedJson PrintService::setDelayTime(const Request& r) {
  if (!paramsValid(r.params, {{"time", Kind::Int}})) return reply(code::paramsInvalid, r.printerId);
  const auto it = _handles.find(r.printerId);
  if (it == _handles.end()) return reply(code::invalidHandle, r.printerId);
  if (stale(it->second)) return reply(code::connectAbort, r.printerId);
  // Kept on the handle, so it ends with the close, and the next open starts from 0.
  it->second.delayTime = integer(r.params, "time");
  return reply(code::ok, r.printerId);
}

// ---- lists --------------------------------------------------------------------------------

OrderedJson PrintService::getPrinterList(const Request& r) {
  if (!paramsValid(r.params, {{"type", Kind::Text}, {"timeout", Kind::Int}})) return reply(code::paramsInvalid, "");
  std::vector<std::string> types;
  const std::string all = text(r.params, "type");
  std::size_t start = 0;
  // Splits the text at semicolons. For the last part find gives npos, which min turns into the
  // length, and start then passes it and ends the loop: "usb;net(pos)" is cut at 3 and 12, and
  // start ends at 13. An empty text gives one empty type, which is refused below.
  while (start <= all.size()) {
    const std::size_t end = std::min(all.find(';', start), all.size());
    types.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  OrderedJson list = OrderedJson::array();
  for (const std::string& type : types) {
    // One unknown type refuses the whole request, even when types before it had entries.
    if (type != "usb" && type != "net(label)" && type != "net(pos)") return reply(code::paramsInvalid, "");
    for (auto& [id, d] : _devices) {
      const DeviceSpec& s = d.spec;
      if (!d.reachable(r.now)) continue;
      OrderedJson entry = OrderedJson::object();
      // Network devices are told apart by their kind, so kind "pos" is listed under net(pos).
      // Serial devices match none of the types and are left out.
      if (type == "usb" && s.interface == Interface::Usb) {
        entry["sn"] = s.sn;
        entry["name"] = s.model;
        entry["vidpid"] = s.vidpid;
      } else if (type != "usb" && s.interface == Interface::Net && type == "net(" + s.kind + ")") {
        entry["name"] = s.model;
        entry["ip"] = net::address(s);
        entry["port"] = s.port;
        entry["sn"] = s.sn;
      } else {
        continue;
      }
      list.push_back(std::move(entry));
    }
    // Extra entries follow the devices of their type; for a type that has none, operator[] makes
    // an empty list.
    for (const OrderedJson& extra : _extraLists[type]) list.push_back(extra);
  }
  return reply(code::ok, "", "", OrderedJson{{"printerlist", std::move(list)}});
}

OrderedJson PrintService::getUsablePrinterList(const Request& r) {
  (void)r;
  OrderedJson list = OrderedJson::array();
  for (const auto& [id, handle] : _handles) {
    // Stale handles are listed too, until a close or the next open of their device erases them.
    // For a removed device the model and serial number are empty.
    const VirtualDevice* d = findDevice(handle.deviceId);
    OrderedJson entry = OrderedJson::object();
    entry["guid"] = id;
    entry["type"] = handle.type;
    entry["model"] = d ? d->spec.model : std::string();
    entry["sn"] = d ? d->spec.sn : std::string();
    list.push_back(std::move(entry));
  }
  return reply(code::ok, "", "", OrderedJson{{"printerlist", std::move(list)}});
}

// ---- data ---------------------------------------------------------------------------------

OrderedJson PrintService::dataExchange(const Request& r, const std::string& dataText, bool read, long long clearBuffer,
                                       bool needAnswer) {
  // The text is checked before the handle, so bad hexadecimal is reported even for an unknown
  // printerid.
  const std::optional<Bytes> data = hex::parse(dataText);
  if (!data) return reply(code::invalidHexData, r.printerId);
  const auto it = _handles.find(r.printerId);
  if (it == _handles.end()) return reply(code::invalidHandle, r.printerId);
  if (stale(it->second)) return reply(code::connectAbort, r.printerId);
  VirtualDevice& d = device(it->second.deviceId);
  if (!d.reachable(r.now)) {
    if (d.spec.interface != Interface::Serial) {
      // Raising the generation makes the handle stale for good, so the device must be opened again
      // even once it is back. A serial line has no connection to lose and is merely silent.
      ++d.generation;
      return reply(code::connectAbort, r.printerId);
    }
    // A write into a silent line still succeeds, as the sender cannot notice; a read finds that
    // nothing came.
    return read ? reply(code::noDataRead, r.printerId) : reply(code::ok, r.printerId);
  }
  // A serial device on other line settings receives noise and answers nothing.
  if (!it->second.lineMatches) return read ? reply(code::noDataRead, r.printerId) : reply(code::ok, r.printerId);

  auto parsed = command::parse(*data);
  // One malformed command refuses the whole text, so none of its items is carried out. A write
  // reports ok all the same, and the refusal is not kept for a later read.
  if (const int* refusal = std::get_if<int>(&parsed)) return read ? reply(*refusal, r.printerId) : reply(code::ok, r.printerId);
  // Cleared before the commands run, so old output goes while the answer to this request stays.
  if (clearBuffer == 1) d.pendingOutput.clear();
  VirtualDevice::Outcome outcome = d.execute(std::get<std::vector<command::Item>>(parsed), r.now);
  if (!read) {
    // A write has no place for the answer in its reply, so it waits here for the next read.
    d.pendingOutput.insert(d.pendingOutput.end(), outcome.answer.begin(), outcome.answer.end());
    return reply(code::ok, r.printerId);
  }
  // Returns before the pending output is taken, so a refused command does not cost the caller
  // earlier answers.
  if (outcome.code != code::ok) return reply(outcome.code, r.printerId);
  // Output of earlier writes comes first, as in a stream, and is handed out once.
  Bytes answer = std::exchange(d.pendingOutput, Bytes());
  answer.insert(answer.end(), outcome.answer.begin(), outcome.answer.end());
  // The answered flag tells an empty answer from no answer, so zero bytes from a command that was
  // answered are not taken for silence.
  if (needAnswer && !outcome.answered && answer.empty()) return reply(code::noDataRead, r.printerId);
  return reply(code::ok, r.printerId, hex::format(answer));
}

OrderedJson PrintService::writeData(const Request& r) {
  if (!paramsValid(r.params, {{"data", Kind::Text}, {"num", Kind::Int}})) return reply(code::paramsInvalid, r.printerId);
  const std::string dataText = text(r.params, "data");
  const std::optional<Bytes> data = hex::parse(dataText);
  if (!data) return reply(code::invalidHexData, r.printerId);
  // num counts bytes and not characters: "1b 40" needs num 2.
  if (integer(r.params, "num") != static_cast<long long>(data->size())) return reply(code::lengthError, r.printerId);
  // The text goes on unparsed because dataExchange parses it itself; the checks of the handle and
  // the device are made there as well.
  return dataExchange(r, dataText, false, 0, false);
}

// ---- downloads ----------------------------------------------------------------------------

OrderedJson PrintService::fileDownload(const Request& r) {
  const Json& p = r.params;
  if (!paramsValid(p, {{"type", Kind::Text},
                       {"method", Kind::Text},
                       {"path", Kind::OptText},
                       {"packagesize", Kind::OptTextOrInt},
                       {"checkspace", Kind::OptInt},
                       {"desc", Kind::OptText},
                       {"dfu", Kind::OptText},
                       {"mixedwhite", Kind::OptInt},
                       {"halfton", Kind::OptInt},
                       {"reserve", Kind::OptInt},
                       {"walign", Kind::OptInt},
                       {"halign", Kind::OptInt},
                       {"prefixEnable", Kind::OptInt},
                       {"predownload_order", Kind::OptInt},
                       {"reconnectype", Kind::OptInt},
                       {"pre_method", Kind::OptInt},
                       {"download_method", Kind::OptInt},
                       {"bin_param", Kind::OptText},
                       {"after_cmd", Kind::OptText}}))
    return reply(code::paramsInvalid, r.printerId);
  const std::string type = text(p, "type");
  const std::string method = text(p, "method");
  // A firmware download by the diy method without a path is a step of its own: it reads no file
  // and must name a download_method instead.
  const bool loadStep = !p.contains("path") && type == "firmware" && method == "diy";
  if (loadStep ? !p.contains("download_method") : !p.contains("path")) return reply(code::paramsInvalid, r.printerId);
  // Empty texts pass the type check above and get a code of their own here.
  if (type.empty() || method.empty()) return reply(code::invalidParams, r.printerId);

  const auto it = _handles.find(r.printerId);
  if (it == _handles.end()) return reply(code::invalidHandle, r.printerId);
  if (stale(it->second)) return reply(code::connectAbort, r.printerId);
  VirtualDevice& d = device(it->second.deviceId);
  // Unlike dataExchange, this leaves the generation alone, so the same handle works again once the
  // device is back. Wrong line settings count as a lost connection here and not as silence.
  if (!d.reachable(r.now) || !it->second.lineMatches) return reply(code::connectAbort, r.printerId);

  // The size stays 0 for the step without a file, and the full parameters are kept as text with
  // the record.
  Download download{type, method, text(p, "path"), 0, p.dump()};
  if (!loadStep) {
    std::error_code error;
    const std::filesystem::path path(download.path);
    // The error code keeps a path that cannot be examined from throwing; it ends in the same reply
    // as a missing file.
    if (!std::filesystem::is_regular_file(path, error)) return reply(code::openFileError, r.printerId);
    download.size = std::filesystem::file_size(path, error);
    // Tested before the size is used, because a failed file_size returns the largest possible
    // value.
    if (error) return reply(code::openFileError, r.printerId);
    if (download.size == 0) return reply(code::fileEmpty, r.printerId);
    // The space is compared just when the caller asks with checkspace 1, and a file of exactly the
    // free size still fits.
    if (integer(p, "checkspace") == 1 && download.size > d.spec.freeSpace) return reply(code::spaceNotEnough, r.printerId);
  }
  // Recorded after all the checks, so a refused download leaves no entry and does not restart the
  // progress.
  d.downloads.push_back(std::move(download));
  d.startProgress();
  return reply(code::ok, r.printerId);
}

OrderedJson PrintService::getProcess(const Request& r) {
  const auto it = _handles.find(r.printerId);
  if (it == _handles.end()) return reply(code::invalidHandle, r.printerId);
  if (stale(it->second)) return reply(code::connectAbort, r.printerId);
  const std::optional<ProgressStep> step = device(it->second.deviceId).pollProgress();
  if (!step) return reply(code::notFound, r.printerId);
  OrderedJson custom = OrderedJson::object();
  // The step's own code goes into custom while the reply itself says ok, so a poll succeeds even
  // when the step it reports is a failure.
  custom["code"] = step->code;
  custom["value"] = step->value;
  return reply(code::ok, r.printerId, "", std::move(custom));
}

// ---- broadcast ----------------------------------------------------------------------------

OrderedJson PrintService::broadcastSend(const Request& r) {
  if (!paramsValid(r.params, {{"data", Kind::Text}, {"timeout", Kind::Int}})) return reply(code::paramsInvalid, "");
  const std::optional<Bytes> data = hex::parse(text(r.params, "data"));
  if (!data) return reply(code::invalidHexData, "");
  if (*data == searchCommand()) {
    // A search replaces the answers of the one before, fetched or not. They are collected now, so
    // a device that changes before the receive is still reported as it was at this moment.
    _searchAnswers = OrderedJson::array();
    for (auto& [id, d] : _devices) {
      const DeviceSpec& s = d.spec;
      if (s.interface != Interface::Net || !d.reachable(r.now)) continue;
      OrderedJson entry = OrderedJson::object();
      entry["SN"] = s.sn;
      entry["IP"] = net::address(s);
      entry["mask"] = net::mask(s);
      entry["gateway"] = net::gateway(s);
      entry["port"] = s.port;
      entry["dhcp"] = net::dhcp(s) ? "DHCP" : "STATIC";
      entry["type"] = s.wifi ? "WIFI" : "LAN";
      entry["name"] = s.model;
      _searchAnswers.push_back(std::move(entry));
    }
    for (const OrderedJson& extra : _extraLists["broadcast"]) _searchAnswers.push_back(extra);
  } else {
    // Answers to earlier packets are lost once another packet goes out.
    _setAnswers.clear();
    // The reply is ok whether or not a device took the packet; the sender learns that from
    // broadcastRecv.
    broadcastSetPacket(*data, r.now);
  }
  return reply(code::ok, "");
}

// "cfg\"" serial-number "\"" packet-number command checksum; the checksum is the byte sum of
// everything before it, modulo 256, shifted right by one. Packets that do not check out, or
// that name no reachable network device, go unanswered, as do refused commands.
void PrintService::broadcastSetPacket(const Bytes& packet, Clock::time_point now) {
  static const Bytes magic = hex::fromText("cfg\"");
  // Seven bytes at least: four for the magic and one each for the closing quote, the packet number
  // and the checksum. This also makes the fixed offsets below valid.
  if (packet.size() < magic.size() + 3 || !std::equal(magic.begin(), magic.end(), packet.begin())) return;
  const auto snEnd = std::find(packet.begin() + 4, packet.end(), '"');
  // The same three bytes counted from the quote that was found; without a closing quote the
  // distance is 0 and the packet is dropped.
  if (packet.end() - snEnd < 3) return;
  unsigned sum = 0;
  for (auto b = packet.begin(); b != packet.end() - 1; ++b) sum += *b;
  // A sum of 421 gives 421 % 256 = 165, and 165 >> 1 = 82, so the last byte must be 82.
  if (((sum % 256) >> 1) != packet.back()) return;
  const std::string sn(packet.begin() + 4, snEnd);
  const std::uint8_t packNo = *(snEnd + 1);
  // The length test after the quote keeps this range from running backwards; with exactly three
  // bytes left it is empty.
  const Bytes commandBytes(snEnd + 2, packet.end() - 1);
  for (auto& [id, d] : _devices) {
    if (d.spec.interface != Interface::Net || d.spec.sn != sn || !d.reachable(now)) continue;
    auto parsed = command::parse(commandBytes);
    if (std::holds_alternative<int>(parsed)) return;
    // The packet number goes in front as one raw byte, so the sender can match the answer to its
    // packet: number 5 for AB12 gives the byte 05 and then AB12.
    const std::string answer = std::string(1, static_cast<char>(packNo)) + sn;
    if (d.execute(std::get<std::vector<command::Item>>(parsed), now).code == code::ok) _setAnswers.push_back(answer);
    // The first reachable device with this serial number ends the search, so a packet gets one
    // answer at most.
    return;
  }
}

OrderedJson PrintService::broadcastRecv(const Request& r) {
  if (!paramsValid(r.params, {{"timeout", Kind::Int}, {"datatype", Kind::Int}})) return reply(code::paramsInvalid, "");
  const long long datatype = integer(r.params, "datatype");
  if (datatype == 1) {
    // Search answers are handed out all together and once; a second receive gets an empty list,
    // still with ok.
    OrderedJson list = std::exchange(_searchAnswers, OrderedJson::array());
    return reply(code::ok, "", "", OrderedJson{{"printerlist", std::move(list)}});
  }
  if (datatype != 0) return reply(code::paramsInvalid, "");
  // Set answers go out one for each call, oldest first. An empty queue is reported as a timeout at
  // once, without waiting.
  if (_setAnswers.empty()) return reply(code::timeout, "");
  const std::string answer = _setAnswers.front();
  _setAnswers.pop_front();
  return reply(code::ok, "", answer);
}

}  // namespace zuno_sim
