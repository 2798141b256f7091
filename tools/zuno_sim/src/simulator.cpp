/*
 * Runs an HTTP server that answers from virtual devices, lets scripted rules hold, delay, replace
 * or drop replies, and records the requests. serve() records and counts a request, looks for a
 * rule, builds the reply from that rule or the print service, and closes the account through
 * finish(). Rules, records and global counts share one mutex and one condition variable, which
 * wakes both held requests and callers waiting for a count; device state is reached through the
 * service. stop() has to wake held handlers before it joins the server thread.
 */
#include "zuno_sim/simulator.h"

#include "connections.h"
#include "print_service.h"
#include "server_thread.h"
#include "zuno_sim/scenario.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <mutex>
#include <thread>

namespace zuno_sim {

using Json = nlohmann::json;

// Parses without exceptions: a body that is not JSON gives null. The ordered type keeps the keys
// as they were sent.
nlohmann::ordered_json RecordedRequest::json() const {
  auto parsed = nlohmann::ordered_json::parse(body, nullptr, false);
  return parsed.is_discarded() ? nlohmann::ordered_json() : parsed;
}

struct Simulator::Impl {
  // A script rule with its running state: seen counts the requests that passed its filters, hits
  // those it was applied to.
  struct Rule {
    int id = 0;
    ScriptRule rule;
    int seen = 0;
    int hits = 0;
    bool released = false;
  };

  Options options;
  PrintService service;
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  // Atomic because handler threads read it in serve() without taking the mutex.
  std::atomic<int> port{0};

  mutable std::mutex mutex;  // rules, records and counts
  mutable std::condition_variable changed;
  std::vector<Rule> rules;
  int nextRule = 1;
  std::vector<RecordedRequest> records;
  std::size_t epoch = 0;  // changes when the records are cleared
  // Requests between their recording in serve() and finish(); peak is the highest value since the
  // last clearRecords().
  int inFlight = 0;
  int peak = 0;
  bool stopping = false;

  void serve(const httplib::Request& req, httplib::Response& res);
  std::optional<Rule> pickRule(const std::string& funcname, const std::string& deviceId);
  void finish(std::size_t epoch, std::size_t seq, const std::string& deviceId, int httpStatus, int replyCode);
};

// The first applicable rule in order of addition wins; an empty funcname or deviceId in a rule
// matches anything. The result is a copy, so the caller can go on using it after the rule is
// removed, but it does not see a later release().
std::optional<Simulator::Impl::Rule> Simulator::Impl::pickRule(const std::string& funcname, const std::string& deviceId) {
  std::lock_guard lock(mutex);
  for (Rule& r : rules) {
    if (!r.rule.funcname.empty() && r.rule.funcname != funcname) continue;
    if (!r.rule.deviceId.empty() && r.rule.deviceId != deviceId) continue;
    // With skip 2, the first two matching requests bring seen to 1 and 2 and fall through to later
    // rules; the third brings it to 3 and can hit.
    if (++r.seen <= r.rule.skip) continue;
    // A negative times means no limit, and 0 means the rule never hits.
    if (r.rule.times >= 0 && r.hits >= r.rule.times) continue;
    ++r.hits;
    return r;
  }
  return std::nullopt;
}

// Each return path of serve() calls this once; a path without it would leave the request in flight
// for good. The device count falls first, so that whoever sees the global count drop finds the
// device's already lowered.
void Simulator::Impl::finish(std::size_t recordEpoch, std::size_t seq, const std::string& deviceId, int httpStatus,
                             int replyCode) {
  service.countRequest(deviceId, -1);
  std::lock_guard lock(mutex);
  // After clearRecords() the same seq can belong to another request. One that began as seq 3 in
  // epoch 0 and ends in epoch 1 must not write into the new record 3.
  if (recordEpoch == epoch && seq < records.size()) {
    records[seq].httpStatus = httpStatus;
    records[seq].code = replyCode;
  }
  // Lowered even when the record is gone, because clearRecords() leaves inFlight as it is.
  --inFlight;
  changed.notify_all();
}

void Simulator::Impl::serve(const httplib::Request& req, httplib::Response& res) {
  RecordedRequest record;
  record.method = req.method;
  record.path = req.path;
  record.body = req.body;
  // A body that does not parse gives a value that is not an object, so the names stay empty and
  // the request is still recorded.
  const Json envelope = Json::parse(req.body, nullptr, false);
  if (envelope.is_object()) {
    if (auto it = envelope.find("funcname"); it != envelope.end() && it->is_string()) record.funcname = *it;
    if (auto it = envelope.find("printerid"); it != envelope.end() && it->is_string()) record.printerId = *it;
  }
  record.deviceId = service.resolveDevice(envelope);
  // Copied before the record is moved into the list; rule matching and finish() need these
  // afterwards.
  const std::string deviceId = record.deviceId;
  const std::string funcname = record.funcname;
  const std::string printerId = record.printerId;
  // The device count goes first, so that whoever sees the request in the global count also
  // sees it in the device's.
  service.countRequest(deviceId, +1);
  std::size_t seq = 0;
  std::size_t recordEpoch = 0;
  {
    // Epoch, index and push belong under one lock: seq must be the position of this record within
    // this epoch.
    std::lock_guard lock(mutex);
    recordEpoch = epoch;
    seq = record.seq = records.size();
    records.push_back(std::move(record));
    peak = std::max(peak, ++inFlight);
    changed.notify_all();
  }

  // pickRule() locks the mutex itself, so the block above has to end first.
  const std::optional<Rule> rule = pickRule(funcname, deviceId);
  if (rule) {
    std::unique_lock lock(mutex);
    if (rule->rule.hold) {
      const int id = rule->id;
      // The rule is looked up by id on each wake-up, since the vector may have changed and the
      // local rule is a copy. The wait ends on release(), on removal of the rule or on stop(); a
      // rule released earlier does not hold at all.
      changed.wait(lock, [&] {
        const auto it = std::find_if(rules.begin(), rules.end(), [&](const Rule& r) { return r.id == id; });
        return stopping || it == rules.end() || it->released;
      });
    }
    // Waiting on the condition variable gives up the mutex meanwhile and lets stop() cut the delay
    // short. The delay starts after a hold has ended, and release() does not shorten it.
    if (rule->rule.delay.count() > 0) changed.wait_for(lock, rule->rule.delay, [&] { return stopping; });
  }

  // Drop takes precedence over a scripted status or body, and those over a scripted code.
  if (rule && rule->rule.drop) {
    if (!connections::shutdownOne(port, req.remote_port)) {
      // Not found: cut the reply short instead.
      res.set_content_provider(1, "application/json", [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
    }
    // A dropped request is recorded with status 0, as no HTTP status was sent.
    finish(recordEpoch, seq, deviceId, 0, 0);
    return;
  }
  // Either field is enough: a body alone goes out with 200, a status alone with an empty body.
  if (rule && (rule->rule.httpStatus || rule->rule.rawBody)) {
    res.status = rule->rule.httpStatus.value_or(200);
    res.set_content(rule->rule.rawBody.value_or(std::string()), "text/plain");
    finish(recordEpoch, seq, deviceId, res.status, 0);
    return;
  }

  OrderedJson reply;
  // Comes before the path and method checks, so a scripted code answers on any path and with any
  // method.
  if (rule && rule->rule.code) {
    reply = PrintService::reply(*rule->rule.code, printerId);
    if (rule->rule.msg) reply["msg"] = *rule->rule.msg;
  } else if (req.path != "/") {
    res.status = 404;
    finish(recordEpoch, seq, deviceId, 404, 0);
    return;
  } else if (req.method != "POST") {
    reply = PrintService::reply(code::methodNotPost, printerId);
  } else {
    reply = service.handle(req.body);
  }
  // Replaces top-level keys in scripted and service replies alike; a nested object is replaced
  // whole. A merged "code" therefore also becomes the code that finish() records.
  if (rule && rule->rule.merge && rule->rule.merge->is_object())
    for (const auto& [key, value] : rule->rule.merge->items()) reply[key] = value;
  res.status = 200;
  // The replace handler substitutes invalid UTF-8 in the reply, where the default would throw.
  res.set_content(reply.dump(-1, ' ', false, OrderedJson::error_handler_t::replace), "application/json; charset=utf-8");
  finish(recordEpoch, seq, deviceId, 200, reply.value("code", 0));
}

// ---- lifecycle ----------------------------------------------------------------------------

Simulator::Simulator(Options options) : _impl(std::make_unique<Impl>()) { _impl->options = std::move(options); }

// Handlers use the Impl through a plain pointer and the thread must be joined, so the server has
// to end before the members go.
Simulator::~Simulator() { stop(); }

// Answers the current port if already running. The new server is stored only once it is bound, so
// a failed bind throws without leaving a half-started one behind.
int Simulator::start() {
  if (running()) return port();
  {
    std::lock_guard lock(_impl->mutex);
    // An earlier stop() leaves this set, and holds and delays would then end at once.
    _impl->stopping = false;
  }
  // Applies to the whole process: writing to a connection the peer has closed gives an error
  // instead of ending the program.
  std::signal(SIGPIPE, SIG_IGN);
  auto server = std::make_unique<httplib::Server>();
  // A held request blocks its pool thread, so even a setting of 0 or 1 gives two, leaving one for
  // other requests.
  const std::size_t threads = std::max<std::size_t>(_impl->options.threads, 2);
  server->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  server->set_keep_alive_max_count(1000);
  server->set_keep_alive_timeout(5);
  // Replies go out at once, as from a local service; without this every reply waits for the
  // client's delayed acknowledgement (about 40 ms on Linux).
  server->set_tcp_nodelay(true);
  Impl* impl = _impl.get();
  const auto handler = [impl](const httplib::Request& req, httplib::Response& res) { impl->serve(req, res); };
  // All these methods share one handler, so that requests with a wrong method or path are recorded
  // and can be scripted too.
  server->Get(".*", handler);
  server->Post(".*", handler);
  server->Put(".*", handler);
  server->Patch(".*", handler);
  server->Delete(".*", handler);
  server->Options(".*", handler);
  const int bound = server_thread::bind(*server, _impl->options.host, _impl->options.port, "zuno_sim");
  // Set before listening starts, because serve() needs the port when it drops a connection.
  _impl->port = bound;
  _impl->server = std::move(server);
  _impl->thread = server_thread::listen(*_impl->server);
  return bound;
}

// Without a stored server this does nothing, so the destructor may call it after an explicit stop.
void Simulator::stop() {
  if (!_impl->server) return;
  {
    // Changed under the mutex so that a handler between testing its condition and falling asleep
    // cannot miss the wake-up.
    std::lock_guard lock(_impl->mutex);
    _impl->stopping = true;
  }
  _impl->changed.notify_all();
  _impl->server->stop();
  // Comes before the join, because the server thread waits for its workers and one may sit on an
  // idle keep-alive connection. It also needs the port, which is reset below.
  connections::shutdownAll(_impl->port);
  if (_impl->thread.joinable()) _impl->thread.join();
  _impl->server.reset();
  _impl->port = 0;
}

bool Simulator::running() const { return _impl->server && _impl->server->is_running(); }
int Simulator::port() const { return _impl->port; }
// ---- devices ------------------------------------------------------------------------------

void Simulator::loadScenarioFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ScenarioError("cannot read scenario " + file.string());
  // Parsed without exceptions, so that bad JSON is reported as a ScenarioError naming the file.
  const Json scenario = Json::parse(in, nullptr, false);
  if (scenario.is_discarded()) throw ScenarioError("scenario " + file.string() + " is not JSON");
  loadScenario(scenario);
}

void Simulator::loadScenario(const Json& scenario) {
  // All devices are parsed before the first is added, so an exception while parsing adds none.
  std::vector<DeviceSpec> devices = devicesFromScenario(scenario);
  for (DeviceSpec& d : devices) addDevice(std::move(d));
  if (const auto lists = scenario.find("lists"); lists != scenario.end())
    for (const auto& [type, entries] : lists->items())
      for (const auto& entry : entries) addListEntry(type, entry);
}

void Simulator::addDevice(DeviceSpec spec) { _impl->service.addDevice(std::move(spec)); }
void Simulator::removeDevice(const std::string& id) { _impl->service.removeDevice(id); }
std::vector<std::string> Simulator::deviceIds() const { return _impl->service.deviceIds(); }

// Gives a copy; changing it does not affect the device.
DeviceSpec Simulator::device(const std::string& id) const {
  return _impl->service.withDevice(id, [](VirtualDevice& d) { return d.spec; });
}

std::optional<Bytes> Simulator::key(const std::string& id, int keyId) const {
  return _impl->service.withDevice(id, [&](VirtualDevice& d) -> std::optional<Bytes> {
    const auto it = d.spec.keys.find(keyId);
    return it == d.spec.keys.end() ? std::nullopt : std::optional<Bytes>(it->second);
  });
}

// Adds a missing key and checks no length. The new size is what later GetKey and SetKey commands
// are compared with.
void Simulator::setKey(const std::string& id, int keyId, Bytes bytes) {
  _impl->service.withDevice(id, [&](VirtualDevice& d) { d.spec.keys[keyId] = std::move(bytes); });
}

std::optional<Bytes> Simulator::value(const std::string& id, const std::string& name) const {
  return _impl->service.withDevice(id, [&](VirtualDevice& d) -> std::optional<Bytes> {
    // The status has its own field, as in the GetVal command, so it is changed through setStatus()
    // rather than setValue().
    if (name == "printer_status") return d.spec.status;
    const auto it = d.spec.values.find(name);
    return it == d.spec.values.end() ? std::nullopt : std::optional<Bytes>(it->second);
  });
}

// Writes directly to the store, past the read-only check that the SetVal command makes.
void Simulator::setValue(const std::string& id, const std::string& name, Bytes bytes) {
  _impl->service.withDevice(id, [&](VirtualDevice& d) { d.spec.values[name] = std::move(bytes); });
}

void Simulator::setStatus(const std::string& id, Bytes status) {
  if (status.size() != 5 && status.size() != 10 && status.size() != 20)
    throw std::invalid_argument("a status has 5, 10 or 20 bytes");
  _impl->service.withDevice(id, [&](VirtualDevice& d) { d.spec.status = std::move(status); });
}

void Simulator::setPresent(const std::string& id, bool present) {
  _impl->service.withDevice(id, [&](VirtualDevice& d) { d.setPresent(present); });
}

// Asking can itself end a restart whose time is over.
bool Simulator::restarting(const std::string& id) const {
  return _impl->service.withDevice(id, [](VirtualDevice& d) { return d.restarting(Clock::now()); });
}

void Simulator::finishRestart(const std::string& id) {
  _impl->service.withDevice(id, [](VirtualDevice& d) { d.finishRestart(); });
}

std::optional<std::string> Simulator::printerId(const std::string& id) const {
  // Does nothing to the device, but throws for an unknown id, so that an empty result means a
  // known device without a printer id.
  _impl->service.withDevice(id, [](VirtualDevice&) {});
  return _impl->service.printerIdOf(id);
}

bool Simulator::unlocked(const std::string& id) const {
  return _impl->service.withDevice(id, [](VirtualDevice& d) { return d.unlocked; });
}

Bytes Simulator::printed(const std::string& id) const {
  return _impl->service.withDevice(id, [](VirtualDevice& d) { return d.printed; });
}

std::vector<std::string> Simulator::actions(const std::string& id) const {
  return _impl->service.withDevice(id, [](VirtualDevice& d) { return d.actions; });
}

std::vector<Download> Simulator::downloads(const std::string& id) const {
  return _impl->service.withDevice(id, [](VirtualDevice& d) { return d.downloads; });
}

void Simulator::setProgress(const std::string& id, std::vector<ProgressStep> steps) {
  _impl->service.withDevice(id, [&](VirtualDevice& d) { d.spec.progress = std::move(steps); });
}

DeviceCounters Simulator::counters(const std::string& id) const {
  return _impl->service.withDevice(id, [](VirtualDevice& d) { return d.counters; });
}

void Simulator::addListEntry(const std::string& type, nlohmann::ordered_json entry) {
  _impl->service.addListEntry(type, std::move(entry));
}

// ---- scripting ----------------------------------------------------------------------------

int Simulator::addRule(ScriptRule rule) {
  std::lock_guard lock(_impl->mutex);
  // Ids start at 1 and are not reused, even after clearRules(), so an old id cannot reach a newer
  // rule.
  const int id = _impl->nextRule++;
  _impl->rules.push_back(Impl::Rule{id, std::move(rule)});
  return id;
}

// A request held by this rule wakes, finds it gone and goes on with the remaining effects from its
// own copy.
void Simulator::removeRule(int ruleId) {
  std::lock_guard lock(_impl->mutex);
  std::erase_if(_impl->rules, [&](const Impl::Rule& r) { return r.id == ruleId; });
  _impl->changed.notify_all();
}

void Simulator::clearRules() {
  std::lock_guard lock(_impl->mutex);
  _impl->rules.clear();
  _impl->changed.notify_all();
}

// The flag stays set, so later requests that hit the rule are not held either. An unknown id is
// ignored.
void Simulator::release(int ruleId) {
  std::lock_guard lock(_impl->mutex);
  for (Impl::Rule& r : _impl->rules)
    if (r.id == ruleId) r.released = true;
  _impl->changed.notify_all();
}

// Gives 0 for an unknown or removed rule as well as for one that has not hit.
int Simulator::ruleHits(int ruleId) const {
  std::lock_guard lock(_impl->mutex);
  for (const Impl::Rule& r : _impl->rules)
    if (r.id == ruleId) return r.hits;
  return 0;
}

// ---- recording ----------------------------------------------------------------------------

std::vector<RecordedRequest> Simulator::requests() const {
  std::lock_guard lock(_impl->mutex);
  return _impl->records;
}

std::vector<RecordedRequest> Simulator::requests(const std::string& funcname) const {
  std::lock_guard lock(_impl->mutex);
  std::vector<RecordedRequest> matching;
  for (const RecordedRequest& r : _impl->records)
    if (r.funcname == funcname) matching.push_back(r);
  return matching;
}

std::vector<std::string> Simulator::requestBodies() const {
  std::lock_guard lock(_impl->mutex);
  std::vector<std::string> bodies;
  for (const RecordedRequest& r : _impl->records) bodies.push_back(r.body);
  return bodies;
}

std::size_t Simulator::requestCount() const {
  std::lock_guard lock(_impl->mutex);
  return _impl->records.size();
}

void Simulator::clearRecords() {
  {
    std::lock_guard lock(_impl->mutex);
    _impl->records.clear();
    ++_impl->epoch;
    // Requests still running count towards the new peak, so it restarts from their number and not
    // from 0.
    _impl->peak = _impl->inFlight;
  }
  for (const std::string& id : deviceIds()) {
    // A device may be removed after the ids were listed; it then has no peak to reset.
    try {
      _impl->service.withDevice(id, [](VirtualDevice& d) { d.counters.peakInFlight = d.inFlight; });
    } catch (const std::out_of_range&) {
    }
  }
}

int Simulator::inFlight() const {
  std::lock_guard lock(_impl->mutex);
  return _impl->inFlight;
}

int Simulator::peakInFlight() const {
  std::lock_guard lock(_impl->mutex);
  return _impl->peak;
}

int Simulator::peakInFlight(const std::string& deviceId) const { return counters(deviceId).peakInFlight; }

// Returns false when the limit passes first. The test is "at least", so a count of 0 succeeds at
// once and cannot be used to wait until the server is idle.
bool Simulator::waitForInFlight(int count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(_impl->mutex);
  return _impl->changed.wait_for(lock, limit, [&] { return _impl->inFlight >= count; });
}

}  // namespace zuno_sim
