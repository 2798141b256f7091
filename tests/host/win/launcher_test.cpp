// Starting the print service program at start-up.
#include "common/host_platform.h"
#include "win/print_service_launcher.h"
#include "win/win_paths.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace print_service_launcher;

// Checks the launch of the print service program in two steps: the request built from a folder,
// which can be compared field by field without starting anything, and the launch itself. The
// launched program is a separate process, so its start is seen only through the file it writes
// beside itself, which holds its command line.
TEST(PrintServiceLauncher, RequestIsElevatedHiddenWithStart)
{
    struct Case {
        std::string folder;
        std::wstring file;
    };
    // Forward slashes become backslashes throughout, including the leading pair of a network
    // share, and a folder with spaces gets no quotes.
    const Case cases[] = {
        {"C:/Tools/App", L"C:\\Tools\\App\\server\\ZUNO.exe"},
        {"C:/Program Files/Quorvane Utility", L"C:\\Program Files\\Quorvane Utility\\server\\ZUNO.exe"},
        {"//server/share/app", L"\\\\server\\share\\app\\server\\ZUNO.exe"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        const LaunchRequest request = PrintServiceLaunch(c.folder);
        EXPECT_EQ(request.verb, L"runas");
        EXPECT_EQ(request.file, c.file);
        EXPECT_EQ(request.parameters, L"-start");
        EXPECT_EQ(request.show, SW_HIDE);
    }
}

TEST(PrintServiceLauncher, StartsTheProgramBesideTheHost)
{
    const std::filesystem::path marker =
        std::filesystem::u8path(host_platform::GetExecutableDirectory() + "/server/launched.txt");
    // A marker left by an earlier run would satisfy the wait below without any launch.
    std::filesystem::remove(marker);

    host_platform::StartPrintService(host_platform::GetExecutableDirectory());

    // The marker is written by the other process in its own time, so it is polled for up to 60
    // seconds.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(marker) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(std::filesystem::exists(marker));
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // let the writer close it
    std::ifstream in(marker, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string raw = bytes.str();
    // The file holds raw UTF-16 units without a terminator, so the length comes from the byte
    // count: 40 bytes make 20 characters.
    const std::wstring commandLine(reinterpret_cast<const wchar_t *>(raw.data()), raw.size() / sizeof(wchar_t));
    EXPECT_NE(commandLine.find(L"ZUNO.exe"), std::wstring::npos) << win_paths::Utf8FromUtf16(commandLine.c_str());
    EXPECT_NE(commandLine.find(L"-start"), std::wstring::npos) << win_paths::Utf8FromUtf16(commandLine.c_str());
}

TEST(PrintServiceLauncher, MissingProgramIsNoFailureOfTheHost)
{
    // Nothing is raised and nothing is started; the answer tells the shell refused it.
    EXPECT_FALSE(Launch(PrintServiceLaunch("C:/no/such/folder")));
}
