#pragma once
// Control of the print service's system service: query, start and wait, stop and wait,
// restart, install and start. The operations run against a ServiceManager seam: the Windows
// service control manager (host/win), the simulated service run as a process (host/posix), or
// a scripted fake in tests. Failures are reported as values (false / 0 / no action), never
// raised. The wait loops block the calling thread: run them on the service worker.
#include <cstdint>
#include <optional>
#include <string>

namespace service_control {

inline constexpr const char *kServiceName = "ZUNO";
inline constexpr int kWaitRounds = 10;
inline constexpr int kWaitStepMs = 500;

enum class ServiceState { Stopped, StartPending, StopPending, Running, ContinuePending, PausePending, Paused };

// What a newly created service runs and how it recovers.
struct ServiceDefinition {
    std::string name;
    std::string commandLine;          // the program path, quoted, with its arguments if any
    int failureResetSeconds = 60;     // failure count reset period
    int restartActions = 3;           // each one a restart of the service
    int restartDelayMs = 0;
};

// The seam over the system's service manager. Handles are opaque; 0 is "none".
class ServiceManager {
public:
    using Handle = std::uintptr_t;
    virtual ~ServiceManager() = default;
    virtual Handle openManager() = 0;                                  // all access
    virtual Handle openService(Handle manager, const std::string &name) = 0; // query, start, stop
    virtual std::optional<ServiceState> queryState(Handle service) = 0;
    virtual bool start(Handle service) = 0;
    virtual bool sendStop(Handle service) = 0;
    virtual Handle create(Handle manager, const ServiceDefinition &definition) = 0; // automatic start
    virtual bool setFailureActions(Handle service, const ServiceDefinition &definition) = 0;
    virtual void close(Handle handle) = 0;
    virtual void sleepMs(int milliseconds) = 0;
};

// Closes the handle if there is one and clears the variable.
void CloseAndClear(ServiceManager &manager, ServiceManager::Handle &handle);

// True when the service exists and is start pending or running.
bool QueryServiceRunning(ServiceManager &manager, const std::string &name);

// 1 when the service was seen running within ten looks 500 ms apart (a stopped service is
// asked to start), else 0.
int StartServiceAndWait(ServiceManager &manager, const std::string &name);

// 1 when the service was seen stopped within the rounds (a running service is asked to stop),
// else 0: also when it could not be opened or queried, or was still not stopped at the end.
int StopServiceAndWait(ServiceManager &manager, const std::string &name);

// Stop and wait, then start and wait (both always run); 1 when both gave 1.
int RestartService(ServiceManager &manager, const std::string &name);

// Running or start pending: nothing. Installed otherwise: start and wait. Not installed (or
// not queryable): create it from the definition with restart-on-failure actions, then start
// and wait. The outcome is learned by querying afterwards.
void InstallAndStartService(ServiceManager &manager, const ServiceDefinition &definition);

// The definition of the print service for the host in executableDir (a folder with "/"
// separators): it runs "<dir>\server\ZUNO.exe", quoted, with backslashes.
ServiceDefinition PrintServiceDefinition(const std::string &executableDir);

} // namespace service_control
