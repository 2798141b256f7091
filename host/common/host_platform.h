#pragma once
// What the host needs of the operating system, without Qt. Implemented in host/win (Win32)
// and host/posix (Linux). None of these raise; failures give empty values.
#include "service_control.h"

#include <memory>
#include <string>
#include <vector>

namespace host_platform {

// The full path of the running program (UTF-8), no length limit; empty when unknown.
std::string GetExecutablePath();

// The program's folder with "/" separators and no trailing "/".
std::string GetExecutableDirectory();

// The program's command-line arguments without the program name (UTF-8).
std::vector<std::string> GetCommandLineArguments();

// Starts the print service program beside the host and does not wait; the outcome is not
// examined (the app finds the service through the service-control channel).
void StartPrintService(const std::string &executableDir);

// The service manager the service-control channel works on (one per process).
std::shared_ptr<service_control::ServiceManager> ServiceManagerFor(const std::string &executableDir);

// Console for diagnostics and COM for the GUI thread (Windows only; nothing elsewhere).
void PrepareConsole();
class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;

private:
    bool _initialised = false;
};

} // namespace host_platform
