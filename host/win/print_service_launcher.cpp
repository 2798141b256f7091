/*
 * Builds the shell request that starts the print service, then hands it to ShellExecuteW.
 */
#include "print_service_launcher.h"

#include "../common/host_main.h"
#include "win_paths.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>

namespace print_service_launcher {

LaunchRequest PrintServiceLaunch(const std::string &executableDir)
{
    std::string program = host_main::PrintServiceProgram(executableDir);
    // Turns "C:/app/x.exe" into "C:\app\x.exe", the native form.
    std::replace(program.begin(), program.end(), '/', '\\');
    return LaunchRequest{L"runas", win_paths::WideFromUtf8(program), L"-start", SW_HIDE};
}

bool Launch(const LaunchRequest &request)
{
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(
        nullptr, request.verb.c_str(), request.file.c_str(), request.parameters.c_str(), nullptr, request.show));
    // ShellExecuteW reports success as a value above 32; lower values are error codes.
    return result > 32;
}

} // namespace print_service_launcher
