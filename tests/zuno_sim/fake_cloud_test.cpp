// The fake cloud update service.
#include "zuno_sim/fake_cloud.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

using nlohmann::json;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Exercises the fake cloud service as a client would, over HTTP on the loopback address and once
// over TLS. The fixture fills the configuration list and starts the service, and the tests then
// talk to the port that start returned. postList sends a look-up and urls pulls the addresses out
// of the reply in their order, which the tests compare. Rules, served files and firmware are added
// to the running service. Recorded requests and rules pile up within one test but not between
// tests, because GoogleTest builds a new fixture for each.
const char* kListPath = "/api/annex.ostrand/ostrandDllList";

std::string listBody(const std::string& name, int type) { return json{{"qz_name", name}, {"config_type", type}}.dump(); }

class FakeCloudTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The entries are chosen for the filters: "abc" and "ABC" differ only in case and have no
    // config_type, while QL-300 is bound to type 2. The entry added afterwards with addConfig
    // comes last in the replies.
    cloud.setConfigList(json::array({{{"qz_name", "abc"}, {"dll_url", "http://x/abc1.dll"}},
                                     {{"qz_name", "ABC"}, {"dll_url", "http://x/abc2.dll"}},
                                     {{"qz_name", "QL-300"}, {"dll_url", "http://x/ql300.dll"}, {"config_type", 2}}}));
    cloud.addConfig("QL-203", "http://x/ql203.dll");
    port = cloud.start();
  }
  httplib::Result postList(const std::string& body) {
    httplib::Client client("127.0.0.1", port);
    return client.Post(kListPath, httplib::Headers{{"language", "en"}}, body, "application/json");
  }
  // Needs a result that holds a response, and a body that is JSON; the parser throws on other
  // text, so replies with scripted bodies must not be passed here.
  static std::vector<std::string> urls(const httplib::Result& result) {
    std::vector<std::string> found;
    const json reply = json::parse(result->body);
    for (const json& entry : reply["data"]["list"]) found.push_back(entry["dll_url"]);
    return found;
  }

  zuno_sim::FakeCloud cloud;
  int port = 0;
};

TEST_F(FakeCloudTest, AnswersTheConfigurationList) {
  const auto all = postList(listBody("", 1));
  ASSERT_TRUE(all);
  EXPECT_EQ(all->status, 200);
  // QL-300 is left out because its type is 2 and the request asks for 1. Asking for 2 below brings
  // it in, and the entries without a type appear both times.
  EXPECT_EQ(urls(all), (std::vector<std::string>{"http://x/abc1.dll", "http://x/abc2.dll", "http://x/ql203.dll"}));
  EXPECT_EQ(urls(postList(listBody("", 2))),
            (std::vector<std::string>{"http://x/abc1.dll", "http://x/abc2.dll", "http://x/ql300.dll", "http://x/ql203.dll"}));
  // The name is matched without regard to case, so "Abc" finds both "abc" and "ABC".
  EXPECT_EQ(urls(postList(listBody("Abc", 1))), (std::vector<std::string>{"http://x/abc1.dll", "http://x/abc2.dll"}));

  const auto requests = cloud.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, kListPath);
  EXPECT_EQ(requests[0].body, listBody("", 1));
  // The header was sent as "language" and is found as "Language", so the look-up ignores case; a
  // header that was not sent gives an empty optional.
  EXPECT_EQ(requests[0].header("Language"), std::optional<std::string>("en"));
  EXPECT_FALSE(requests[0].header("x-missing"));
}

TEST_F(FakeCloudTest, RefusesBadRequests) {
  // Three different faults lead to 400: text that is not JSON, a missing config_type, and a name
  // that is a number.
  EXPECT_EQ(postList("not json")->status, 400);
  EXPECT_EQ(postList(R"({"qz_name": ""})")->status, 400);
  EXPECT_EQ(postList(R"({"qz_name": 1, "config_type": 1})")->status, 400);
  httplib::Client client("127.0.0.1", port);
  // The path is known and only the method is wrong, hence 405; an unknown path gives 404.
  EXPECT_EQ(client.Get(kListPath)->status, 405);
  EXPECT_EQ(client.Get("/other")->status, 404);
}

TEST_F(FakeCloudTest, ScriptedFailuresComeFirst) {
  // Each of the two rules serves one request, in the order they were added: the first call gets
  // status 500, the second the HTML text with status 200, and the third reaches the real list.
  cloud.addRule({0, 1, 0ms, 500, std::nullopt});
  cloud.addRule({0, 1, 1ms, std::nullopt, std::string("<html>maintenance</html>")});
  EXPECT_EQ(postList(listBody("", 1))->status, 500);
  const auto notJson = postList(listBody("", 1));
  EXPECT_EQ(notJson->status, 200);
  EXPECT_EQ(notJson->body, "<html>maintenance</html>");
  EXPECT_EQ(urls(postList(listBody("QL-203", 1))), std::vector<std::string>{"http://x/ql203.dll"});
  // Scripted replies are recorded like real ones, so two scripted calls and one normal call make
  // three.
  EXPECT_EQ(cloud.requests().size(), 3u);
}

TEST_F(FakeCloudTest, ServesFiles) {
  cloud.serveFile("/files/ql203.dll", "Q09ORklH");
  httplib::Client client("127.0.0.1", port);
  const auto file = client.Get("/files/ql203.dll");
  ASSERT_TRUE(file);
  // The content comes back exactly as it was handed to serveFile.
  EXPECT_EQ(file->body, "Q09ORklH");
}

TEST(FakeCloudHttps, ServesTheListOverTls) {
  // The process id in the name keeps test runs that go on at the same time out of each other's
  // files.
  const fs::path dir = fs::temp_directory_path() / ("zuno_cloud_tls_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path cert = dir / "cert.pem";
  const fs::path key = dir / "key.pem";
  const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                              "-addext subjectAltName=IP:127.0.0.1 -keyout " + key.string() + " -out " + cert.string() +
                              " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);

  zuno_sim::CloudOptions options;
  options.certFile = cert;
  options.keyFile = key;
  zuno_sim::FakeCloud cloud(options);
  cloud.addConfig("QL-203", "https://x/ql203.dll");
  const int port = cloud.start();
  EXPECT_TRUE(cloud.https());
  EXPECT_EQ(cloud.baseUrl(), "https://127.0.0.1:" + std::to_string(port));

  httplib::SSLClient client("127.0.0.1", port);
  // The certificate signed itself, so it also serves as the authority that the client has to
  // trust.
  client.set_ca_cert_path(cert.c_str());
  client.enable_server_certificate_verification(true);
  const auto result = client.Post(kListPath, listBody("ql-203", 1), "application/json");
  ASSERT_TRUE(result) << httplib::to_string(result.error());
  EXPECT_EQ(json::parse(result->body)["data"]["list"][0]["dll_url"], "https://x/ql203.dll");

  // A client that does not trust the certificate gets nothing.
  httplib::SSLClient untrusting("127.0.0.1", port);
  untrusting.enable_server_certificate_verification(true);
  // No file of this name was written, so this client has no authority to check the certificate
  // against and its request must yield no response.
  untrusting.set_ca_cert_path((dir / "none.pem").c_str());
  EXPECT_FALSE(untrusting.Post(kListPath, listBody("", 1), "application/json"));
  cloud.stop();

  zuno_sim::CloudOptions broken;
  broken.certFile = dir / "none.pem";
  broken.keyFile = key;
  zuno_sim::FakeCloud unusable(broken);
  // A certificate that cannot be loaded shows up in start, not in the constructor, which runs
  // outside the check above.
  EXPECT_THROW(unusable.start(), std::runtime_error);
  fs::remove_all(dir);
}

}  // namespace

namespace {

// One addFirmware call feeds two look-ups, a GET by model and a POST by model code, and both must
// name the same file, which is then fetched.
TEST_F(FakeCloudTest, AnswersTheFirmwareLookUpsAndServesTheFilesTheyName) {
  cloud.addFirmware("QL-203", "MC203-0001", "/files/QL-203_1.0.5.bin", "firmware bytes");
  httplib::Client client("127.0.0.1", port);
  // addFirmware got only a path, but the replies hold full addresses, so the expected ones are
  // built from the port in use.
  const std::string base = "http://127.0.0.1:" + std::to_string(port);

  // The model was added as "QL-203" and is asked for in lower case.
  const auto byType = client.Get("/api/annex.product/firmwareList?model=ql-203");
  ASSERT_TRUE(byType);
  const json typeReply = json::parse(byType->body);
  EXPECT_EQ(typeReply["code"], 200);
  ASSERT_EQ(typeReply["data"]["list"].size(), 1u);
  EXPECT_EQ(typeReply["data"]["list"][0]["firmware_url"], base + "/files/QL-203_1.0.5.bin");
  // An unknown model is not an error here, it just gives an empty list; leaving out the model
  // altogether gives code 400 in the body.
  EXPECT_TRUE(json::parse(client.Get("/api/annex.product/firmwareList?model=QL-999")->body)["data"]["list"].empty());
  EXPECT_EQ(json::parse(client.Get("/api/annex.product/firmwareList")->body)["code"], 400);

  const json ask = {{"model_name", "QL-203"}, {"firm_printer_v", "1.0.5"}, {"model_code", "MC203-0001"},
                    {"rev_type", "FMW"},      {"model_sn", "QL203A0001"},  {"debug", "1"}};
  const auto byCode = client.Post("/api/upgrade.download/revDownload", ask.dump(), "application/json");
  ASSERT_TRUE(byCode);
  const json codeReply = json::parse(byCode->body);
  EXPECT_EQ(codeReply["code"], 200);
  EXPECT_EQ(codeReply["data"]["file_url"], base + "/files/QL-203_1.0.5.bin");
  // A copy of the accepted request with only the model code changed, so the 404 can come from
  // nothing else.
  json unknown = ask;
  unknown["model_code"] = "nobody";
  EXPECT_EQ(json::parse(client.Post("/api/upgrade.download/revDownload", unknown.dump(), "application/json")->body)["code"], 404);
  EXPECT_EQ(json::parse(client.Post("/api/upgrade.download/revDownload", "x", "application/json")->body)["code"], 400);

  const auto file = client.Get("/files/QL-203_1.0.5.bin");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->status, 200);
  EXPECT_EQ(file->body, "firmware bytes");
}

}  // namespace
