// The host's operating-system layer on Windows.
#include "../common/host_main.h"
#include "../common/host_platform.h"
#include "print_service_launcher.h"
#include "win_console.h"
#include "win_paths.h"
#include "win_service_manager.h"

#include <windows.h>
#include <objbase.h>

#include <mutex>

namespace host_platform {

std::string GetExecutablePath()
{
    // The temporary path lives until the end of the full expression, so the pointer stays valid
    // during the conversion. A failed path lookup passes an empty text on.
    return win_paths::Utf8FromUtf16(win_paths::ModuleFileName().c_str());
}

std::string GetExecutableDirectory()
{
    return host_main::ExecutableDirectoryOf(GetExecutablePath());
}

std::vector<std::string> GetCommandLineArguments()
{
    return win_paths::SplitCommandLine(GetCommandLineW());
}

void StartPrintService(const std::string &executableDir)
{
    // The answer is dropped, so a refused elevation prompt does not stop the host from starting.
    print_service_launcher::Launch(print_service_launcher::PrintServiceLaunch(executableDir));
}

std::shared_ptr<service_control::ServiceManager> ServiceManagerFor(const std::string &)
{
    // Created on the first call and shared by later ones; the directory argument plays no part
    // here.
    static std::shared_ptr<service_control::ServiceManager> manager = std::make_shared<win_service::WinServiceManager>();
    return manager;
}

void PrepareConsole()
{
    win_console::PrepareConsole();
}

ComApartment::ComApartment()
{
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    _initialised = SUCCEEDED(result); // S_FALSE too: every success is matched by an uninitialise
}

// Must run on the thread that constructed the object, since COM initialisation is counted per
// thread. After a failed initialisation there is nothing to balance.
ComApartment::~ComApartment()
{
    if (_initialised)
        CoUninitialize();
}

LibraryPreload::LibraryPreload(const std::string &) {}
FontConfigurationReading::FontConfigurationReading() {}

} // namespace host_platform
