// Start-up helpers of the host: paths, the title's version, text conversion.
#include "common/host_main.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace host_main;

// Both separators count and the last one of either kind decides: "a\b/c" is cut at the slash and
// gives "a\b". A text without a separator comes back whole, and so does "/name", whose only
// separator is its first character. A lone separator gives nothing, while "//" is cut at the
// second one and leaves "/".
TEST(HostMain, ParentPath)
{
    struct Case {
        std::string path, parent;
    };
    const Case cases[] = {
        {"", ""},
        {"/", ""},
        {"\\", ""},
        {"a", "a"},
        {"name", "name"},
        {"/name", "/name"},
        {"\\name", "\\name"},
        {"C:\\Tools\\App\\Quorvane Utility.exe", "C:\\Tools\\App"},
        {"C:/Tools/App/Quorvane Utility.exe", "C:/Tools/App"},
        {"a\\b/c", "a\\b"},
        {"a/b\\c", "a/b"},
        {"a/b/", "a/b"},
        {"//", "/"},
        {"C:\\x", "C:"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParentPath(c.path), c.parent) << "path: " << c.path;
}

// Replaced text is not searched again: "aaaa" with "aa" to "a" gives "aa", where a second look
// would shrink it to "a", and "X" to "XX" would never end. An empty search text would match
// everywhere, so it must leave the text alone.
TEST(HostMain, ReplaceAll)
{
    struct Case {
        std::string text, from, to, result;
    };
    const Case cases[] = {
        {"aaa", "a", "b", "bbb"},
        {"aaaa", "aa", "a", "aa"},
        {"aXbX", "X", "XX", "aXXbXX"},
        {"abc", "abcd", "x", "abc"},
        {"abc", "b", "b", "abc"},
        {"abc", "", "x", "abc"},
        {"a\\\\b\\c", "\\\\", "/", "a/b\\c"},
        {"", "a", "b", ""},
        {"abc", "abc", "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.result) << c.text << " / " << c.from << " -> " << c.to;
}

// The folder comes back with forward slashes and without a trailing one, even when the program
// path doubles its last backslash. The "\\?\" prefix is dropped, and its "UNC\" form turns into a
// plain "//server" path. A bare file name has no folder to cut off and is returned unchanged, by
// the same rule as in ParentPath.
TEST(HostMain, ExecutableDirectoryOf)
{
    struct Case {
        std::string program, folder;
    };
    const Case cases[] = {
        {"C:\\Tools\\App\\Quorvane Utility.exe", "C:/Tools/App"},
        {"C:\\Quorvane Utility.exe", "C:"},
        {"C:\\dir\\\\Quorvane Utility.exe", "C:/dir"},
        {"\\\\server\\share\\app\\Quorvane Utility.exe", "//server/share/app"},
        {"\\\\?\\C:\\very\\long\\Quorvane Utility.exe", "C:/very/long"},
        {"\\\\?\\UNC\\server\\share\\Quorvane Utility.exe", "//server/share"},
        {"Quorvane Utility.exe", "Quorvane Utility.exe"},
        {"/opt/quorvane/Quorvane Utility", "/opt/quorvane"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExecutableDirectoryOf(c.program), c.folder) << "program: " << c.program;
    EXPECT_EQ(PrintServiceProgram("C:/Tools/App"), "C:/Tools/App/server/ZUNO.exe");
}

// Only a plain quoted text directly after the lower-case "version" key counts; anything else gives
// an empty version and no error. The number and null cases carry further quoted text behind the
// value, so a reader that skips ahead to the next quote would be caught. One byte that isn't UTF-8
// empties the whole value, while blanks inside the quotes are kept.
TEST(HostMain, VersionFromText)
{
    struct Case {
        const char *name;
        std::string text;
        std::u16string version;
    };
    const Case cases[] = {
        {"plain", R"({"version": "6.40.10"})", u"6.40.10"},
        {"no blanks", R"({"version":"1.2"})", u"1.2"},
        {"other keys first", "{\"name\": \"x\",\n \"version\" : \"2.0 beta\"}", u"2.0 beta"},
        {"taken as it stands", R"({"version": " 3.1 "})", u" 3.1 "},
        {"an escape is not read", R"({"version": "a\"b"})", u""},
        {"a number is no version", R"({"version": 6.4, "name": "x"})", u""},
        {"null is no version", R"({"version": null, "a": 1})", u""},
        {"a list is no version", R"({"version": ["1"]})", u""},
        {"a line end inside", "{\"version\": \"1\n2\"}", u""},
        {"not UTF-8", "{\"version\": \"\xFF\"}", u""},
        {"UTF-8", "{\"version\": \"v\xC3\xA9\xE4\xB8\xAD\"}", u"v\u00E9\u4E2D"},
        {"empty value", R"({"version": ""})", u""},
        {"no key", R"({"Version": "1"})", u""},
        {"no colon", R"({"version" "1"})", u""},
        {"no opening quote", R"({"version": 1})", u""},
        {"no closing quote", R"({"version": "1)", u""},
        {"empty file", "", u""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VersionFromText(c.text), c.version);
    }
}

TEST(HostMain, ReadTitleVersionFromTheAssetFile)
{
    // Program folders named in ASCII and in other scripts; the host hands the folder over as UTF-8.
    const std::u8string names[] = {u8"title_version_", u8"title_版本_Überprüfung_"};
    const std::string seed = std::to_string(::testing::UnitTest::GetInstance()->random_seed());
    for (const std::u8string &name : names) {
        // Joined as char8_t text, which a path takes as UTF-8 on every platform; a plain
        // std::string would be read in the local code page on Windows and spoil the non-ASCII
        // name.
        const auto dir = std::filesystem::temp_directory_path() / std::filesystem::path(name + std::u8string(seed.begin(), seed.end()));
        const std::u8string utf8 = dir.generic_u8string();
        const std::string folder(utf8.begin(), utf8.end());
        SCOPED_TRACE(folder);
        // Clears what an interrupted run may have left, so that the first read really meets a
        // missing file.
        std::filesystem::remove_all(dir);
        EXPECT_EQ(ReadTitleVersion(folder), u"");
        std::filesystem::create_directories(dir / "data/app_assets/assets");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is read back.
        std::ofstream(dir / "data/app_assets/assets/VersionConfig.ini") << "{\n  \"version\": \"6.40.10\"\n}\n";
        EXPECT_EQ(ReadTitleVersion(folder), u"6.40.10");
        // An odd file gives no version (so the title has none), and says why.
        std::ofstream(dir / "data/app_assets/assets/VersionConfig.ini") << R"({"version": null, "a": "b"})";
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(ReadTitleVersion(folder), u"");
        const std::string logged = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(logged.find("the version is not a text; the title has no version"), std::string::npos) << logged;
        std::filesystem::remove_all(dir);
    }
}

// The " v" belongs to the version: without one the title is the bare name, with no trailing blank.
TEST(HostMain, WindowTitle)
{
    EXPECT_EQ(Utf8FromUtf16(WindowTitle(u"6.40.10")), "Quorvane Utility v6.40.10");
    EXPECT_EQ(Utf8FromUtf16(WindowTitle(u"")), "Quorvane Utility");
}

// A surrogate without its partner empties the whole result, not just the broken character: 'a'
// followed by 0xD800 gives "" and not "a".
TEST(HostMain, Utf8FromUtf16)
{
    struct Case {
        const char *name;
        std::u16string text;
        std::string utf8;
    };
    const Case cases[] = {
        {"empty", u"", ""},
        {"ASCII", u"--lang=en", "--lang=en"},
        {"two and three bytes", u"\u00E9\u4E2D", "\xC3\xA9\xE4\xB8\xAD"},
        {"surrogate pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"lone high surrogate", std::u16string{u'a', char16_t(0xD800)}, ""},
        {"lone low surrogate", std::u16string{char16_t(0xDC00), u'a'}, ""},
        {"swapped pair", std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8FromUtf16(c.text.c_str()), c.utf8);
        // The way back is checked only where the conversion worked, since the "" of a refused text
        // can't lead back to it.
        if (!c.utf8.empty() || c.text.empty()) {
            EXPECT_EQ(Utf16FromUtf8(c.utf8), c.text);
        }
    }
    EXPECT_EQ(Utf8FromUtf16(static_cast<const char16_t *>(nullptr)), "");
    // C0 80 is an overlong form of the zero character, which strict UTF-8 doesn't allow.
    EXPECT_EQ(Utf16FromUtf8("\xC0\x80"), u"");
}
