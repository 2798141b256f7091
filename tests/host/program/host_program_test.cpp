// The whole host program under Xvfb: it starts the print service stand-in, shows its titled
// window at its place and size, closes on a close request; without the app library it shows a
// message and ends with code 1.
#include <ctime>
#include <gtest/gtest.h>
#include "unused_port.h"
// After GoogleTest: Xlib defines macros (None, Bool, Status) that clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Polls pred every 50 ms until it holds or the limit passes.
template <typename Pred>
bool eventually(Pred pred, std::chrono::milliseconds limit = 30s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

std::string readFile(const fs::path &path)
{
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// A private X server for the test.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        _pid = ::fork();
        if (_pid == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                     static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (!number.empty())
            _name = ":" + number;
    }
    ~VirtualDisplay()
    {
        if (_pid > 0) {
            ::kill(_pid, SIGTERM);
            ::waitpid(_pid, nullptr, 0);
        }
    }
    const std::string &name() const { return _name; }

private:
    pid_t _pid = -1;
    std::string _name;
};

struct WindowInfo {
    Window id = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0;
};

std::string titleOf(Display *display, Window window)
{
    Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data)
            == Success
        && data) {
        title.assign(reinterpret_cast<char *>(data), count);
        XFree(data);
    }
    return title;
}

// The viewable top-level window with exactly this title.
std::optional<WindowInfo> findWindow(Display *display, const std::string &title)
{
    Window root = DefaultRootWindow(display), parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return std::nullopt;
    std::optional<WindowInfo> found;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        if (titleOf(display, children[i]) != title)
            continue;
        WindowInfo info;
        info.id = children[i];
        Window child;
        XTranslateCoordinates(display, children[i], root, 0, 0, &info.x, &info.y, &child);
        info.width = unsigned(attributes.width);
        info.height = unsigned(attributes.height);
        found = info;
    }
    if (children)
        XFree(children);
    return found;
}

// What a window manager sends when the operator closes a window.
void requestClose(Display *display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

class HostProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(xvfb.name().empty()) << "Xvfb did not start";
        display = XOpenDisplay(xvfb.name().c_str());
        ASSERT_NE(display, nullptr);
        dir = fs::temp_directory_path() / ("host_program_" + std::to_string(::getpid()) + "_"
                                           + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        layOutProgram();
    }
    void TearDown() override
    {
        if (hostPid > 0) {
            ::kill(hostPid, SIGKILL);
            ::waitpid(hostPid, nullptr, 0);
        }
        if (display)
            XCloseDisplay(display);
        fs::remove_all(dir);
    }

    void layOutProgram()
    {
#ifdef HOST_REAL_APP_DIR
        // The real program folder, app and assets included.
        fs::copy(HOST_REAL_APP_DIR, dir, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        fs::remove(dir / "zuno_sim");
#else
        fs::create_directories(dir / "data");
        fs::copy_file(HOST_APP_LIBRARY, dir / "data/libapp.so");
        fs::copy_file(HOST_PROGRAM_PATH, dir / "Quorvane Utility");
        for (const auto &entry : fs::directory_iterator(fs::path(ENGINE_LIBRARY_PATH).parent_path())) {
            if (entry.path().filename().string().rfind("libengine.so", 0) == 0)
                fs::copy(entry.path(), dir / entry.path().filename(), fs::copy_options::copy_symlinks);
        }
#endif
        fs::create_directories(dir / "data/app_assets/assets");
        std::ofstream(dir / "data/app_assets/assets/VersionConfig.ini") << "{\n  \"version\": \"6.40.10\"\n}\n";
        // The print service's port: one nobody listens on, so the stand-in below is what runs.
        fs::create_directories(dir / "config");
        std::ofstream(dir / "config/port.config") << hosttest::unusedPort();
        // A stand-in for the simulated print service: it notes its process id and waits.
        std::ofstream(dir / "zuno_sim") << "#!/bin/sh\necho $$ > sim.pid\nexec sleep 300\n";
        fs::permissions(dir / "zuno_sim", fs::perms::owner_all);
    }

    void startHost()
    {
        hostPid = ::fork();
        if (hostPid == 0) {
            ::setenv("DISPLAY", xvfb.name().c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
            ::unsetenv("QT_SCALE_FACTOR");
            const std::string output = (dir / "host.out").string();
            ::freopen(output.c_str(), "w", stdout);
            ::freopen((dir / "host.err").string().c_str(), "w", stderr);
            const std::string program = (dir / "Quorvane Utility").string();
            ::execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
            ::_exit(127);
        }
    }

    // The host's exit code, or none while it still runs after the limit.
    std::optional<int> waitForExit(std::chrono::milliseconds limit = 30s)
    {
        int status = 0;
        const bool ended = eventually([&] { return ::waitpid(hostPid, &status, WNOHANG) == hostPid; }, limit);
        if (!ended)
            return std::nullopt;
        hostPid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    bool hostRunning() { return hostPid > 0 && ::waitpid(hostPid, nullptr, WNOHANG) == 0; }

    std::optional<WindowInfo> waitForWindow(const std::string &title)
    {
        std::optional<WindowInfo> window;
        eventually([&] { return (window = findWindow(display, title)).has_value() || !hostRunning(); });
        return window;
    }

    VirtualDisplay xvfb;
    Display *display = nullptr;
    fs::path dir;
    pid_t hostPid = -1;
};

} // namespace

TEST_F(HostProgramTest, ShowsTheTitledWindowAndClosesOnRequest)
{
    startHost();
    const auto window = waitForWindow("Quorvane Utility v6.40.10");
    ASSERT_TRUE(window.has_value()) << readFile(dir / "host.err");
    EXPECT_EQ(window->x, 10);
    EXPECT_EQ(window->y, 10);
    EXPECT_EQ(window->width, 1366u);
    EXPECT_EQ(window->height, 860u);

    // The print service stand-in beside the program was started.
    ASSERT_TRUE(eventually([&] { return fs::exists(dir / "sim.pid") && !readFile(dir / "sim.pid").empty(); }));
    const pid_t simulator = std::stoi(readFile(dir / "sim.pid"));
    EXPECT_EQ(::kill(simulator, 0), 0);
#ifdef HOST_REAL_APP_DIR
    // The real app started: the day's application log holds its start-up lines, and the shell
    // came up on the login route.
    char day[16];
    const std::time_t now = std::time(nullptr);
    std::strftime(day, sizeof day, "%Y-%m-%d", std::localtime(&now));
    const fs::path log = dir / "logs" / (std::string(day) + ".txt");
    EXPECT_TRUE(eventually([&] { return readFile(log).find("sate: unauthenticated") != std::string::npos; }))
        << readFile(dir / "host.out");
    EXPECT_NE(readFile(log).find("init log txt end"), std::string::npos);
    EXPECT_NE(readFile(log).find("build root view"), std::string::npos);
#else
    // The app's service check went over the channel to the host and back.
    EXPECT_TRUE(eventually([&] { return readFile(dir / "host.out").find("app: zero -> ") != std::string::npos; }));
    const std::string out = readFile(dir / "host.out");
    EXPECT_NE(out.find("===== printer_initialize ======="), std::string::npos);
    EXPECT_NE(out.find("app: IsServiceRunning -> true"), std::string::npos) << out;
    EXPECT_NE(out.find("app: zero -> not implemented"), std::string::npos) << out;
#endif

    requestClose(display, window->id);
    EXPECT_EQ(waitForExit(), std::optional<int>(0)) << readFile(dir / "host.err");
    // The simulated service ends with the program that started it.
    EXPECT_TRUE(eventually([&] { return ::kill(simulator, 0) != 0; }, 10s));
}

TEST_F(HostProgramTest, TitleWithoutVersionFile)
{
    fs::remove(dir / "data/app_assets/assets/VersionConfig.ini");
    startHost();
    const auto window = waitForWindow("Quorvane Utility");
    ASSERT_TRUE(window.has_value()) << readFile(dir / "host.err");
    requestClose(display, window->id);
    EXPECT_EQ(waitForExit(), std::optional<int>(0));
}

TEST_F(HostProgramTest, MissingAppLibraryShowsAMessageAndEndsWithCodeOne)
{
    fs::remove(dir / "data/libapp.so");
    startHost();
    // The message box carries the product name; the main window never appears.
    const auto message = waitForWindow("Quorvane Utility");
    ASSERT_TRUE(message.has_value()) << readFile(dir / "host.err");
    EXPECT_FALSE(findWindow(display, "Quorvane Utility v6.40.10").has_value());
    EXPECT_TRUE(hostRunning());
    requestClose(display, message->id);
    EXPECT_EQ(waitForExit(), std::optional<int>(1));
    EXPECT_NE(readFile(dir / "host.err").find("libapp.so is missing"), std::string::npos);
}
