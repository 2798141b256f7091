// The program path and command line from the Win32 API.
#include "common/host_main.h"
#include "common/host_platform.h"
#include "win/win_paths.h"

#include <gtest/gtest.h>

#include <windows.h>

// Compares the path helpers with what Windows itself reports, and the command line splitter with a
// table of quoting cases. The path checks rely on the test program's file name, and the last
// command line check on the arguments it was started with. Text goes out as UTF-8 and comes in as
// UTF-16, so several cases carry non-ASCII letters.
TEST(WinPaths, ProgramPathAndFolder)
{
    const std::string path = host_platform::GetExecutablePath();
    ASSERT_GT(path.size(), 3u);
    EXPECT_EQ(path.substr(1, 2), ":\\") << path;
    // The name with its leading backslash is 20 characters long; the same 20 are cut off below to
    // get the folder.
    EXPECT_EQ(path.substr(path.size() - 20), "\\wine_host_tests.exe") << path;

    const std::string folder = host_platform::GetExecutableDirectory();
    EXPECT_EQ(folder.find('\\'), std::string::npos) << folder;
    EXPECT_NE(folder.back(), '/');
    std::string expected = path.substr(0, path.size() - 20);
    for (auto &c : expected)
        c = c == '\\' ? '/' : c;
    EXPECT_EQ(folder, expected);
}

TEST(WinPaths, ModuleFileNameIsWholeAndMatchesTheSystem)
{
    const std::wstring wide = win_paths::ModuleFileName();
    // Enough only for a path shorter than MAX_PATH; a longer one would be cut here and the
    // comparison would fail.
    wchar_t small[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, small, MAX_PATH);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(wide, std::wstring(small, length));
    EXPECT_EQ(wide.find(L'\0'), std::wstring::npos);
}

TEST(WinPaths, SplitCommandLineFollowsTheSystemRules)
{
    struct Case {
        const wchar_t *line;
        std::vector<std::string> arguments;
    };
    // The program name is dropped. Backslashes are literal unless a quote follows: two before a
    // quote give one backslash and the quote still groups, while a single one makes the quote
    // literal. An empty pair of quotes counts as an argument.
    const Case cases[] = {
        {L"prog", {}},
        {L"prog a b", {"a", "b"}},
        {L"prog  a\t b ", {"a", "b"}},
        {L"prog \"a b\" c", {"a b", "c"}},
        {L"\"C:\\Program Files\\Quorvane Utility.exe\" --x", {"--x"}},
        {L"prog a\\b c\\\\d", {"a\\b", "c\\\\d"}},
        {L"prog \"a\\\"b\"", {"a\"b"}},
        {L"prog a\\\\\"b c\"", {"a\\b c"}},
        {L"prog \"\"", {""}},
        {L"prog caf\u00E9 \u4E2D", {"caf\xC3\xA9", "\xE4\xB8\xAD"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(win_paths::Utf8FromUtf16(c.line));
        EXPECT_EQ(win_paths::SplitCommandLine(c.line), c.arguments);
    }
    EXPECT_TRUE(win_paths::SplitCommandLine(nullptr).empty());
}

TEST(WinPaths, CommandLineOfThisProcess)
{
    // The script starts the tests with these two extra arguments after GoogleTest's own.
    const auto arguments = host_platform::GetCommandLineArguments();
    // Must stop the test on failure, as the next line indexes from the end.
    ASSERT_GE(arguments.size(), 2u);
    EXPECT_EQ(arguments[arguments.size() - 2], "--probe=one two");
    EXPECT_EQ(arguments.back(), "\xC3\xA9t\xC3\xA9");
}

TEST(WinPaths, WideUtf8Conversions)
{
    EXPECT_EQ(win_paths::Utf8FromUtf16(nullptr), "");
    EXPECT_EQ(win_paths::Utf8FromUtf16(L"C:\\T\u00E9st"), "C:\\T\xC3\xA9st");
    EXPECT_EQ(win_paths::WideFromUtf8("C:\\T\xC3\xA9st"), L"C:\\T\u00E9st");
    // A byte that is not valid UTF-8 empties the whole result and is not replaced by a substitute
    // character.
    EXPECT_EQ(win_paths::WideFromUtf8("\xFF"), L"");
}
