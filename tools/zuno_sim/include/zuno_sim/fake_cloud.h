// The fake cloud update service: answers the configuration list request over HTTP or HTTPS.
//
// POST /api/annex.ostrand/ostrandDllList with a JSON body {"qz_name": text, "config_type": int}
// answers {"code": 1, "msg": "success", "data": {"list": [...]}}: the entries whose
// `qz_name` matches (all when the asked name is empty, else compared case-insensitively) and
// whose `config_type` (when an entry has one) equals the asked one. A body that is not such
// JSON answers 400. Files added with serveFile are answered to GET.
//
// The firmware look-ups, for the firmware added with addFirmware:
//   GET /api/annex.product/firmwareList?model=<machine type> answers {"code": 200, "msg": ...,
//   "data": {"list": [{"model": ..., "firmware_url": <address>}]}} (an empty list when none
//   matches, case-insensitively); without "model" {"code": 400, ...}.
//   POST /api/upgrade.download/revDownload with a JSON body whose "model_code" is a machine
//   code answers {"code": 200, "msg": ..., "data": {"file_url": <address>}}; an unknown code
//   {"code": 404, "msg": ..., "data": null}; a body that is no such JSON {"code": 400, ...}.
// The addresses are absolute, on the host and port the request came to. Thread-safe.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zuno_sim {

struct CloudOptions {
  std::string host = "127.0.0.1";
  int port = 0;
  std::filesystem::path certFile;       // both set: HTTPS with this PEM certificate and key
  std::filesystem::path keyFile;
};

// A scripted answer for the next `times` requests (-1: all) after `skip` untouched ones.
struct CloudRule {
  int skip = 0;
  int times = -1;
  std::chrono::milliseconds delay{0};
  std::optional<int> status;            // answer this HTTP status
  std::optional<std::string> body;      // answer this body (any bytes; "text/plain")
};

struct CloudRequest {
  std::string method;
  std::string path;                     // without the query
  std::multimap<std::string, std::string> params;    // the query parameters, decoded
  std::multimap<std::string, std::string> headers;   // names as received
  std::string body;
  std::optional<std::string> header(const std::string& name) const;  // case-insensitive
};

class FakeCloud {
 public:
  explicit FakeCloud(CloudOptions options = {});
  ~FakeCloud();
  FakeCloud(const FakeCloud&) = delete;
  FakeCloud& operator=(const FakeCloud&) = delete;

  int start();                          // throws std::runtime_error (bind, certificate)
  void stop();
  int port() const;
  bool https() const;
  std::string baseUrl() const;          // "http://127.0.0.1:<port>" or "https://..."

  void setConfigList(nlohmann::json list);           // the entries, each with "qz_name" and "dll_url"
  void addConfig(const std::string& qzName, const std::string& dllUrl);
  void serveFile(const std::string& path, std::string content);   // GET path answers content
  // A firmware file served at `path`, found by machine type and by machine code.
  void addFirmware(const std::string& machineType, const std::string& machineCode, const std::string& path,
                   std::string content);

  int addRule(CloudRule rule);
  void clearRules();

  std::vector<CloudRequest> requests() const;
  void clearRequests();

  struct Impl;

 private:
  std::unique_ptr<Impl> _impl;
};

}  // namespace zuno_sim
