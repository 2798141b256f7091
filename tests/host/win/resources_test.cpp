// The program's resources as compiled from its resource script: version information, the icon
// group 101 with its seven sizes and the manifest.
#include "common/host_platform.h"
#include "win/win_paths.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

// Reads resources out of a built program that lies beside the tests, without ever running it. The
// version test copies the version block into a buffer and looks values up by path, while the icon
// and manifest test maps the program as a data file and walks the raw resource bytes. In both, the
// pointers obtained lead into that buffer or mapping, so they are good only as long as it is kept.
std::wstring probePath()
{
    return win_paths::WideFromUtf8(host_platform::GetExecutableDirectory() + "/Quorvane Utility.exe");
}

} // namespace

TEST(ProgramResources, VersionInformation)
{
    const std::wstring path = probePath();
    DWORD unused = 0;
    // The block's size is asked for first, to allocate the buffer that the second call fills.
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &unused);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> data(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, data.data()));

    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void **>(&fixed), &length));
    // Each number packs two 16-bit parts, the higher one first: 6.40 is 6 * 65536 + 40 = 393256,
    // and the pair after it gives 10.1.
    EXPECT_EQ(fixed->dwFileVersionMS, DWORD((6 << 16) | 40));
    EXPECT_EQ(fixed->dwFileVersionLS, DWORD((10 << 16) | 1));
    EXPECT_EQ(fixed->dwProductVersionMS, DWORD((6 << 16) | 40));
    EXPECT_EQ(fixed->dwProductVersionLS, DWORD((10 << 16) | 1));

    struct Translation {
        WORD language, codePage;
    } *translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void **>(&translation), &length));
    EXPECT_EQ(translation->language, 0x409);
    EXPECT_EQ(translation->codePage, 1252);

    struct Case {
        const wchar_t *key;
        const wchar_t *value;
    };
    const Case cases[] = {
        {L"CompanyName", L"Tolvex"},
        {L"FileDescription", L"Quorvane Utility"},
        {L"FileVersion", L"6.40.10+1"},
        {L"InternalName", L"Quorvane Utility"},
        {L"OriginalFilename", L"Quorvane Utility.exe"},
        {L"ProductName", L"Quorvane Utility"},
        {L"ProductVersion", L"6.40.10+1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(win_paths::Utf8FromUtf16(c.key));
        // The table's name is the language and code page from the translation entry, in
        // hexadecimal: 0x0409, and 1252 as 0x04e4. A mismatch between the two would make these
        // lookups fail.
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904e4\\") + c.key;
        wchar_t *value = nullptr;
        ASSERT_TRUE(VerQueryValueW(data.data(), query.c_str(), reinterpret_cast<void **>(&value), &length));
        EXPECT_EQ(std::wstring(value), c.value);
    }
}

TEST(ProgramResources, IconGroupAndManifest)
{
    // Mapped as data only, so none of the program's code runs and its elevation request does not
    // matter.
    HMODULE module = LoadLibraryExW(probePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);

    HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14) /* group icon */);
    ASSERT_NE(group, nullptr);
    const auto *header = static_cast<const WORD *>(LockResource(LoadResource(module, group)));
    ASSERT_NE(header, nullptr);
    // The header is three 16-bit words, and the third is the number of entries.
    const WORD count = header[2];
    EXPECT_EQ(count, 7);
    // Entries of 14 bytes follow the 6-byte header; the first byte is the width (0 for 256).
    std::vector<int> widths;
    const auto *entries = reinterpret_cast<const BYTE *>(header) + 6;
    // Entry i starts i * 14 bytes in, so the seventh starts at 84. A width has one byte, which
    // cannot hold 256.
    for (WORD i = 0; i < count; ++i)
        widths.push_back(entries[i * 14] == 0 ? 256 : entries[i * 14]);
    EXPECT_EQ(widths, (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));

    HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24) /* manifest */);
    ASSERT_NE(manifest, nullptr);
    const auto *text = static_cast<const char *>(LockResource(LoadResource(module, manifest)));
    // The resource has no terminating null, so its length must come from SizeofResource.
    const std::string content(text, SizeofResource(module, manifest));
    EXPECT_NE(content.find("level=\"requireAdministrator\" uiAccess=\"false\""), std::string::npos);
    EXPECT_NE(content.find(">PerMonitorV2<"), std::string::npos);
    // Released only after the last read, since header, entries and text all point into the
    // mapping.
    FreeLibrary(module);
}
