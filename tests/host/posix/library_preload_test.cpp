// Loading a library ahead of its use.
#include "common/host_platform.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

// A scratch file holding the given bytes.
std::string scratchFile(const std::string &name, const std::string &bytes)
{
    const auto path = std::filesystem::temp_directory_path() / (name + "." + std::to_string(::getpid()));
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

} // namespace

TEST(LibraryPreloadTest, LoadsTheLibraryWithItsNeeds)
{
#ifndef HOST_REAL_APP_LIBRARY
    GTEST_SKIP() << "built without the app library";
#else
    // libsqlite3 is needed by the app library, not by this test program.
    const std::string library = HOST_REAL_APP_LIBRARY;
    ASSERT_EQ(::dlopen("libsqlite3.so.0", RTLD_LAZY | RTLD_NOLOAD), nullptr);
    ASSERT_EQ(::dlopen(library.c_str(), RTLD_LAZY | RTLD_NOLOAD), nullptr);
    host_platform::LibraryPreload preload(library);
    preload.Wait();
    EXPECT_NE(::dlopen(library.c_str(), RTLD_LAZY | RTLD_NOLOAD), nullptr);
    EXPECT_NE(::dlopen("libsqlite3.so.0", RTLD_LAZY | RTLD_NOLOAD), nullptr);
#endif
}

TEST(LibraryPreloadTest, LeavesWhatCannotBeLoadedToTheLaterLoad)
{
    const std::string text = scratchFile("not_a_library.so", "no ELF file");
    for (const std::string &path : {text, text + ".missing"}) {
        host_platform::LibraryPreload preload(path);
        preload.Wait();
        EXPECT_EQ(::dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD), nullptr) << path;
    }
    std::filesystem::remove(text);
}
