// Service control on the real service control manager: the fake print service is created,
// started, queried, stopped and restarted, through the channel's answers too.
#include "common/host_platform.h"
#include "common/service_calls.h"
#include "common/service_control.h"
#include "engine/codec/standard_method_codec.h"
#include "win/win_paths.h"
#include "win/win_service_manager.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <sstream>

using namespace service_control;
namespace codec = engine::standard_method_codec;

namespace {

// Exercises service control against the system's own service database, so it changes the machine
// and needs the rights to do so. Calls go through the message handler as encoded bytes, without an
// engine, and the replies are compared as bytes. The configuration is read back through the Win32
// API directly, so that the code under test does not vouch for itself. The long test is one
// sequence in which each step depends on the state left by the one before, and it removes the
// service at both ends.
struct ServiceConfig {
    std::wstring binaryPath;
    DWORD startType = 0;
    DWORD serviceType = 0;
};

// Gives no value when the service is missing or cannot be read, and closes whichever handles were
// opened.
std::optional<ServiceConfig> readConfig(const wchar_t *name)
{
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = scm ? OpenServiceW(scm, name, SERVICE_QUERY_CONFIG) : nullptr;
    std::optional<ServiceConfig> config;
    DWORD needed = 0;
    // The first query has no buffer and is meant to fail: ERROR_INSUFFICIENT_BUFFER is the
    // expected outcome and brings the size needed.
    if (service && !QueryServiceConfigW(service, nullptr, 0, &needed) && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        std::vector<BYTE> buffer(needed);
        auto *raw = reinterpret_cast<QUERY_SERVICE_CONFIGW *>(buffer.data());
        // The path pointer leads into the buffer, so it is copied into a string before the buffer
        // goes.
        if (QueryServiceConfigW(service, raw, needed, &needed))
            config = ServiceConfig{raw->lpBinaryPathName, raw->dwStartType, raw->dwServiceType};
    }
    if (service)
        CloseServiceHandle(service);
    if (scm)
        CloseServiceHandle(scm);
    return config;
}

// A missing service is passed over silently, which lets the test call this before anything is
// installed.
void deleteService(const wchar_t *name)
{
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = scm ? OpenServiceW(scm, name, DELETE | SERVICE_STOP) : nullptr;
    if (service) {
        SERVICE_STATUS status;
        // The result is not looked at: the control fails for a service that is not running, and
        // deletion goes ahead either way.
        ControlService(service, SERVICE_CONTROL_STOP, &status);
        DeleteService(service);
        // Windows removes a service marked for deletion only once it has stopped and its open
        // handles are closed.
        CloseServiceHandle(service);
    }
    if (scm)
        CloseServiceHandle(scm);
}

engine::ByteBuffer call(service_calls::ServiceContext &context, const std::string &method)
{
    return service_calls::HandleServiceMessage(codec::encodeMethodCall({method, {}}), context);
}

// Whole encoded replies, so an answer of the wrong type fails as well as a wrong value. Yes and no
// take two bytes; the numbers take six, with the value's low byte first.
const engine::ByteBuffer kTrue{0, 1};
const engine::ByteBuffer kFalse{0, 2};
const engine::ByteBuffer kOne{0, 3, 1, 0, 0, 0};
const engine::ByteBuffer kZero{0, 3, 0, 0, 0, 0};

} // namespace

TEST(WinServiceControl, StateNumbers)
{
    struct Case {
        unsigned long number;
        std::optional<ServiceState> state;
    };
    // Numbers outside the Win32 states, below or above, map to no state instead of a default one.
    const Case cases[] = {
        {SERVICE_STOPPED, ServiceState::Stopped},
        {SERVICE_START_PENDING, ServiceState::StartPending},
        {SERVICE_STOP_PENDING, ServiceState::StopPending},
        {SERVICE_RUNNING, ServiceState::Running},
        {SERVICE_CONTINUE_PENDING, ServiceState::ContinuePending},
        {SERVICE_PAUSE_PENDING, ServiceState::PausePending},
        {SERVICE_PAUSED, ServiceState::Paused},
        {0, std::nullopt},
        {99, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(win_service::StateFromWin32(c.number), c.state) << c.number;
}

TEST(WinServiceControl, MissingServiceIsReportedAsValues)
{
    win_service::WinServiceManager manager;
    EXPECT_FALSE(QueryServiceRunning(manager, "NO_SUCH_SERVICE"));
    EXPECT_EQ(StartServiceAndWait(manager, "NO_SUCH_SERVICE"), 0);
    EXPECT_EQ(StopServiceAndWait(manager, "NO_SUCH_SERVICE"), 0);
    EXPECT_EQ(RestartService(manager, "NO_SUCH_SERVICE"), 0);
}

TEST(WinServiceControl, InstallsStartsQueriesStopsAndRestartsThePrintService)
{
    // Clears a service left by an interrupted run; otherwise the "not installed" checks would
    // fail.
    deleteService(L"ZUNO");
    win_service::WinServiceManager manager;
    std::ostringstream out;
    service_calls::ServiceContext context{manager, PrintServiceDefinition(host_platform::GetExecutableDirectory()), out};

    // Not installed yet.
    EXPECT_EQ(call(context, "IsServiceRunning"), kFalse);
    EXPECT_EQ(call(context, "reStartService"), kZero);

    // Installed with automatic start, running the print service beside the host, then started.
    EXPECT_EQ(call(context, "InstallService"), kOne);
    const auto config = readConfig(L"ZUNO");
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->binaryPath, win_paths::WideFromUtf8(context.definition.commandLine));
    // The path is registered within quotes, since the folder may contain spaces and Windows would
    // otherwise try to split it there.
    EXPECT_EQ(config->binaryPath.front(), L'"');
    EXPECT_NE(config->binaryPath.find(L"\\server\\ZUNO.exe\""), std::wstring::npos);
    EXPECT_EQ(config->startType, DWORD(SERVICE_AUTO_START));
    // Masked, because the type is a set of flags and others may be set beside this one.
    EXPECT_EQ(config->serviceType & SERVICE_WIN32_OWN_PROCESS, DWORD(SERVICE_WIN32_OWN_PROCESS));
    EXPECT_EQ(call(context, "IsServiceRunning"), kTrue);

    // Installing again leaves it as it is.
    EXPECT_EQ(call(context, "InstallService"), kOne);
    EXPECT_TRUE(QueryServiceRunning(manager, kServiceName));

    // Stopped by calling the function directly, so that the next answers are seen to follow the
    // service's real state.
    EXPECT_EQ(StopServiceAndWait(manager, kServiceName), 1);
    EXPECT_EQ(call(context, "IsServiceRunning"), kFalse);

    EXPECT_EQ(call(context, "startService"), kOne);
    // Of all the calls so far, only startService has written to the stream.
    EXPECT_EQ(out.str(), "PCSUnitFlag : \n");
    EXPECT_EQ(call(context, "IsServiceRunning"), kTrue);

    EXPECT_EQ(call(context, "reStartService"), kOne);
    EXPECT_EQ(call(context, "IsServiceRunning"), kTrue);

    // A stopped but installed service is started by InstallService.
    EXPECT_EQ(StopServiceAndWait(manager, kServiceName), 1);
    EXPECT_EQ(call(context, "InstallService"), kOne);
    EXPECT_EQ(call(context, "IsServiceRunning"), kTrue);

    // A name that differs only in its first letter gets an empty reply, unlike the encoded false.
    EXPECT_TRUE(call(context, "isServiceRunning").empty());
    deleteService(L"ZUNO");
}
