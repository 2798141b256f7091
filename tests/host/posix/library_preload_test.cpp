// Loading a library's needs ahead of it: the needed names read from the ELF file, and the
// preload leaving them loaded.
#include "common/host_platform.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

bool contains(const std::vector<std::string> &names, const std::string &name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A scratch file holding the given bytes.
std::string scratchFile(const std::string &name, const std::string &bytes)
{
    const auto path = std::filesystem::temp_directory_path() / (name + "." + std::to_string(::getpid()));
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

std::string firstBytes(const std::string &path, std::size_t count)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(bytes.data(), std::streamsize(count));
    bytes.resize(std::size_t(in.gcount()));
    return bytes;
}

} // namespace

TEST(LibraryPreloadTest, NamesTheNeedsOfALibraryInItsOwnOrder)
{
    const auto names = host_platform::NeededLibraries(ENGINE_LIBRARY_PATH);
    ASSERT_TRUE(contains(names, "libQt6Widgets.so.6"));
    ASSERT_TRUE(contains(names, "libQt6Core.so.6"));
    // The engine names its Widgets before its Core (its link order).
    EXPECT_LT(std::find(names.begin(), names.end(), "libQt6Widgets.so.6") - names.begin(),
              std::find(names.begin(), names.end(), "libQt6Core.so.6") - names.begin());
    for (const auto &name : names)
        EXPECT_FALSE(name.empty());
}

TEST(LibraryPreloadTest, NamesNothingForWhatIsNoWholeLibrary)
{
    const std::string truncated = scratchFile("preload_truncated", firstBytes(ENGINE_LIBRARY_PATH, 100));
    const std::string text = scratchFile("preload_text", "not an ELF file at all, just some text\n");
    const std::string empty = scratchFile("preload_empty", "");
    for (const std::string &path : {truncated, text, empty, std::string("/nonexistent/libnothing.so")}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(host_platform::NeededLibraries(path).empty());
    }
    for (const std::string &path : {truncated, text, empty})
        std::filesystem::remove(path);
}

TEST(LibraryPreloadTest, LeavesTheNeedsLoadedButNotTheLibrary)
{
#ifndef HOST_REAL_APP_LIBRARY
    GTEST_SKIP() << "built without the app library";
#else
    // libsqlite3 is needed by the app library, not by this test program.
    ASSERT_EQ(::dlopen("libsqlite3.so.0", RTLD_LAZY | RTLD_NOLOAD), nullptr);
    const std::string needing = HOST_REAL_APP_LIBRARY;
    ASSERT_TRUE(contains(host_platform::NeededLibraries(needing), "libsqlite3.so.0"));
    host_platform::LibraryPreload preload(needing);
    preload.Wait();
    EXPECT_NE(::dlopen("libsqlite3.so.0", RTLD_LAZY | RTLD_NOLOAD), nullptr);
    EXPECT_EQ(::dlopen(needing.c_str(), RTLD_LAZY | RTLD_NOLOAD), nullptr);
#endif
}
