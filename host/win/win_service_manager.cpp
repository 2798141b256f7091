/*
 * Implements the service manager interface with Win32 service calls. A caller opens the manager,
 * uses that handle to open or create a service, acts on the service handle, and passes each handle
 * to close() when done. Failures come back as 0, false or no state rather than as exceptions, and
 * the Win32 error code is not passed on.
 */
#include "win_service_manager.h"

#include "win_paths.h"

#include <windows.h>

#include <vector>

namespace win_service {

using service_control::ServiceState;

namespace {
SC_HANDLE toSc(service_control::ServiceManager::Handle handle)
{
    return reinterpret_cast<SC_HANDLE>(handle);
}
// A null Win32 handle becomes 0, the same failure value the methods below return themselves.
service_control::ServiceManager::Handle fromSc(SC_HANDLE handle)
{
    return reinterpret_cast<service_control::ServiceManager::Handle>(handle);
}
} // namespace

std::optional<ServiceState> StateFromWin32(unsigned long state)
{
    switch (state) {
    case SERVICE_STOPPED:
        return ServiceState::Stopped;
    case SERVICE_START_PENDING:
        return ServiceState::StartPending;
    case SERVICE_STOP_PENDING:
        return ServiceState::StopPending;
    case SERVICE_RUNNING:
        return ServiceState::Running;
    case SERVICE_CONTINUE_PENDING:
        return ServiceState::ContinuePending;
    case SERVICE_PAUSE_PENDING:
        return ServiceState::PausePending;
    case SERVICE_PAUSED:
        return ServiceState::Paused;
    default:
        return std::nullopt;
    }
}

service_control::ServiceManager::Handle WinServiceManager::openManager()
{
    // Full access to the service manager normally requires an elevated process; without it the
    // result is 0.
    return fromSc(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
}

service_control::ServiceManager::Handle WinServiceManager::openService(Handle manager, const std::string &name)
{
    const std::wstring wide = win_paths::WideFromUtf8(name);
    if (wide.empty())
        return 0;
    // This handle may only query, start and stop. Changing the configuration needs more rights, so
    // setFailureActions() fails on it and works on a handle from create().
    return fromSc(OpenServiceW(toSc(manager), wide.c_str(), SERVICE_QUERY_STATUS | SERVICE_START | SERVICE_STOP));
}

std::optional<ServiceState> WinServiceManager::queryState(Handle service)
{
    SERVICE_STATUS status{};
    if (!QueryServiceStatus(toSc(service), &status))
        return std::nullopt;
    return StateFromWin32(status.dwCurrentState);
}

bool WinServiceManager::start(Handle service)
{
    // True means the start was accepted, not that the service is running; queryState() can still
    // report StartPending afterwards.
    return StartServiceW(toSc(service), 0, nullptr) != FALSE;
}

bool WinServiceManager::sendStop(Handle service)
{
    SERVICE_STATUS status{};
    // Success only says that the stop request was delivered; the service may stay in StopPending
    // for a while. The status filled in here is discarded.
    return ControlService(toSc(service), SERVICE_CONTROL_STOP, &status) != FALSE;
}

service_control::ServiceManager::Handle WinServiceManager::create(Handle manager,
                                                                  const service_control::ServiceDefinition &definition)
{
    const std::wstring name = win_paths::WideFromUtf8(definition.name);
    const std::wstring commandLine = win_paths::WideFromUtf8(definition.commandLine);
    if (name.empty() || commandLine.empty())
        return 0;
    // The service starts with the system in a process of its own. A null display name makes the
    // service name serve for both, and a null account means LocalSystem.
    return fromSc(CreateServiceW(toSc(manager), name.c_str(), nullptr, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                 SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, commandLine.c_str(), nullptr, nullptr,
                                 nullptr, nullptr, nullptr));
}

bool WinServiceManager::setFailureActions(Handle service, const service_control::ServiceDefinition &definition)
{
    // One identical restart entry per configured action: a count of 3 with a delay of 5000 gives
    // three restarts, each after 5 seconds, and the system repeats the last entry for further
    // failures. The count must not be negative, as the cast would make it huge.
    std::vector<SC_ACTION> actions(std::size_t(definition.restartActions),
                                   SC_ACTION{SC_ACTION_RESTART, DWORD(definition.restartDelayMs)});
    SERVICE_FAILURE_ACTIONSW failure{};
    failure.dwResetPeriod = DWORD(definition.failureResetSeconds);
    // Null leaves the service's present reboot message, and below its command, unchanged.
    failure.lpRebootMsg = nullptr;
    failure.lpCommand = nullptr;
    failure.cActions = DWORD(actions.size());
    failure.lpsaActions = actions.data();
    return ChangeServiceConfig2W(toSc(service), SERVICE_CONFIG_FAILURE_ACTIONS, &failure) != FALSE;
}

void WinServiceManager::close(Handle handle)
{
    CloseServiceHandle(toSc(handle));
}

void WinServiceManager::sleepMs(int milliseconds)
{
    Sleep(DWORD(milliseconds));
}

} // namespace win_service
