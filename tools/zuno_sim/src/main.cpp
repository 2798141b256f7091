// zuno_sim [--port N] [--scenario FILE] [--cloud-port N] [--cloud-only] [--parent-pid N]
// Serves the simulated print service on 127.0.0.1 until interrupted. Without --scenario it
// serves the built-in demo devices. --cloud-port also starts the fake cloud service (plain HTTP),
// which offers a firmware file for every device (found by its model and its machine code);
// --cloud-only starts that cloud without the print service.
#include "zuno_sim/fake_cloud.h"
#include "zuno_sim/scenario.h"
#include "zuno_sim/simulator.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void onSignal(int) { stopRequested = 1; }

int usage() {
  std::cerr << "usage: zuno_sim [--port N] [--scenario FILE] [--cloud-port N] [--cloud-only] [--parent-pid N]\n";
  return 2;
}

std::optional<int> portArgument(const std::string& text) {
  try {
    std::size_t used = 0;
    const int port = std::stoi(text, &used);
    if (used == text.size() && port >= 0 && port <= 65535) return port;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  int port = 19999;
  std::optional<int> cloudPort;
  std::string scenario;
  // The program that started this one as its print service: when it is gone (even killed),
  // the simulator ends too and leaves nothing running.
  std::optional<long> parentPid;
  bool cloudOnly = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--cloud-only") {
      cloudOnly = true;
      continue;
    }
    if (i + 1 >= argc) return usage();
    const std::string value = argv[++i];
    if (arg == "--port" || arg == "--cloud-port") {
      const auto parsed = portArgument(value);
      if (!parsed) return usage();
      (arg == "--port" ? port : cloudPort.emplace()) = *parsed;
    } else if (arg == "--parent-pid") {
      char* end = nullptr;
      const long pid = std::strtol(value.c_str(), &end, 10);
      if (end == value.c_str() || *end != '\0' || pid <= 1) return usage();
      parentPid = pid;
    } else if (arg == "--scenario") {
      scenario = value;
    } else {
      return usage();
    }
  }

  try {
    zuno_sim::Options options;
    options.port = port;
    zuno_sim::Simulator simulator(options);
    if (scenario.empty())
      simulator.loadScenario(zuno_sim::demoScenario());
    else
      simulator.loadScenarioFile(scenario);
    if (cloudOnly && !cloudPort) return usage();

    std::optional<zuno_sim::FakeCloud> cloud;
    if (cloudPort) {
      zuno_sim::CloudOptions cloudOptions;
      cloudOptions.port = *cloudPort;
      cloud.emplace(cloudOptions);
      // A firmware of each device's model, as the firmware look-ups find it.
      for (const std::string& id : simulator.deviceIds()) {
        const zuno_sim::DeviceSpec d = simulator.device(id);
        cloud->addFirmware(d.model, d.machineCode, "/files/" + d.model + "_" + d.version + ".bin",
                           "firmware of " + d.model + " " + d.version + "\n");
      }
      cloud->start();
      std::cout << "zuno_sim cloud listening on " << cloud->baseUrl() << std::endl;
    }
    if (!cloudOnly) {
      const int bound = simulator.start();
      std::cout << "zuno_sim listening on 127.0.0.1:" << bound << std::endl;
      for (const std::string& id : simulator.deviceIds()) {
        const zuno_sim::DeviceSpec d = simulator.device(id);
        std::cout << "  device " << id << " model " << d.model << std::endl;
      }
    }

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!stopRequested) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (parentPid && ::getppid() != *parentPid) break;
    }
    if (!cloudOnly) simulator.stop();
  } catch (const std::exception& error) {
    std::cerr << "zuno_sim: " << error.what() << std::endl;
    return 1;
  }
  return 0;
}
