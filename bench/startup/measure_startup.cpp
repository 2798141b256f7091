// Measures start-up on the X display in $DISPLAY: the program ("Quorvane Utility" from a copy
// of the program folder) and a bare Qt window, in alternating runs. For each run: from launch
// to the window being mapped, to its first frame (read from single pixels, so the moment is not
// blurred by the time a whole window takes to read), and to the window's last change of content
// (after which it stays still for a second). Prints the median and the spread (least, greatest)
// of each side and the ratio of the medians. Judges nothing.
//
//   measure_startup [--runs N] [--program-dir DIR] [--bare PATH]
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr auto kStillFor = std::chrono::milliseconds(1000);
constexpr auto kGiveUp = std::chrono::seconds(15);
constexpr auto kPollEvery = std::chrono::milliseconds(4);

struct Run {
    double mappedMs = 0;   // the window is mapped
    double contentMs = 0;  // it first shows anything (not the black of a window never painted)
    double detailMs = 0;   // it first shows more than one colour (the login page, for the program)
    double stillMs = 0;    // its last change
};

// What the window shows: a checksum, and whether it holds anything but black, and more than
// one colour.
struct Frame {
    unsigned long long hash = 0;
    bool content = false;
    bool detail = false;
};

double msSince(Clock::time_point start, Clock::time_point at)
{
    return std::chrono::duration<double, std::milli>(at - start).count();
}

pid_t launch(const std::string &program, const std::string &folder)
{
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        if (!folder.empty() && chdir(folder.c_str()) != 0)
            _exit(126);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        // What the programs print is not the measure's.
        if (FILE *quiet = std::fopen("/dev/null", "w")) {
            dup2(fileno(quiet), 1);
            dup2(fileno(quiet), 2);
        }
        execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    return pid;
}

void end(pid_t pid)
{
    kill(-pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        usleep(10000);
    }
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// What the window shows now; none when it cannot be read.
std::optional<Frame> contentOf(Display *display, Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return std::nullopt;
    XImage *image = XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return std::nullopt;
    Frame frame;
    frame.hash = 1469598103934665603ull;
    const auto *bytes = reinterpret_cast<const unsigned char *>(image->data);
    const std::size_t size = std::size_t(image->bytes_per_line) * std::size_t(image->height);
    const std::uint32_t first = size >= 4 ? std::uint32_t(bytes[0] | bytes[1] << 8 | bytes[2] << 16) : 0;
    for (std::size_t i = 0; i + 3 < size; i += 4) {
        const std::uint32_t pixel = std::uint32_t(bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16);
        frame.content = frame.content || pixel != 0;
        frame.detail = frame.detail || pixel != first;
        frame.hash ^= pixel;
        frame.hash *= 1099511628211ull;
    }
    XDestroyImage(image);
    return frame;
}

// A few single pixels of the window (a grid of 3 x 3 points): whether any is not black, and
// whether they differ. Reading a whole window takes the server several milliseconds, which
// would blur the moment the first frame arrives; single pixels cost a round trip each.
std::optional<Frame> probeOf(Display *display, Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return std::nullopt;
    Frame frame;
    std::optional<unsigned long> first;
    for (int row = 1; row <= 3; ++row) {
        for (int column = 1; column <= 3; ++column) {
            XImage *image = XGetImage(display, window, attributes.width * column / 4, attributes.height * row / 4, 1, 1, AllPlanes, ZPixmap);
            if (!image)
                return std::nullopt;
            const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFFul;
            XDestroyImage(image);
            frame.content = frame.content || pixel != 0;
            frame.detail = frame.detail || (first && pixel != *first);
            if (!first)
                first = pixel;
        }
    }
    return frame;
}

int ignoreErrors(Display *, XErrorEvent *) { return 0; }

std::optional<Run> measure(Display *display, const std::string &program, const std::string &folder)
{
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True);
    const auto start = Clock::now();
    const pid_t pid = launch(program, folder);

    Window window = 0;
    Run run;
    while (!window && Clock::now() - start < kGiveUp) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect && event.xmap.event == root) {
                window = event.xmap.window;
                run.mappedMs = msSince(start, Clock::now());
            }
        }
        if (!window)
            usleep(500);
    }
    if (!window) {
        end(pid);
        return std::nullopt;
    }
    // The first content and the first detail, by whichever reading sees them first.
    const auto noteFirsts = [&](const std::optional<Frame> &frame, Clock::time_point now) {
        if (frame && frame->content && run.contentMs == 0)
            run.contentMs = msSince(start, now);
        if (frame && frame->detail && run.detailMs == 0)
            run.detailMs = msSince(start, now);
    };
    // The first frame, by single pixels; a window that shows one colour only is given a fifth
    // of a second for more before the watch for its last change begins.
    const auto mappedAt = Clock::now();
    while (Clock::now() - mappedAt < kGiveUp) {
        const auto frame = probeOf(display, window);
        const auto now = Clock::now();
        noteFirsts(frame, now);
        if (run.detailMs > 0 || (run.contentMs > 0 && msSince(start, now) - run.contentMs > 200))
            break;
        usleep(200);
    }
    std::optional<unsigned long long> last;
    auto changedAt = Clock::now();
    while (Clock::now() - changedAt < kStillFor && Clock::now() - start < kGiveUp) {
        const auto frame = contentOf(display, window);
        const auto now = Clock::now();
        noteFirsts(frame, now);
        if (frame && frame->hash != last) {
            last = frame->hash;
            changedAt = now;
        }
        usleep(unsigned(std::chrono::duration_cast<std::chrono::microseconds>(kPollEvery).count()));
    }
    run.stillMs = msSince(start, changedAt);
    end(pid);
    XSelectInput(display, root, NoEventMask);
    XSync(display, True);
    return run;
}

struct Spread {
    double median = 0, least = 0, greatest = 0;
};

Spread spreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    Spread s;
    if (values.empty())
        return s;
    const std::size_t n = values.size();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.least = values.front();
    s.greatest = values.back();
    return s;
}

struct Report {
    Spread mapped, content, detail, still;
};

void line(const char *what, const Spread &s)
{
    std::printf("    %-28s median %7.1f ms   spread %7.1f .. %7.1f ms\n", what, s.median, s.least, s.greatest);
}

Report report(const char *side, const std::vector<Run> &runs)
{
    std::vector<double> m, c, d, s;
    for (const Run &r : runs) {
        m.push_back(r.mappedMs);
        c.push_back(r.contentMs);
        d.push_back(r.detailMs);
        s.push_back(r.stillMs);
    }
    Report out{spreadOf(m), spreadOf(c), spreadOf(d), spreadOf(s)};
    std::printf("%s (%zu runs)\n", side, runs.size());
    line("mapped", out.mapped);
    line("first content", out.content);
    line("first detail (not one colour)", out.detail);
    line("still (last change)", out.still);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 11;
    std::string programDir = PROGRAM_DIR_PATH;
    std::string bare = BARE_WINDOW_PATH;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--program-dir" && i + 1 < argc)
            programDir = argv[++i];
        else if (arg == "--bare" && i + 1 < argc)
            bare = argv[++i];
        else if (arg.rfind("--benchmark_min_time", 0) == 0)
            runs = 1; // the brief run of CI: one of each, so the program keeps working
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display (DISPLAY=%s)\n", std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);

    // A copy of the program folder, so the runs leave the build's own folder as it is. Its
    // first start (which sets up the store) is a warm-up, not measured.
    const fs::path copy = fs::temp_directory_path() / ("measure_startup." + std::to_string(getpid()));
    fs::copy(programDir, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    const std::string program = (copy / "Quorvane Utility").string();
    measure(display, program, copy.string());
    measure(display, bare, std::string());

    std::vector<Run> programRuns, bareRuns;
    for (int i = 0; i < runs; ++i) {
        if (auto r = measure(display, bare, std::string()))
            bareRuns.push_back(*r);
        if (auto r = measure(display, program, copy.string()))
            programRuns.push_back(*r);
    }
    fs::remove_all(copy);
    XCloseDisplay(display);

    const Report bareSide = report("bare Qt window", bareRuns);
    const Report programSide = report("Quorvane Utility", programRuns);
    // The program shows its login page with its first detail; the bare window only ever shows
    // one colour, so its first content is its first paint.
    if (bareSide.mapped.median > 0 && bareSide.content.median > 0)
        std::printf("ratio of medians: mapped %.2f, login page shown / bare window painted %.2f\n",
                    programSide.mapped.median / bareSide.mapped.median,
                    programSide.detail.median / bareSide.content.median);
    return programRuns.size() == std::size_t(runs) && bareRuns.size() == std::size_t(runs) ? 0 : 1;
}
