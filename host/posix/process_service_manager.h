#pragma once
// The Linux counterpart of the Windows service: the simulated print service program run as a
// child process. "Installed" means the program is there; "running" means the child is alive or
// something answers on the print service's port (a simulator started by someone else). Only
// the child started here can be stopped. Nothing can be created. Thread-safe.
#include "../common/service_control.h"

#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

namespace posix_service {

class ProcessServiceManager : public service_control::ServiceManager {
public:
    // program: the simulator's path; workingDir: where it runs; port: where it answers.
    ProcessServiceManager(std::string program, std::vector<std::string> arguments, std::string workingDir, int port);
    // Ends the child it started (the simulator is test and demo infrastructure).
    ~ProcessServiceManager() override;

    Handle openManager() override;
    Handle openService(Handle manager, const std::string &name) override;
    std::optional<service_control::ServiceState> queryState(Handle service) override;
    bool start(Handle service) override;
    bool sendStop(Handle service) override;
    Handle create(Handle manager, const service_control::ServiceDefinition &definition) override;
    bool setFailureActions(Handle service, const service_control::ServiceDefinition &definition) override;
    void close(Handle handle) override;
    void sleepMs(int milliseconds) override;

    pid_t childPid() const;

private:
    bool childAlive(); // with _mutex held; reaps an ended child
    bool portAnswers() const;

    const std::string _program;
    const std::vector<std::string> _arguments;
    const std::string _workingDir;
    const int _port;
    mutable std::mutex _mutex;
    pid_t _child = -1;
    bool _stopSent = false;
};

// The port of the print service from <dir>/config/port.config (port_config::portFromText):
// 19999 when the file does not exist, 0 (logged; no service is offered) when it holds no port.
int PrintServicePort(const std::string &executableDir);

} // namespace posix_service
