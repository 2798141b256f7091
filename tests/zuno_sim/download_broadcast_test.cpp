// File downloads with their progress, and the broadcast search and set packets.
#include "sim_client.h"

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace zuno_sim_test {
namespace {

namespace code = zuno_sim::code;
namespace fs = std::filesystem;

class DownloadTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    // The process id and the test name make the folder unique, so test programs running side by
    // side do not touch each other's files.
    dir = fs::temp_directory_path() / ("zuno_sim_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    id = open(openUsbParams("SN-USB-1"));
  }
  void TearDown() override { fs::remove_all(dir); }

  // Writes a file into the test's folder and returns its path. The stream is a temporary that
  // closes at the end of its statement, so the content is complete before the path is used. Binary
  // mode keeps the bytes unchanged.
  std::string file(const std::string& name, const std::string& content) {
    const fs::path path = dir / name;
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }
  // The parameters of a font download as the update centre sends them.
  static Json fontParams(const std::string& path, int checkSpace = 0) {
    return Json{{"type", "font"},       {"method", "bin"},       {"path", path},         {"packagesize", 1024},
                {"checkspace", checkSpace}, {"desc", ""},        {"dfu", ""},            {"mixedwhite", 0},
                {"halfton", 0},         {"reserve", 0},          {"walign", 0},          {"halign", 0},
                {"prefixEnable", 0},    {"predownload_order", 0}, {"reconnectype", 2},    {"pre_method", 0},
                {"download_method", 1}, {"bin_param", ""},       {"after_cmd", ""}};
  }
  // Asks for the progress the given number of times and returns code and value of each answer.
  // Asking is what moves the progress on, so the number of calls decides which steps are seen and
  // no waiting is needed.
  std::vector<std::pair<int, std::string>> poll(int times) {
    std::vector<std::pair<int, std::string>> steps;
    for (int i = 0; i < times; ++i) {
      const Reply r = call("GetProcess", id, Json::object());
      EXPECT_EQ(r.code(), 0) << r.body;
      steps.emplace_back(r.json["custom"]["code"].get<int>(), r.json["custom"]["value"].get<std::string>());
    }
    return steps;
  }

  fs::path dir;
  std::string id;
};

TEST_F(DownloadTest, ProgressRunsToDoneAndStays) {
  // Without a download there is no progress to report, which is an error and not a progress of
  // zero.
  EXPECT_EQ(call("GetProcess", id, Json::object()).code(), code::notFound);
  const std::string path = file("font.bin", "FONTDATA");
  ASSERT_EQ(call("FileDownLoad", id, fontParams(path)).code(), 0);
  // 702 is reported while the download runs and 0 once it is done. The fourth request repeats the
  // third answer, so a client that keeps asking goes on seeing the end.
  const std::vector<std::pair<int, std::string>> expected = {{702, "0"}, {702, "50"}, {0, "100"}, {0, "100"}};
  EXPECT_EQ(poll(4), expected);
  const auto downloads = sim.downloads("usb1");
  ASSERT_EQ(downloads.size(), 1u);
  EXPECT_EQ(downloads[0].type, "font");
  EXPECT_EQ(downloads[0].path, path);
  // The size is that of the file, the 8 characters of "FONTDATA".
  EXPECT_EQ(downloads[0].size, 8u);
}

TEST_F(DownloadTest, ScriptedProgressReportsAFailure) {
  // The script is set before the download starts and takes the place of the usual 0, 50 and 100.
  sim.setProgress("usb1", {{702, "30"}, {zuno_sim::code::fileDataError, "30"}});
  ASSERT_EQ(call("FileDownLoad", id, fontParams(file("font.bin", "x"))).code(), 0);
  // The failure arrives as 711 with the percentage it stopped at, and it stays like the normal end
  // does.
  const std::vector<std::pair<int, std::string>> expected = {{702, "30"}, {711, "30"}, {711, "30"}};
  EXPECT_EQ(poll(3), expected);
}

TEST_F(DownloadTest, RefusesDownloadsTheServiceCannotDo) {
  zuno_sim::DeviceSpec small = usbLabel("usb2", "SN-USB-2");
  // Four bytes free against a file of 10, so the download fits only when the space is not checked.
  small.freeSpace = 4;
  sim.addDevice(small);
  const std::string smallId = open(openUsbParams("SN-USB-2"));
  Json noPath = fontParams("");
  noPath.erase("path");
  Json pathAsNumber = fontParams("");
  pathAsNumber["path"] = 7;
  const std::string big = file("big.bin", "0123456789");
  struct Case {
    const char* name;
    std::string printerId;
    Json params;
    int code;
  };
  // The two rows with the small device differ only in checkspace: with 1 the download is refused,
  // with 0 it is accepted. The last row has good parameters, so its refusal comes from the printer
  // id.
  const std::vector<Case> cases = {
      {"no path", id, noPath, code::paramsInvalid},
      {"path as number", id, pathAsNumber, code::paramsInvalid},
      {"missing file", id, fontParams((dir / "missing.bin").string()), code::openFileError},
      {"folder", id, fontParams(dir.string()), code::openFileError},
      {"empty file", id, fontParams(file("empty.bin", "")), code::fileEmpty},
      {"no room", smallId, fontParams(big, 1), code::spaceNotEnough},
      {"no room, not checked", smallId, fontParams(big, 0), code::ok},
      {"unknown printer id", "zuno-999", fontParams(big), code::invalidHandle},
  };
  for (const Case& c : cases) EXPECT_EQ(call("FileDownLoad", c.printerId, c.params).code(), c.code) << c.name;
  // Refused downloads leave no record. The single one on usb2 is the row that did not check the
  // space.
  EXPECT_TRUE(sim.downloads("usb1").empty());
  EXPECT_EQ(sim.downloads("usb2").size(), 1u);
}

TEST_F(DownloadTest, LoadStepAndImageDownloadForms) {
  // This form names no file and is accepted without a path, but it does need download_method, as
  // the second call shows.
  const Json load = {{"type", "firmware"}, {"method", "diy"}, {"desc", "USB"}, {"download_method", 3}};
  EXPECT_EQ(call("FileDownLoad", id, load).code(), 0);
  // The step counts as a running download, so its progress can be asked for.
  EXPECT_EQ(poll(1).front().first, 702);
  Json loadWithoutMethod = load;
  loadWithoutMethod.erase("download_method");
  EXPECT_EQ(call("FileDownLoad", id, loadWithoutMethod).code(), code::paramsInvalid);

  const std::string image = file("logo.bmp", "BM....");
  // Here the package size is the text "1k" and not a number as for fonts, and download_method is
  // left out; both are accepted for an image.
  const Json imageParams = {{"type", "image"},     {"method", "common"}, {"desc", "USB"},
                            {"path", image},       {"packagesize", "1k"}, {"checkspace", 1}};
  EXPECT_EQ(post(port, envelope("FileDownLoad", id, imageParams, false, "007")).code(), 0);
  // Looks at the latest entry because the load step before it may have been recorded too.
  EXPECT_EQ(sim.downloads("usb1").back().path, image);
}

// A set packet: "cfg\"", the serial number, "\"", the packet number, the command, the checksum.
std::string setPacket(const std::string& sn, int packNo, const std::string& commandText, int checksumDelta = 0) {
  std::string bytes = "cfg\"" + sn + "\"" + byte(packNo) + commandText;
  unsigned sum = 0;
  // Read as unsigned, so bytes from 128 up are added with their full value. As signed characters
  // they would lower the sum.
  for (unsigned char c : bytes) sum += c;
  // The checksum is the sum modulo 256, halved: a sum of 1000 gives 232 and then 116. It stays
  // below 128, and a delta other than 0 makes it wrong on purpose.
  return answerText(bytes + byte(static_cast<int>(((sum % 256) >> 1) + checksumDelta)));
}

// Broadcasts go to no particular printer, so the printer id is left empty and nothing has to be
// opened first.
Reply broadcastSend(int port, const std::string& data) {
  return call(port, "BroadcastSend", "", {{"data", data}, {"timeout", 2000}});
}
// Takes what was heard since the search or set packet. Data type 1 returns a list of printers, 0
// the answer to a set packet.
Reply broadcastRecv(int port, int datatype) {
  return post(port, envelope("BroadcastRecv", "", {{"timeout", 1000}, {"datatype", datatype}}, false, "007"));
}

TEST_F(SimTest, BroadcastSearchFindsTheNetworkDevices) {
  // The bytes spell getval "printer_message", without the leading bytes and the line end that
  // commands to an opened printer have.
  ASSERT_EQ(broadcastSend(port, "67 65 74 76 61 6c 20 22 70 72 69 6e 74 65 72 5f 6d 65 73 73 61 67 65 22").code(), 0);
  const Reply found = broadcastRecv(port, 1);
  ASSERT_EQ(found.code(), 0);
  const Json& list = found.json["custom"]["printerlist"];
  // The USB and serial devices do not hear a broadcast, so just the network one is listed.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["SN"], "SN-NET-1");
  EXPECT_EQ(list[0]["IP"], "192.168.1.80");
  EXPECT_EQ(list[0]["mask"], "255.255.255.0");
  EXPECT_EQ(list[0]["gateway"], "192.168.1.1");
  EXPECT_EQ(list[0]["dhcp"], "STATIC");
  EXPECT_EQ(list[0]["type"], "LAN");
  // Heard once: a second receive without a new search hears nothing.
  EXPECT_TRUE(broadcastRecv(port, 1).json["custom"]["printerlist"].empty());
}

TEST_F(SimTest, BroadcastSetPacketsChangeTheAddress) {
  // Sets key 101, four bytes long, to 192.168.1.90. Each byte is one part of the address.
  const std::string ipKey = commandBytes("setkey") + keyFields(101, 4, 0) + byte(192) + byte(168) + byte(1) + byte(90);
  // A wrong checksum or serial number goes unanswered.
  ASSERT_EQ(broadcastSend(port, setPacket("SN-NET-1", 1, ipKey, 1)).code(), 0);
  // Sending succeeds even if no device accepts the packet, so a refusal shows only as a timeout
  // when receiving.
  EXPECT_EQ(broadcastRecv(port, 0).code(), code::timeout);
  ASSERT_EQ(broadcastSend(port, setPacket("SN-OTHER", 2, ipKey)).code(), 0);
  EXPECT_EQ(broadcastRecv(port, 0).code(), code::timeout);
  EXPECT_EQ(sim.key("net1", 101), (zuno_sim::Bytes{192, 168, 1, 80}));

  ASSERT_EQ(broadcastSend(port, setPacket("SN-NET-1", 3, ipKey)).code(), 0);
  const Reply accepted = broadcastRecv(port, 0);
  EXPECT_EQ(accepted.code(), 0);
  // The answer is the packet number followed by the serial number, which tells the sender which
  // packet was accepted and by whom. It is compared as plain bytes, not as hex text.
  EXPECT_EQ(accepted.data(), byte(3) + "SN-NET-1");
  EXPECT_EQ(sim.key("net1", 101), (zuno_sim::Bytes{192, 168, 1, 90}));
  // The change takes effect at once: the old address no longer opens and the new one does.
  EXPECT_EQ(call("PrinterOpen", "", openNetParams("192.168.1.80", "9100")).code(), code::openFail);
  EXPECT_EQ(call("PrinterOpen", "", openNetParams("192.168.1.90", "9100")).code(), 0);

  // A refused command is not answered either.
  const std::string tooLong = commandBytes("setkey") + keyFields(101, 4, 0) + "12345";
  // Five bytes follow a stated length of 4. The checksum and serial number are right, so the
  // silence comes from the command itself.
  ASSERT_EQ(broadcastSend(port, setPacket("SN-NET-1", 4, tooLong)).code(), 0);
  EXPECT_EQ(broadcastRecv(port, 0).code(), code::timeout);
}

}  // namespace
}  // namespace zuno_sim_test
