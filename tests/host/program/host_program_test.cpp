// The whole host program under Xvfb: it starts the print service stand-in, shows its titled
// window at its place and size, closes on a close request; without the app library it shows a
// message and ends with code 1. With the real app, an operator logs in and connects the USB
// printers of the simulated print service through real pointer and key input.
#include <gtest/gtest.h>
#include "unused_port.h"
// After GoogleTest: Xlib defines macros (None, Bool, Status) that clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include "program/operator_input.h"
#include "program/store_file.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

#ifdef HOST_REAL_APP_DIR
// The first password of the seeded account "admin" while the program's settings leave it as it ships.
const std::string kInitialAdminPassword = "804972";
#endif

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
            // No desktop session: a session bus nobody serves, so the program's secret store
            // answers at once that it has none (no keyring daemon is started or asked).
            ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir / "no_session_bus").string()).c_str(), 1);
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

#ifdef HOST_REAL_APP_DIR
    // The simulated print service of the program folder in place of the stand-in: the host
    // starts it with its demo devices.
    void useRealPrintService()
    {
        fs::remove(dir / "zuno_sim");
        fs::copy(fs::path(HOST_REAL_APP_DIR) / "zuno_sim", dir / "zuno_sim", fs::copy_options::copy_symlinks);
    }

    // The application log: the program's day files, oldest first.
    std::string applicationLog() const
    {
        std::vector<fs::path> days;
        if (fs::exists(dir / "logs"))
            for (const auto &entry : fs::directory_iterator(dir / "logs"))
                if (entry.path().extension() == ".txt")
                    days.push_back(entry.path());
        std::sort(days.begin(), days.end());
        std::string text;
        for (const auto &day : days)
            text += readFile(day);
        return text;
    }

    bool logHas(const std::string &line) const { return applicationLog().find(line) != std::string::npos; }

    bool waitForLog(const std::string &line, std::chrono::milliseconds limit = 60s)
    {
        return eventually([&] { return logHas(line) || !hostRunning(); }, limit) && logHas(line);
    }

    // The screen as the operator sees it, kept as /tmp/e2e_<name>.png for a person to look at
    // (not a check: without the tool the test goes on).
    void screenshot(const std::string &name) const
    {
        const std::string command = "import -display " + xvfb.name() + " -window root /tmp/e2e_" + name + ".png";
        if (std::system(command.c_str()) != 0)
            std::cerr << "no screenshot: " << command << std::endl;
    }

    fs::path storeFile() const { return dir / "ostrandDatabases/orm.db"; }

    // Rows of the program's store, waiting until the query gives what pred wants.
    hosttest::StoreRows storeRowsWhen(const std::string &sql, const std::function<bool(const hosttest::StoreRows &)> &pred,
                                      std::chrono::milliseconds limit = 60s)
    {
        hosttest::StoreRows last;
        eventually(
            [&] {
                if (const auto rows = store.query(storeFile(), sql))
                    last = *rows;
                return pred(last);
            },
            limit);
        return last;
    }

    // Starts the program with the real print service and waits for its login screen.
    void startAtLogin()
    {
        ASSERT_TRUE(input.available()) << "the XTEST library is missing";
        ASSERT_TRUE(store.available()) << "the SQLite library is missing";
        useRealPrintService();
        startHost();
        const auto shown = waitForWindow("Quorvane Utility v6.40.10");
        ASSERT_TRUE(shown.has_value()) << readFile(dir / "host.err");
        window = *shown;
        // The form takes input once the start-up check has run.
        ASSERT_TRUE(waitForLog("Login check: ")) << readFile(dir / "host.err");
    }

    // A point of the window on the screen.
    void clickAt(int x, int y) { input.click(display, window.x + x, window.y + y); }

    struct LoginControls {
        hosttest::Band username, password, database;
        int centre = 0;
        int buttonY = 0;
    };

    // The login form as it is drawn: three light fields in a column centred in the window, and
    // the login button below the third (its layout: 18 pixels apart, 50 high).
    std::optional<LoginControls> findLoginControls()
    {
        std::optional<LoginControls> found;
        eventually([&] {
            const hosttest::WindowPixels pixels(display, window.id, window.width, window.height);
            if (!pixels.valid())
                return false;
            LoginControls controls;
            controls.centre = int(window.width) / 2;
            const auto bands = pixels.bands(controls.centre - 140, controls.centre + 140, 30, true);
            if (bands.size() != 3)
                return false;
            controls.username = bands[0];
            controls.password = bands[1];
            controls.database = bands[2];
            controls.buttonY = controls.database.bottom + 18 + 25;
            found = controls;
            return true;
        });
        return found;
    }

    int loginAttempts() const { return countOf(applicationLog(), "用户名:"); }

    static int countOf(const std::string &text, const std::string &part)
    {
        int count = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
            ++count;
        return count;
    }

    // What an operator does: click into the password field, replace its text, press the login
    // button. Input the form does not take yet (its start-up overlay) is given again until the
    // program starts a login attempt. True when it did.
    bool logIn(const std::string &password)
    {
        const auto controls = findLoginControls();
        if (!controls)
            return false;
        const int before = loginAttempts();
        return eventually(
            [&] {
                clickAt(controls->centre, controls->password.middle());
                input.press(display, XK_a, true);
                input.type(display, password);
                clickAt(controls->centre, controls->buttonY);
                return eventually([&] { return loginAttempts() > before; }, 5s);
            },
            60s);
    }

    // The settings navigation as it is drawn: the solid side menu on the left, the white page of
    // the shown entry filling the rest of the row; the page's left edge, or none while it is not
    // shown (the same in two looks, so a frame in the middle of a redraw does not count).
    std::optional<int> settingsPageLeft()
    {
        const hosttest::WindowPixels pixels(display, window.id, window.width, window.height);
        if (!pixels.valid())
            return std::nullopt;
        const int y = pixels.height() * 3 / 4;
        const int left = pixels.firstLight(0, y);
        if (left < 100 || left > pixels.width() / 3)
            return std::nullopt;
        int lightCount = 0;
        for (int x = left; x < pixels.width(); ++x)
            lightCount += hosttest::WindowPixels::light(pixels.at(x, y)) ? 1 : 0;
        if (lightCount * 10 < (pixels.width() - left) * 9)
            return std::nullopt;
        return left;
    }

    std::optional<int> findSettingsPage()
    {
        std::optional<int> left;
        eventually([&] {
            const auto first = settingsPageLeft();
            std::this_thread::sleep_for(200ms);
            left = settingsPageLeft();
            return first && first == left;
        });
        return left;
    }

    struct DeviceListControls {
        int left = 0;
        hosttest::Band buttonRow; // the one-key button on the left, connect and disconnect on the right
        hosttest::Band tabs;
        int oneKeyX = 0;
        int connectX = 0;
    };

    // The device list as it is drawn on the settings page: its first two solid rows at the left
    // are the one-key button and the group tabs; the connect button is the last but one solid
    // run of the button row.
    std::optional<DeviceListControls> findDeviceList()
    {
        std::optional<DeviceListControls> found;
        eventually([&] {
            const auto left = findSettingsPage();
            if (!left)
                return false;
            const hosttest::WindowPixels pixels(display, window.id, window.width, window.height);
            const auto rows = pixels.bands(*left + 20, *left + 150, 20, false);
            if (rows.size() < 2 || rows[0].height() > 60 || rows[1].height() > 60)
                return false;
            DeviceListControls controls{*left, rows[0], rows[1], *left + 80, 0};
            std::vector<std::pair<int, int>> runs; // solid runs of the button row, above its titles
            const int y = controls.buttonRow.top + 4;
            for (int x = *left; x < pixels.width(); ++x) {
                const bool dark = !hosttest::WindowPixels::light(pixels.at(x, y));
                if (dark && (runs.empty() || runs.back().second != x))
                    runs.emplace_back(x, x + 1);
                else if (dark)
                    runs.back().second = x + 1;
            }
            std::erase_if(runs, [](const auto &run) { return run.second - run.first < 40; });
            if (runs.size() != 3)
                return false;
            controls.connectX = (runs[1].first + runs[1].second) / 2;
            found = controls;
            return true;
        });
        return found;
    }

    // The tick boxes of the device rows under the group tabs, top to bottom: the runs of rows with
    // dark pixels just inside the page's left edge, where a box has its left side (the group's
    // title and the column titles start further right).
    std::vector<hosttest::Band> deviceTickBoxes(const DeviceListControls &list)
    {
        const hosttest::WindowPixels pixels(display, window.id, window.width, window.height);
        std::vector<hosttest::Band> boxes;
        int start = -1;
        for (int y = list.tabs.bottom; y <= pixels.height(); ++y) {
            bool marked = false;
            for (int x = list.left + 6; y < pixels.height() && x < list.left + 15 && !marked; ++x)
                marked = !hosttest::WindowPixels::light(pixels.at(x, y));
            if (marked && start < 0)
                start = y;
            if (!marked && start >= 0) {
                if (y - start >= 8 && y - start <= 24)
                    boxes.push_back(hosttest::Band{start, y});
                start = -1;
            }
        }
        return boxes;
    }

    // The lines of the settings navigation's side menu, top to bottom: the user header, the
    // entries, the log-out button.
    std::vector<hosttest::Band> menuLines(const DeviceListControls &list)
    {
        const hosttest::WindowPixels pixels(display, window.id, window.width, window.height);
        if (!pixels.valid())
            return {};
        const std::uint32_t background = pixels.at(4, pixels.height() / 2);
        auto lines = pixels.bandsUnlike(background, 20, list.left - 20);
        std::erase_if(lines, [](const hosttest::Band &line) { return line.height() < 6; });
        return lines;
    }

    std::optional<size_t> menuEntryCount(const DeviceListControls &list)
    {
        const auto lines = menuLines(list);
        if (lines.size() < 2)
            return std::nullopt;
        return lines.size() - 2;
    }

    // Logs in as the seeded administrator and waits for the device list.
    void logInAsAdmin()
    {
        startAtLogin();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(logIn(kInitialAdminPassword)) << applicationLog();
        ASSERT_TRUE(waitForLog("***_getDeviceList*** end")) << applicationLog();
        ASSERT_TRUE(findSettingsPage().has_value());
    }

    int logCount(const std::string &line) const { return countOf(applicationLog(), line); }

    bool waitForLogCount(const std::string &line, int count, std::chrono::milliseconds limit = 60s)
    {
        return eventually([&] { return logCount(line) >= count || !hostRunning(); }, limit) && logCount(line) >= count;
    }

    hosttest::OperatorInput input;
    hosttest::StoreFile store;
    WindowInfo window;
#endif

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
    EXPECT_TRUE(waitForLog("sate: unauthenticated")) << readFile(dir / "host.out");
    EXPECT_TRUE(logHas("init log txt end"));
    EXPECT_TRUE(logHas("build root view"));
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

#ifndef HOST_REAL_APP_DIR
TEST_F(HostProgramTest, AnExceptionWhilePaintingReachesTheAppsHandlerAndTheProgramGoesOn)
{
    ::setenv("HOST_TEST_APP_FAILING_PAINT", "1", 1);
    startHost();
    ::unsetenv("HOST_TEST_APP_FAILING_PAINT");
    const auto window = waitForWindow("Quorvane Utility v6.40.10");
    ASSERT_TRUE(window.has_value()) << readFile(dir / "host.err");
    EXPECT_TRUE(eventually([&] {
        return readFile(dir / "host.out").find("app: event error -> paint failed") != std::string::npos || !hostRunning();
    })) << readFile(dir / "host.out");
    // Still serving: the app's channel calls are answered and the window closes on request.
    EXPECT_TRUE(eventually([&] { return readFile(dir / "host.out").find("app: zero -> ") != std::string::npos; }));
    ASSERT_TRUE(hostRunning()) << readFile(dir / "host.err");
    requestClose(display, window->id);
    EXPECT_EQ(waitForExit(), std::optional<int>(0)) << readFile(dir / "host.err");
}
#endif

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


#ifdef HOST_REAL_APP_DIR

// Typed into the login page: the seeded store is made on the first login, the account's
// password is kept only as a verifier, and the settings navigation comes up on the device list.
// Its log-out button leads back to a login page that logs in again.
TEST_F(HostProgramTest, OperatorLogsInAsAdminAndSeesTheDeviceList)
{
    startAtLogin();
    ASSERT_FALSE(HasFatalFailure());
    screenshot("login");
    ASSERT_TRUE(logIn(kInitialAdminPassword)) << applicationLog();
    EXPECT_TRUE(waitForLog("用户名:admin"));
    EXPECT_TRUE(waitForLog("toast: Login successful")) << applicationLog();
    // The settings navigation: the device list of the account's groups is loaded and drawn.
    EXPECT_TRUE(waitForLog("***_getDeviceList*** end")) << applicationLog();
    const auto list = findDeviceList();
    ASSERT_TRUE(list.has_value()) << "the settings navigation is not shown";
    // With no printer connected: device list, automatic settings, logs and help.
    EXPECT_EQ(menuEntryCount(*list), std::optional<size_t>(4));
    screenshot("settings_navigation");

    const auto users = storeRowsWhen("SELECT userName, type, group_ids, password FROM User ORDER BY id",
                                     [](const hosttest::StoreRows &rows) { return rows.size() == 2; });
    ASSERT_EQ(users.size(), 2u) << "no seeded accounts in " << storeFile();
    EXPECT_EQ(users[0][0], "testAdmin");
    EXPECT_EQ(users[1][0], "admin");
    EXPECT_EQ(users[1][2], "1,2,3,4,6");
    for (const auto &user : users) {
        EXPECT_FALSE(user[3].empty());
        EXPECT_EQ(user[3].find(kInitialAdminPassword), std::string::npos) << "a password is stored readable";
        EXPECT_NE(user[3], "618") << "a password is stored readable";
    }
    const auto groups = storeRowsWhen("SELECT id, type FROM tb_group ORDER BY id",
                                      [](const hosttest::StoreRows &rows) { return rows.size() == 4; });
    EXPECT_EQ(groups, (hosttest::StoreRows{{"1", "0"}, {"3", "1"}, {"4", "2"}, {"6", "3"}}));
    // The password typed is in no log line (the digits of a time stamp's microseconds aside).
    const std::string log = applicationLog();
    for (auto at = log.find(kInitialAdminPassword); at != std::string::npos; at = log.find(kInitialAdminPassword, at + 1))
        EXPECT_TRUE(at > 0 && log[at - 1] == '.' && log.compare(at + kInitialAdminPassword.size(), 1, "]") == 0)
            << "the password is in the log: " << log.substr(at > 40 ? at - 40 : 0, 80);

    // The menu's log-out button brings a fresh login page, from which the operator logs in again.
    const auto lines = menuLines(*list);
    ASSERT_GE(lines.size(), 2u);
    clickAt(list->left / 2, lines.back().middle());
    EXPECT_TRUE(waitForLog("toast: 退出成功")) << applicationLog();
    EXPECT_TRUE(waitForLogCount("Login check: ", 2)) << applicationLog();
    ASSERT_TRUE(findLoginControls().has_value()) << "the login page is not shown again";
    screenshot("logged_out");
    const int loads = logCount("***_getDeviceList*** end");
    ASSERT_TRUE(logIn(kInitialAdminPassword)) << applicationLog();
    EXPECT_TRUE(waitForLogCount("***_getDeviceList*** end", loads + 1)) << applicationLog();
    EXPECT_TRUE(findDeviceList().has_value()) << "the settings navigation is not shown again";
}

// A login with a wrong password shows the failure and leaves the login page usable: the right
// password typed afterwards logs in. (An attempt while one runs is not taken, so a second
// attempt proves the first has ended.)
TEST_F(HostProgramTest, WrongPasswordsDoNotLogIn)
{
    startAtLogin();
    ASSERT_FALSE(HasFatalFailure());
    for (const std::string wrong : {"804973", "618"}) {
        SCOPED_TRACE(wrong);
        const int failures = logCount("toast: Login failed");
        ASSERT_TRUE(logIn(wrong)) << applicationLog();
        EXPECT_TRUE(waitForLogCount("toast: Login failed", failures + 1)) << applicationLog();
    }
    screenshot("login_failed");
    EXPECT_FALSE(logHas("toast: Login successful"));
    EXPECT_FALSE(logHas("***_getDeviceList*** Start"));
    EXPECT_FALSE(settingsPageLeft().has_value());

    ASSERT_TRUE(logIn(kInitialAdminPassword)) << applicationLog();
    EXPECT_TRUE(waitForLog("***_getDeviceList*** end")) << applicationLog();
    EXPECT_TRUE(findSettingsPage().has_value());
    EXPECT_EQ(logCount("toast: Login failed"), 2);
}

// The one-key USB connect adds the print service's two USB printers (not its network one) to
// the USB group and ticks them; being of two models they are not connected together. With one
// of them unticked, the connect button connects the other: its resolution is read, its row
// updated and the menu offers its pages. The program then closes with it connected.
TEST_F(HostProgramTest, OneKeyConnectAddsTheUsbPrintersAndConnectConnectsOne)
{
    logInAsAdmin();
    ASSERT_FALSE(HasFatalFailure());
    const auto list = findDeviceList();
    ASSERT_TRUE(list.has_value());

    clickAt(list->oneKeyX, list->buttonRow.middle());
    ASSERT_TRUE(waitForLog("一键连接 刷新设备列表成功")) << applicationLog();
    const auto devices = storeRowsWhen("SELECT sn, model, interface, group_id, version FROM tb_device ORDER BY sn",
                                       [](const hosttest::StoreRows &rows) { return rows.size() == 2; });
    EXPECT_EQ(devices, (hosttest::StoreRows{{"QL203A0001", "QL-203", "0", "1", "1.0.5"},
                                            {"QL300B0002", "QL-300", "0", "1", "2.1.0"}}));
    EXPECT_TRUE(waitForLog("toast: Please select devices of the same model")) << applicationLog();
    EXPECT_FALSE(logHas("***openAsyncTask*** 开始连接打印机"));

    // Both rows are shown ticked; the operator unticks the first.
    std::vector<hosttest::Band> boxes;
    ASSERT_TRUE(eventually([&] { return (boxes = deviceTickBoxes(*list)).size() == 2; })) << boxes.size() << " boxes";
    screenshot("one_key_added");
    // The untick is announced (the list itself is not read again for a tick).
    const std::string announced = "设备列表监听 listen:connectPrinterCount Change,Start refresh Device List event";
    const int announcements = logCount(announced);
    clickAt(list->left + 15, boxes[0].middle());
    ASSERT_TRUE(waitForLogCount(announced, announcements + 1)) << applicationLog();

    const auto before = store.query(storeFile(), "SELECT sn, update_time FROM tb_device ORDER BY sn");
    ASSERT_TRUE(before.has_value());
    clickAt(list->connectX, list->buttonRow.middle());
    ASSERT_TRUE(waitForLog("********openAsyncTask******** end update printerIdMap")) << applicationLog();
    EXPECT_EQ(logCount("***openAsyncTask*** 开始连接打印机"), 1);
    // The connected printer's row has its new update time; the other's is as it was.
    const auto after = storeRowsWhen("SELECT sn, update_time FROM tb_device ORDER BY sn",
                                     [&](const hosttest::StoreRows &rows) { return rows.size() == 2 && rows != *before; });
    ASSERT_EQ(after.size(), 2u);
    const bool first = after[0][1] != (*before)[0][1];
    EXPECT_NE(first, after[1][1] != (*before)[1][1]) << "exactly one printer is connected";
    // The settings navigation reads the resolution of the connected model from the service.
    const std::string dpi = first ? "203" : "300";
    EXPECT_TRUE(waitForLog("menu 监听打印机数量变化 connectedPrinterDpi-》" + dpi)) << applicationLog();
    EXPECT_TRUE(waitForLog("menu 监听打印机数量变化 实际有变化 _connectedPrinterCount-》0 event->1")) << applicationLog();
    // The menu offers the pages of the connected model, at least its admin tools.
    std::optional<size_t> entries;
    EXPECT_TRUE(eventually([&] { return (entries = menuEntryCount(*list)).value_or(0) >= 5; }))
        << (entries ? *entries : 0) << " menu entries";
    screenshot("connected");

    // Closing the window with a printer connected closes it at the service in time and ends.
    const std::string opened = "End read printerStatus printerStatus->";
    const std::string log = applicationLog();
    const auto idAt = log.find("  printerId ", log.find(opened));
    ASSERT_NE(idAt, std::string::npos) << log;
    const std::string printerId = log.substr(idAt + 12, log.find('\n', idAt) - idAt - 12);
    ASSERT_FALSE(printerId.empty());
    requestClose(display, window.id);
    EXPECT_EQ(waitForExit(), std::optional<int>(0)) << readFile(dir / "host.err");
    EXPECT_TRUE(logHas("*** printerClose ***  success. printerId:" + printerId)) << printerId << "\n" << applicationLog();
    EXPECT_TRUE(logHas("监听Application is closing (Window close event)"));
    EXPECT_FALSE(logHas("closing the printers did not finish in time")) << applicationLog();
    EXPECT_FALSE(logHas("closing the printers failed")) << applicationLog();
}

#endif
