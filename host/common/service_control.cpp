/*
 * Drives one named system service through the ServiceManager seam: reads its state, asks it to
 * start or stop, and polls until the wanted state shows or the rounds run out. No handle outlives
 * the operation that opened it, so nothing is kept between calls. Restart and install are built
 * from the same start and stop loops.
 */
#include "service_control.h"

#include <algorithm>

namespace service_control {

namespace {

using Handle = ServiceManager::Handle;

// A pending start counts as running here, while the start loop accepts only Running as success.
bool isRunning(ServiceState state)
{
    return state == ServiceState::Running || state == ServiceState::StartPending;
}

// The manager and one service, both closed when it goes away.
class OpenService {
public:
    OpenService(ServiceManager &manager, const std::string &name) : _manager(manager)
    {
        _scm = manager.openManager();
        if (_scm)
            _service = manager.openService(_scm, name);
    }
    ~OpenService()
    {
        // The service handle goes before the manager it was opened from. Either may still be 0
        // after a failed opening, which CloseAndClear skips.
        CloseAndClear(_manager, _service);
        CloseAndClear(_manager, _scm);
    }
    // A copy would close the same two handles a second time.
    OpenService(const OpenService &) = delete;
    OpenService &operator=(const OpenService &) = delete;

    // Also false when the manager itself did not open, so state() gives none for a failed opening
    // as well as for a failed query.
    bool ok() const { return _service != 0; }
    std::optional<ServiceState> state() { return ok() ? _manager.queryState(_service) : std::nullopt; }
    Handle service() const { return _service; }

private:
    ServiceManager &_manager;
    Handle _scm = 0;
    Handle _service = 0;
};

// The start loop on an open service whose state has been read once.
int waitForRunning(ServiceManager &manager, OpenService &service)
{
    auto state = service.state();
    if (!state)
        return 0;
    // One look before the loop and one after each of the first nine waits make ten looks. A
    // service that never comes up costs 10 x 500 ms, about 5 seconds, and the tenth wait ends in 0
    // without another look.
    for (int round = 0; round < kWaitRounds; ++round) {
        if (*state == ServiceState::Running)
            return 1;
        // Asked again in each round that finds the service stopped, so one that falls back gets
        // another try. Pending and paused states are just waited out.
        if (*state == ServiceState::Stopped)
            manager.start(service.service());
        manager.sleepMs(kWaitStepMs);
        if (round + 1 == kWaitRounds)
            return 0;
        state = service.state();
        if (!state)
            return 0;
    }
    return 0;
}

} // namespace

void CloseAndClear(ServiceManager &manager, ServiceManager::Handle &handle)
{
    if (handle) {
        manager.close(handle);
        handle = 0;
    }
}

bool QueryServiceRunning(ServiceManager &manager, const std::string &name)
{
    OpenService service(manager, name);
    const auto state = service.state();
    return state && isRunning(*state);
}

int StartServiceAndWait(ServiceManager &manager, const std::string &name)
{
    OpenService service(manager, name);
    const auto state = service.state();
    if (!state)
        return 0;
    if (*state == ServiceState::Running)
        return 1;
    return waitForRunning(manager, service);
}

int StopServiceAndWait(ServiceManager &manager, const std::string &name)
{
    OpenService service(manager, name);
    if (!service.state())
        return 0;
    for (int round = 0; round < kWaitRounds; ++round) {
        const auto state = service.state();
        if (!state)
            return 0;
        if (*state == ServiceState::Stopped)
            return 1;
        // Repeated while the service still reports running. One that is still starting gets no
        // request until a later round sees it running.
        if (*state == ServiceState::Running)
            manager.sendStop(service.service());
        manager.sleepMs(kWaitStepMs);
    }
    // One last look after the last wait: only a stopped service counts as stopped.
    const auto last = service.state();
    return last && *last == ServiceState::Stopped ? 1 : 0;
}

int RestartService(ServiceManager &manager, const std::string &name)
{
    // The start runs even after a failed stop. A service that kept running gives stopped 0 and
    // started 1, and so 0 overall.
    const int stopped = StopServiceAndWait(manager, name);
    const int started = StartServiceAndWait(manager, name);
    return stopped == 1 && started == 1 ? 1 : 0;
}

void InstallAndStartService(ServiceManager &manager, const ServiceDefinition &definition)
{
    std::optional<ServiceState> state;
    {
        // The inner block closes these handles before the steps below open their own.
        OpenService service(manager, definition.name);
        state = service.state();
    }
    if (state) {
        if (!isRunning(*state))
            StartServiceAndWait(manager, definition.name);
        return;
    }
    Handle scm = manager.openManager();
    if (!scm)
        return;
    Handle created = manager.create(scm, definition);
    if (!created) {
        CloseAndClear(manager, scm);
        return;
    }
    // Set before the first start, so the recovery rules are in place when the service begins to
    // run.
    manager.setFailureActions(created, definition);
    CloseAndClear(manager, created);
    CloseAndClear(manager, scm);
    StartServiceAndWait(manager, definition.name);
}

ServiceDefinition PrintServiceDefinition(const std::string &executableDir)
{
    std::string program = executableDir + "/server/ZUNO.exe";
    std::replace(program.begin(), program.end(), '/', '\\');
    ServiceDefinition definition;
    definition.name = kServiceName;
    // The quotes keep a folder with spaces one path: "C:/My Apps" gives "C:\My
    // Apps\server\ZUNO.exe" inside them.
    definition.commandLine = "\"" + program + "\"";
    return definition;
}

} // namespace service_control
