// The host's operating-system layer on Linux.
#include "../common/host_main.h"
#include "../common/host_platform.h"
#include "process_service_manager.h"

#include <fstream>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace host_platform {

std::string GetExecutablePath()
{
    // readlink neither terminates the text nor reports a cut, so a result that fills the buffer
    // may be incomplete and is read again. A path of 300 bytes returns 256 of 256 first; the
    // buffer doubles to 512, and 300 is then accepted.
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        if (std::size_t(n) < buffer.size()) {
            buffer.resize(std::size_t(n));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string GetExecutableDirectory()
{
    return host_main::ExecutableDirectoryOf(GetExecutablePath());
}

std::vector<std::string> GetCommandLineArguments()
{
    // The arguments are separated by zero bytes and the first is the program itself, which is
    // dropped. Empty arguments are kept, and the zero after the last one adds no extra entry.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> arguments;
    std::string argument;
    bool first = true;
    while (std::getline(in, argument, '\0')) {
        if (!first)
            arguments.push_back(argument);
        first = false;
    }
    return arguments;
}

std::shared_ptr<service_control::ServiceManager> ServiceManagerFor(const std::string &executableDir)
{
    // The simulated print service beside the program stands in for the Windows service.
    static std::mutex mutex;
    // One per process; it ends the simulator it started when the process ends.
    static std::shared_ptr<service_control::ServiceManager> current;
    // Held over both the check and the creation, so two threads cannot each make a manager. The
    // first call's folder decides; later calls get the same object whatever they pass.
    std::lock_guard lock(mutex);
    if (!current) {
        const int port = posix_service::PrintServicePort(executableDir);
        current = std::make_shared<posix_service::ProcessServiceManager>(
            executableDir + "/zuno_sim",
            std::vector<std::string>{"--port", std::to_string(port), "--parent-pid", std::to_string(::getpid())},
            executableDir, port);
    }
    return current;
}

void StartPrintService(const std::string &executableDir)
{
    auto manager = ServiceManagerFor(executableDir);
    const auto scm = manager->openManager();
    auto service = manager->openService(scm, service_control::kServiceName);
    // A simulator that already runs, even one started elsewhere and only answering on the port, is
    // not started twice.
    if (service && manager->queryState(service) == service_control::ServiceState::Stopped)
        manager->start(service);
    service_control::CloseAndClear(*manager, service);
}

void PrepareConsole() {}

ComApartment::ComApartment() = default;
ComApartment::~ComApartment() = default;

} // namespace host_platform
