/*
 * Presents a child process through the service manager interface. Handles are fixed numbers with 0
 * for failure and hold no resources, so close has nothing to release. The state is _child and
 * _stopSent, guarded by _mutex; queryState, start and sendStop first call childAlive, which reaps
 * an ended child and resets both. The port is probed only when no child of this object is alive.
 */
#include "process_service_manager.h"

#include "engine/port_config.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <iostream>
#include <iterator>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace posix_service {

using service_control::ServiceState;

namespace {
// Both differ from 0, the failure value, and from each other, so a manager handle passed as a
// service is rejected.
constexpr service_control::ServiceManager::Handle kManager = 1;
constexpr service_control::ServiceManager::Handle kService = 2;
} // namespace

ProcessServiceManager::ProcessServiceManager(std::string program, std::vector<std::string> arguments,
                                             std::string workingDir, int port)
    : _program(std::move(program)), _arguments(std::move(arguments)), _workingDir(std::move(workingDir)), _port(port)
{
}

ProcessServiceManager::~ProcessServiceManager()
{
    std::lock_guard lock(_mutex);
    // A simulator started by someone else is left running, since _child does not refer to it.
    if (!childAlive())
        return;
    ::kill(_child, SIGTERM);
    // The child gets about two seconds (50 waits of 40 ms) to end after SIGTERM before it is
    // killed.
    for (int i = 0; i < 50; ++i) {
        if (::waitpid(_child, nullptr, WNOHANG) == _child)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    ::kill(_child, SIGKILL);
    ::waitpid(_child, nullptr, 0);
}

bool ProcessServiceManager::childAlive()
{
    // Keeps -1 away from waitpid and kill, where it would mean any child or every process that may
    // be signalled.
    if (_child <= 0)
        return false;
    // With WNOHANG, 0 means still running. The pid (just reaped) or an error means there is no
    // child left, and the number is forgotten because the system may give it to another process.
    if (::waitpid(_child, nullptr, WNOHANG) == 0)
        return true;
    _child = -1;
    _stopSent = false;
    return false;
}

bool ProcessServiceManager::portAnswers() const
{
    if (_port <= 0)
        return false;
    // A non-blocking connect with a short limit: a listener that does not accept must not hold
    // the service worker.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(_port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool connected = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    if (!connected && errno == EINPROGRESS) {
        // The socket turns writable when the attempt finishes, whether it succeeded or was
        // refused; SO_ERROR tells which. No result within 300 ms counts as no answer.
        pollfd waiting{fd, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof error;
        connected = ::poll(&waiting, 1, 300) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0
                    && error == 0;
    }
    ::close(fd);
    return connected;
}

service_control::ServiceManager::Handle ProcessServiceManager::openManager()
{
    return kManager;
}

service_control::ServiceManager::Handle ProcessServiceManager::openService(Handle manager, const std::string &name)
{
    // A port of 0, which PrintServicePort returns for an unusable file, makes the service look not
    // installed.
    if (manager != kManager || name != service_control::kServiceName || _port <= 0)
        return 0;
    return ::access(_program.c_str(), X_OK) == 0 ? kService : 0;
}

std::optional<ServiceState> ProcessServiceManager::queryState(Handle service)
{
    if (service != kService)
        return std::nullopt;
    std::lock_guard lock(_mutex);
    // A live child counts as running even before its port answers. After a stop it stays pending
    // until it has ended; the port then decides.
    if (childAlive())
        return _stopSent ? ServiceState::StopPending : ServiceState::Running;
    return portAnswers() ? ServiceState::Running : ServiceState::Stopped;
}

bool ProcessServiceManager::start(Handle service)
{
    if (service != kService)
        return false;
    std::lock_guard lock(_mutex);
    // A live child counts as started, so this object never has two.
    if (childAlive())
        return true;
    std::vector<std::string> argv{_program};
    argv.insert(argv.end(), _arguments.begin(), _arguments.end());
    // These pointers lead into the strings of argv, which must be complete by now: growing it
    // later could move the text. posix_spawn also needs the closing null.
    std::vector<char *> raw;
    for (auto &a : argv)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Changes the folder in the child only; the host keeps its own.
    if (!_workingDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, _workingDir.c_str());
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, _program.c_str(), &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    _child = pid;
    _stopSent = false;
    return true;
}

bool ProcessServiceManager::sendStop(Handle service)
{
    if (service != kService)
        return false;
    std::lock_guard lock(_mutex);
    // Also false for a simulator that queryState reports as running only because its port answers.
    if (!childAlive())
        return false;
    _stopSent = ::kill(_child, SIGTERM) == 0;
    return _stopSent;
}

service_control::ServiceManager::Handle ProcessServiceManager::create(Handle, const service_control::ServiceDefinition &)
{
    return 0;
}

bool ProcessServiceManager::setFailureActions(Handle, const service_control::ServiceDefinition &)
{
    return false;
}

void ProcessServiceManager::close(Handle) {}

void ProcessServiceManager::sleepMs(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Does not check the child: the pid of one that has ended stays here until the next childAlive.
pid_t ProcessServiceManager::childPid() const
{
    std::lock_guard lock(_mutex);
    return _child;
}

int PrintServicePort(const std::string &executableDir)
{
    const std::string path = executableDir + "/config/port.config";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return port_config::kDefaultPort;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (const std::optional<int> port = port_config::portFromText(text))
        return *port;
    std::cerr << path << " holds no port number: \"" << text << "\"; the print service is not started" << std::endl;
    return 0;
}

} // namespace posix_service
