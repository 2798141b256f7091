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

// Loads the shared libraries that the library at libraryPath names as its own needs (those the
// system's loader finds by name), one after the other on a thread of its own, and keeps them
// loaded; the library itself is not loaded. Loading it later then finds them in place, so their
// loading runs beside whatever the caller does meanwhile. A library that cannot be found or
// loaded is left to the later load, which reports it. Wait() returns once the thread is done;
// the destructor waits too. Nothing is loaded on Windows.
class LibraryPreload {
public:
    explicit LibraryPreload(const std::string &libraryPath);
    ~LibraryPreload();
    LibraryPreload(const LibraryPreload &) = delete;
    LibraryPreload &operator=(const LibraryPreload &) = delete;
    void Wait();

private:
    std::thread _thread;
};

// The names of the shared libraries an ELF library lists as needed, in its order; empty when
// the file cannot be read or is no ELF library of this machine's kind (always on Windows).
std::vector<std::string> NeededLibraries(const std::string &libraryPath);

} // namespace host_platform
