#pragma once
// What the host needs of the operating system, without Qt. Implemented in host/win (Win32)
// and host/posix (Linux). None of these raise; failures give empty values.
#include "service_control.h"

#include <memory>
#include <string>
#include <thread>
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

// A start-up step that runs on a thread of its own beside what the caller does meanwhile.
// Wait() returns once it is done; the destructor waits too.
class BackgroundStep {
public:
    ~BackgroundStep() { Wait(); }
    BackgroundStep(const BackgroundStep &) = delete;
    BackgroundStep &operator=(const BackgroundStep &) = delete;
    void Wait()
    {
        if (_thread.joinable())
            _thread.join();
    }

protected:
    BackgroundStep() = default;
    std::thread _thread;
};

// Loads the shared library at libraryPath with the libraries it needs, one at a time and each
// after those it needs, and keeps it loaded; loading it later finds it in place. Its static
// initialisers run on this step's thread, perhaps before the application object exists. A
// library that cannot be loaded is left to the later load, which reports it. Nothing is loaded
// on Windows.
class LibraryPreload : public BackgroundStep {
public:
    explicit LibraryPreload(const std::string &libraryPath);
};

// Reads the system's font configuration (which fonts there are and the rules for choosing among
// them), which the toolkit's font database otherwise reads when the first text is laid out.
// Nothing to read on Windows, where the toolkit asks the system for its fonts.
class FontConfigurationReading : public BackgroundStep {
public:
    FontConfigurationReading();
};

} // namespace host_platform
