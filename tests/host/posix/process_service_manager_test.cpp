// The Linux stand-in for the print service's system service: a real child process.
#include "common/service_control.h"
#include "posix/process_service_manager.h"
#include "unused_port.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>

using namespace service_control;
using posix_service::ProcessServiceManager;

namespace {

// Gives each test its own scratch program folder with a shell script in the simulator's place. The
// tests build a ProcessServiceManager on that folder, drive it through the service_control
// functions, and compare their results with the manager's childPid() and with whether that process
// exists.
class ProcessServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running side by side apart. Tests within one run
        // share the path, so TearDown has to empty it for the next one.
        dir = std::filesystem::temp_directory_path() / ("process_service_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "config");
        // The script's `exec` lets sleep take over the shell's process id, so ending that one
        // process leaves no sleep behind.
        program = (dir / "zuno_sim").string();
        // A stand-in simulator: it writes where it runs, then waits to be stopped.
        std::ofstream(program) << "#!/bin/sh\npwd > started.txt\nexec sleep 120\n";
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Signal 0 delivers nothing and only asks whether the process exists. The guard matters
    // because kill() takes -1, the childPid() of no child, as every process it may signal. An
    // ended child that was not yet waited for still counts as alive.
    bool alive(pid_t pid) const { return pid > 0 && ::kill(pid, 0) == 0; }

    std::filesystem::path dir;
    std::string program;
};

} // namespace

TEST_F(ProcessServiceTest, StartsQueriesStopsAndRestartsTheSimulator)
{
    // Declared outside the block so the pid outlives the manager, whose destructor runs at the
    // closing brace.
    pid_t first = -1;
    {
        ProcessServiceManager manager(program, {}, dir.string(), hosttest::unusedPort());
        EXPECT_FALSE(QueryServiceRunning(manager, kServiceName));
        EXPECT_EQ(StartServiceAndWait(manager, kServiceName), 1);
        first = manager.childPid();
        EXPECT_TRUE(alive(first));
        EXPECT_TRUE(QueryServiceRunning(manager, kServiceName));

        EXPECT_EQ(StopServiceAndWait(manager, kServiceName), 1);
        EXPECT_FALSE(QueryServiceRunning(manager, kServiceName));
        EXPECT_FALSE(alive(first));

        EXPECT_EQ(RestartService(manager, kServiceName), 1);
        const pid_t second = manager.childPid();
        EXPECT_TRUE(alive(second));
        EXPECT_NE(second, first);

        // Installing finds it running and leaves it alone.
        InstallAndStartService(manager, PrintServiceDefinition(dir.string()));
        EXPECT_EQ(manager.childPid(), second);
        // From here `first` holds the restarted child's pid, the one checked after the manager is
        // gone.
        first = second;
    }
    // The simulator ends with the manager that started it, and it ran in the program folder.
    EXPECT_FALSE(alive(first));
    std::ifstream started(dir / "started.txt");
    std::string where;
    std::getline(started, where);
    // Both sides are resolved because `pwd` and the temp path may name the same folder through
    // different symlinks.
    EXPECT_EQ(std::filesystem::canonical(where), std::filesystem::canonical(dir));
}

TEST_F(ProcessServiceTest, MissingSimulatorIsAServiceThatIsNotInstalled)
{
    ProcessServiceManager manager((dir / "absent").string(), {}, dir.string(), hosttest::unusedPort());
    EXPECT_FALSE(QueryServiceRunning(manager, kServiceName));
    EXPECT_EQ(StartServiceAndWait(manager, kServiceName), 0);
    EXPECT_EQ(RestartService(manager, kServiceName), 0);
    InstallAndStartService(manager, PrintServiceDefinition(dir.string())); // cannot install here
    EXPECT_FALSE(QueryServiceRunning(manager, kServiceName));
    EXPECT_EQ(manager.childPid(), -1);
}

TEST_F(ProcessServiceTest, OnlyTheServiceNameIsKnown)
{
    // The program file exists here, so only the unknown name can make the start fail.
    ProcessServiceManager manager(program, {}, dir.string(), hosttest::unusedPort());
    EXPECT_EQ(StartServiceAndWait(manager, "OTHER"), 0);
    EXPECT_EQ(manager.childPid(), -1);
}

TEST_F(ProcessServiceTest, ASimulatorStartedElsewhereCountsAsRunning)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    // bind() was given port 0, so the system chose a free one; getsockname() reads it back for the
    // manager.
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    // Someone else's simulator: it takes each connection and hangs up.
    std::atomic<bool> serving{true};
    // The 20 ms poll limit lets the loop look at `serving` again; a bare accept() could block
    // forever and hang the join.
    std::thread server([fd, &serving] {
        while (serving) {
            pollfd waiting{fd, POLLIN, 0};
            if (::poll(&waiting, 1, 20) == 1) {
                const int client = ::accept(fd, nullptr, nullptr);
                if (client >= 0)
                    ::close(client);
            }
        }
    });

    ProcessServiceManager manager(program, {}, dir.string(), ntohs(address.sin_port));
    EXPECT_TRUE(QueryServiceRunning(manager, kServiceName));
    EXPECT_EQ(StartServiceAndWait(manager, kServiceName), 1);
    EXPECT_EQ(manager.childPid(), -1); // nothing was started
    // It cannot be stopped from here, and that is reported.
    EXPECT_EQ(StopServiceAndWait(manager, kServiceName), 0);
    // The thread must have ended before the socket is closed, or it would poll a closed
    // descriptor.
    serving = false;
    server.join();
    ::close(fd);
    // The same manager now answers differently, so the state is probed afresh on each query.
    EXPECT_FALSE(QueryServiceRunning(manager, kServiceName));
}

TEST(PrintServicePort, ReadsTheConfiguredPort)
{
    const auto dir = std::filesystem::temp_directory_path() / ("port_config_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "config");
    // Blanks and line ends around the number are accepted, so " 20346 \r\n" gives 20346, while
    // 70000 is refused for exceeding 65535, the highest port.
    struct Case {
        const char *content;
        int port;
    };
    // The same reading as the app's: what is no port is refused (0), not taken in part.
    const Case cases[] = {{"19999", 19999}, {"20345\n", 20345}, {" 20346 \r\n", 20346}, {"47510abc", 0},
                          {"", 0}, {"abc", 0}, {"70000", 0}, {"0", 0}, {"+80", 0}, {"80 81", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.content);
        std::ofstream(dir / "config/port.config") << c.content;
        EXPECT_EQ(posix_service::PrintServicePort(dir.string()), c.port);
    }
    // A missing file differs from an empty one: it gives the default 19999, not 0.
    std::filesystem::remove(dir / "config/port.config");
    EXPECT_EQ(posix_service::PrintServicePort(dir.string()), 19999);
    std::filesystem::remove_all(dir);
}

TEST_F(ProcessServiceTest, WithoutAPortNoServiceIsOfferedOrStarted)
{
    // Port 0 is what PrintServicePort returns for a refused setting; the program itself exists, so
    // only the port stands in the way.
    ProcessServiceManager manager(program, {}, dir.string(), 0);
    EXPECT_EQ(manager.openService(manager.openManager(), kServiceName), 0);
    EXPECT_NE(StartServiceAndWait(manager, kServiceName), 1);
    EXPECT_EQ(manager.childPid(), -1);
}
