// Loading a library ahead of its use: what an ELF file asks of the loader, the order its needs
// are loaded in, and the preload leaving the library loaded.
#include "common/host_platform.h"
#include "posix/elf_needs.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

// A scratch file holding the given bytes.
std::string scratchFile(const std::string &name, const std::string &bytes)
{
    const auto path = fs::temp_directory_path() / (name + "." + std::to_string(::getpid()));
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

bool contains(const std::vector<std::string> &names, const std::string &name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

TEST(LibraryPreloadTest, ReadsTheNeedsAndTheSearchPathOfALibrary)
{
    const posix_elf::ElfNeeds engine = posix_elf::ReadElfNeeds(ENGINE_LIBRARY_PATH);
    ASSERT_TRUE(contains(engine.needed, "libQt6Widgets.so.6"));
    ASSERT_TRUE(contains(engine.needed, "libQt6Core.so.6"));
    // In the library's own (link) order.
    EXPECT_LT(std::find(engine.needed.begin(), engine.needed.end(), "libQt6Widgets.so.6"),
              std::find(engine.needed.begin(), engine.needed.end(), "libQt6Core.so.6"));
#ifdef HOST_REAL_APP_LIBRARY
    // The app library looks for the engine beside the program: $ORIGIN stands for its folder.
    const std::string app = HOST_REAL_APP_LIBRARY;
    const posix_elf::ElfNeeds needs = posix_elf::ReadElfNeeds(app);
    EXPECT_TRUE(contains(needs.needed, "libengine.so"));
    ASSERT_FALSE(needs.searchPath.empty());
    EXPECT_EQ(needs.searchPath.front(), fs::path(app).parent_path().string());
    for (const std::string &folder : needs.searchPath)
        EXPECT_EQ(folder.find("ORIGIN"), std::string::npos) << folder;
#endif
}

TEST(LibraryPreloadTest, WhatIsNoWholeLibraryNeedsNothing)
{
    const std::string truncated = scratchFile("preload_truncated", firstBytes(ENGINE_LIBRARY_PATH, 100));
    const std::string text = scratchFile("preload_text", "not an ELF file at all, just some text\n");
    const std::string empty = scratchFile("preload_empty", "");
    // A whole header whose dynamic segment claims far more than the file holds.
    std::string header = firstBytes(ENGINE_LIBRARY_PATH, 64 * 1024);
    ASSERT_GE(header.size(), sizeof(ElfW(Ehdr)));
    const auto *elf = reinterpret_cast<const ElfW(Ehdr) *>(header.data());
    bool patched = false;
    for (std::size_t i = 0; i < elf->e_phnum; ++i) {
        const std::size_t at = std::size_t(elf->e_phoff) + i * sizeof(ElfW(Phdr));
        ASSERT_LE(at + sizeof(ElfW(Phdr)), header.size());
        auto *segment = reinterpret_cast<ElfW(Phdr) *>(header.data() + at);
        if (segment->p_type == PT_DYNAMIC) {
            segment->p_filesz = ElfW(Xword)(1) << 60;
            patched = true;
        }
    }
    ASSERT_TRUE(patched);
    const std::string oversized = scratchFile("preload_oversized", header);
    for (const std::string &path : {truncated, text, empty, oversized, std::string("/nonexistent/libnothing.so"),
                                    fs::temp_directory_path().string()}) {
        SCOPED_TRACE(path);
        const posix_elf::ElfNeeds needs = posix_elf::ReadElfNeeds(path);
        EXPECT_TRUE(needs.needed.empty());
        EXPECT_TRUE(needs.searchPath.empty());
        EXPECT_TRUE(posix_elf::LoadOrder(path).empty());
    }
    for (const std::string &path : {truncated, text, empty, oversized})
        fs::remove(path);
}

TEST(LibraryPreloadTest, EachNeedComesAfterWhatItNeedsAndNothingLoadedComesAgain)
{
#ifndef HOST_REAL_APP_LIBRARY
    GTEST_SKIP() << "built without the app library";
#else
    const std::string app = HOST_REAL_APP_LIBRARY;
    const std::vector<posix_elf::LoadStep> order = posix_elf::LoadOrder(app);
    std::map<std::string, std::size_t> position;
    for (std::size_t i = 0; i < order.size(); ++i)
        position[fs::path(order[i].file).filename().string()] = i;
    ASSERT_TRUE(position.count("libsqlite3.so.0")) << "needed by the app library, not by this test";
    EXPECT_FALSE(position.count("libc.so.6")) << "loaded already";
    EXPECT_FALSE(position.count("libengine.so")) << "loaded already";
    EXPECT_FALSE(position.count(fs::path(app).filename().string())) << "the library itself is loaded by the caller";
    EXPECT_EQ(position.size(), order.size()) << "each file once";
    for (std::size_t i = 0; i < order.size(); ++i) {
        // Found where the loader's cache leads: handed over by name, for the loader to find.
        EXPECT_EQ(order[i].load, fs::path(order[i].file).filename().string());
        for (const std::string &name : posix_elf::ReadElfNeeds(order[i].file).needed) {
            if (position.count(name)) {
                EXPECT_LT(position[name], i) << name << " is needed by " << order[i].file;
            }
        }
    }
#endif
}

TEST(LibraryPreloadTest, LibrariesAreLookedForWhereTheLoaderLooksFirst)
{
#ifndef HOST_REAL_APP_LIBRARY
    GTEST_SKIP() << "built without the app library";
#else
    const std::string app = HOST_REAL_APP_LIBRARY;
    const auto stepFor = [](const std::vector<posix_elf::LoadStep> &order, const std::string &name) {
        for (const posix_elf::LoadStep &step : order) {
            if (fs::path(step.file).filename() == name)
                return step;
        }
        return posix_elf::LoadStep{};
    };
    const std::string sqlite = stepFor(posix_elf::LoadOrder(app), "libsqlite3.so.0").file;
    ASSERT_FALSE(sqlite.empty());
    const fs::path folder = fs::temp_directory_path() / ("preload_path." + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::copy_file(sqlite, folder / "libsqlite3.so.0", fs::copy_options::overwrite_existing);
    const std::string copy = (folder / "libsqlite3.so.0").string();

    // A copy in a folder of LD_LIBRARY_PATH is the one the loader takes; a folder that does not
    // exist is passed over. The loader finds it there itself, by name.
    const posix_elf::LoadStep first = stepFor(posix_elf::LoadOrder(app, "/nonexistent:" + folder.string()), "libsqlite3.so.0");
    EXPECT_EQ(first.file, copy);
    EXPECT_EQ(first.load, "libsqlite3.so.0");

    // Beside the library, which names its own folder ($ORIGIN): the loader looks there for that
    // library alone, so the copy is handed over by its path.
    fs::create_symlink(app, folder / "libapp.so");
    const posix_elf::LoadStep beside = stepFor(posix_elf::LoadOrder((folder / "libapp.so").string()), "libsqlite3.so.0");
    EXPECT_EQ(beside.file, copy);
    EXPECT_EQ(beside.load, copy);
    fs::remove_all(folder);
#endif
}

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
    EXPECT_TRUE(posix_elf::LoadOrder(library).empty()) << "everything it needs is loaded now";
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
    fs::remove(text);
}
