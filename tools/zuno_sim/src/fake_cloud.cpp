/*
 * Runs an HTTP server, or HTTPS when both a certificate and a key file are configured, on its own
 * thread and answers configuration, firmware and file requests from data held in memory. Requests
 * enter through serve, which records them, lets a rule delay or replace the answer, and then
 * routes by path and method. The handlers and the public methods share the lists, files, rules and
 * recorded requests under one mutex. Stopping wakes delayed requests before it stops the server
 * and joins its thread.
 */
#include "zuno_sim/fake_cloud.h"

#include "server_thread.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace zuno_sim {
namespace {

using Json = nlohmann::json;

std::string upper(std::string s) {
  // toupper is undefined for negative values, so the characters are taken as unsigned char.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

bool sameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

// Gives the first header of this name; HTTP header names are compared without regard to case.
std::optional<std::string> CloudRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers)
    if (sameName(key, name)) return value;
  return std::nullopt;
}

struct FakeCloud::Impl {
  struct Rule {
    CloudRule rule;
    // Requests that got as far as this rule, the skipped ones included.
    int seen = 0;
    // Requests the rule was applied to, held against its times limit.
    int hits = 0;
  };

  CloudOptions options;
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  // Atomic because start and stop write it without the mutex while handler threads may read it.
  std::atomic<int> port{0};

  mutable std::mutex mutex;
  std::condition_variable stopped;
  // Guarded by the mutex; once true, it ends a rule's delay early.
  bool stopping = false;
  Json list = Json::array();
  std::map<std::string, std::string> files;
  struct Firmware {
    std::string machineType;
    std::string machineCode;
    std::string path;
  };
  std::vector<Firmware> firmware;
  std::vector<Rule> rules;
  std::vector<CloudRequest> requests;

  void serve(const httplib::Request& req, httplib::Response& res);
  void answerList(const httplib::Request& req, httplib::Response& res);
  void answerByMachineType(const httplib::Request& req, httplib::Response& res);
  void answerByMachineCode(const httplib::Request& req, httplib::Response& res);
  std::string addressOf(const httplib::Request& req, const std::string& path) const;
};

// Builds the link from the request's own Host header, so a client that reached the server under
// another name or port gets a link it can follow. Without that header the configured host and the
// bound port are used.
std::string FakeCloud::Impl::addressOf(const httplib::Request& req, const std::string& path) const {
  const std::string host = req.has_header("Host") ? req.get_header_value("Host")
                                                  : options.host + ":" + std::to_string(port.load());
  const bool secure = !options.certFile.empty() && !options.keyFile.empty();
  return std::string(secure ? "https://" : "http://") + host + path;
}

// Lists every firmware whose machine type equals the model parameter in any case. An unknown model
// is still a success with an empty list, while a missing parameter gives code 400 in the body.
void FakeCloud::Impl::answerByMachineType(const httplib::Request& req, httplib::Response& res) {
  if (!req.has_param("model")) {
    res.set_content(R"({"code":400,"msg":"model missing","data":null})", "application/json");
    return;
  }
  const std::string model = upper(req.get_param_value("model"));
  Json list = Json::array();
  {
    std::lock_guard lock(mutex);
    for (const Firmware& f : firmware)
      if (upper(f.machineType) == model)
        list.push_back({{"model", f.machineType}, {"firmware_url", addressOf(req, f.path)}});
  }
  // A braced list of pairs that each begin with a text becomes a JSON object, so data is an object
  // with the member list.
  const Json reply = {{"code", 200}, {"msg", "success"}, {"data", {{"list", list}}}};
  res.set_content(reply.dump(), "application/json; charset=utf-8");
}

// Answers with the first firmware added under exactly this machine code, so of two with the same
// code the earlier one is found.
void FakeCloud::Impl::answerByMachineCode(const httplib::Request& req, httplib::Response& res) {
  // With exceptions turned off, a body that is not JSON comes back as a discarded value, which the
  // next test catches.
  const Json body = Json::parse(req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object() || !body.contains("model_code") || !body["model_code"].is_string()) {
    res.set_content(R"({"code":400,"msg":"bad request","data":null})", "application/json");
    return;
  }
  const std::string code = body["model_code"];
  std::lock_guard lock(mutex);
  for (const Firmware& f : firmware) {
    if (f.machineCode != code) continue;
    const Json reply = {{"code", 200}, {"msg", "success"}, {"data", {{"file_url", addressOf(req, f.path)}}}};
    res.set_content(reply.dump(), "application/json; charset=utf-8");
    return;
  }
  res.set_content(R"({"code":404,"msg":"no firmware for this machine code","data":null})", "application/json");
}

void FakeCloud::Impl::serve(const httplib::Request& req, httplib::Response& res) {
  std::optional<CloudRule> rule;
  {
    std::unique_lock lock(mutex);
    // Recorded before the rules are applied, so delayed and replaced requests are in the record
    // too.
    requests.push_back(CloudRequest{req.method, req.path, {req.params.begin(), req.params.end()},
                                    {req.headers.begin(), req.headers.end()}, req.body});
    // The first rule in force takes the request, and the rules after it do not count it. With skip
    // 1 and times 2, a rule passes on request 1, applies to requests 2 and 3, and passes on
    // everything from request 4.
    for (Rule& r : rules) {
      if (++r.seen <= r.rule.skip) continue;
      // A negative times means no limit.
      if (r.rule.times >= 0 && r.hits >= r.rule.times) continue;
      ++r.hits;
      // Copied, because the rules can be cleared while this request waits or after the lock is
      // released.
      rule = r.rule;
      break;
    }
    // The wait gives up the mutex, so other requests go on meanwhile and stop can set the flag
    // that cuts the delay short.
    if (rule && rule->delay.count() > 0) stopped.wait_for(lock, rule->delay, [&] { return stopping; });
  }
  // A rule with neither status nor body just delays, and the request then gets its normal answer.
  // A body alone is sent with status 200, a status alone with an empty body.
  if (rule && (rule->status || rule->body)) {
    res.status = rule->status.value_or(200);
    res.set_content(rule->body.value_or(std::string()), "text/plain");
    return;
  }
  if (req.path == "/api/annex.ostrand/ostrandDllList") {
    if (req.method != "POST") {
      res.status = 405;
      return;
    }
    answerList(req, res);
    return;
  }
  if (req.path == "/api/annex.product/firmwareList" && req.method == "GET") {
    answerByMachineType(req, res);
    return;
  }
  if (req.path == "/api/upgrade.download/revDownload" && req.method == "POST") {
    answerByMachineCode(req, res);
    return;
  }
  std::lock_guard lock(mutex);
  // What no endpoint took is looked up among the stored files, where addFirmware puts its content
  // as well.
  const auto file = files.find(req.path);
  if (req.method == "GET" && file != files.end()) {
    res.set_content(file->second, "application/octet-stream");
    return;
  }
  res.status = 404;
}

void FakeCloud::Impl::answerList(const httplib::Request& req, httplib::Response& res) {
  const Json body = Json::parse(req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object() || !body.contains("qz_name") || !body["qz_name"].is_string() ||
      !body.contains("config_type") || !body["config_type"].is_number_integer()) {
    res.status = 400;
    res.set_content(R"({"code":0,"msg":"bad request","data":null})", "application/json");
    return;
  }
  const std::string name = body["qz_name"];
  const long long type = body["config_type"];
  Json matching = Json::array();
  {
    std::lock_guard lock(mutex);
    for (const Json& entry : list) {
      // An empty name lets every entry through; otherwise the entry needs a text qz_name that is
      // equal in any case.
      if (!name.empty() && (!entry.contains("qz_name") || !entry["qz_name"].is_string() ||
                            upper(entry["qz_name"].get<std::string>()) != upper(name)))
        continue;
      // An entry without a config_type, such as those addConfig makes, matches whatever type is
      // asked for.
      if (entry.contains("config_type") && entry["config_type"] != type) continue;
      matching.push_back(entry);
    }
  }
  Json reply = {{"code", 1}, {"msg", "success"}, {"data", {{"list", matching}, {"total", matching.size()}}}};
  res.set_content(reply.dump(), "application/json; charset=utf-8");
}

FakeCloud::FakeCloud(CloudOptions options) : _impl(std::make_unique<Impl>()) { _impl->options = std::move(options); }

FakeCloud::~FakeCloud() { stop(); }

// Returns the bound port, and just returns it again when already running. The server stays in a
// local variable until it is bound, so an exception before that leaves the object stopped and
// start can be tried again.
int FakeCloud::start() {
  if (_impl->server) return port();
  {
    std::lock_guard lock(_impl->mutex);
    // Reset so that rules can delay requests again after an earlier stop.
    _impl->stopping = false;
  }
  std::unique_ptr<httplib::Server> server;
  if (https()) {
    server = std::make_unique<httplib::SSLServer>(_impl->options.certFile.c_str(), _impl->options.keyFile.c_str());
    if (!server->is_valid()) throw std::runtime_error("fake cloud: unusable certificate or key");
  } else {
    server = std::make_unique<httplib::Server>();
  }
  server->set_tcp_nodelay(true);
  // A short keep-alive, so stop() does not wait long for an idle client connection.
  server->set_keep_alive_timeout(1);
  // The handlers keep a raw pointer to Impl, which outlives them because the destructor stops the
  // server and joins its thread first.
  Impl* impl = _impl.get();
  const auto handler = [impl](const httplib::Request& req, httplib::Response& res) { impl->serve(req, res); };
  server->Get(".*", handler);
  server->Post(".*", handler);
  server->Put(".*", handler);
  server->Delete(".*", handler);
  const int bound = server_thread::bind(*server, _impl->options.host, _impl->options.port, "fake cloud");
  // Set before listening begins, since addressOf needs the port for a request without a Host
  // header.
  _impl->port = bound;
  _impl->server = std::move(server);
  _impl->thread = server_thread::listen(*_impl->server);
  return bound;
}

// The order matters: delayed handlers are woken first so that they do not hold up the stop, and
// the thread is joined before the server it runs on is destroyed. Without a running server this
// does nothing, so the destructor may follow an explicit stop.
void FakeCloud::stop() {
  if (!_impl->server) return;
  {
    std::lock_guard lock(_impl->mutex);
    _impl->stopping = true;
  }
  _impl->stopped.notify_all();
  _impl->server->stop();
  if (_impl->thread.joinable()) _impl->thread.join();
  _impl->server.reset();
  _impl->port = 0;
}

int FakeCloud::port() const { return _impl->port; }
bool FakeCloud::https() const { return !_impl->options.certFile.empty() && !_impl->options.keyFile.empty(); }

std::string FakeCloud::baseUrl() const {
  return std::string(https() ? "https://" : "http://") + _impl->options.host + ":" + std::to_string(port());
}

void FakeCloud::setConfigList(Json list) {
  // Checked before the old list is replaced, so a refused value changes nothing.
  if (!list.is_array()) throw std::invalid_argument("the configuration list is a JSON array");
  std::lock_guard lock(_impl->mutex);
  _impl->list = std::move(list);
}

void FakeCloud::addFirmware(const std::string& machineType, const std::string& machineCode, const std::string& path,
                            std::string content) {
  // The file and its entry go in under one lock, so a look-up cannot hand out a link that is not
  // yet served.
  std::lock_guard lock(_impl->mutex);
  _impl->files[path] = std::move(content);
  _impl->firmware.push_back({machineType, machineCode, path});
}

void FakeCloud::addConfig(const std::string& qzName, const std::string& dllUrl) {
  std::lock_guard lock(_impl->mutex);
  _impl->list.push_back({{"qz_name", qzName}, {"dll_url", dllUrl}});
}

void FakeCloud::serveFile(const std::string& path, std::string content) {
  std::lock_guard lock(_impl->mutex);
  _impl->files[path] = std::move(content);
}

int FakeCloud::addRule(CloudRule rule) {
  std::lock_guard lock(_impl->mutex);
  _impl->rules.push_back({std::move(rule)});
  // The number of rules after adding, so the first one gives 1.
  return static_cast<int>(_impl->rules.size());
}

void FakeCloud::clearRules() {
  std::lock_guard lock(_impl->mutex);
  _impl->rules.clear();
}

std::vector<CloudRequest> FakeCloud::requests() const {
  std::lock_guard lock(_impl->mutex);
  // Returns a copy, because handlers may append to the record as soon as the lock is released.
  return _impl->requests;
}

void FakeCloud::clearRequests() {
  std::lock_guard lock(_impl->mutex);
  _impl->requests.clear();
}

}  // namespace zuno_sim
