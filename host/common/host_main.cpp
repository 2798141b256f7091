/*
 * Helpers for the host's start: they derive the program's folder, the window title and the print
 * service's path. The folder from ExecutableDirectoryOf uses forward slashes and has no trailing
 * one, which the path building here relies on. The title's version is cut out of a configuration
 * file, converted to UTF-16 and appended to the product name. Any failure on that way ends in an
 * empty version, so the title merely goes without it.
 */
#include "host_main.h"

#include "engine/codec/standard_message_codec.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace host_main {

// Cuts at the last separator of either kind, so "C:\app\host.exe" gives "C:\app". A path without a
// separator comes back whole.
std::string ParentPath(const std::string &path)
{
    if (path.empty() || path == "/" || path == "\\")
        return {};
    if (path.size() == 1)
        return path;
    // The first character is never looked at: "/name" has no parent to cut off.
    for (std::size_t i = path.size() - 1; i > 0; --i) {
        if (path[i] == '/' || path[i] == '\\')
            return path.substr(0, i);
    }
    return path;
}

std::string ReplaceAll(std::string text, const std::string &from, const std::string &to)
{
    if (from.empty() || from == to || from.size() > text.size())
        return text;
    std::size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        // Continuing after the inserted text keeps a replacement that contains the searched text
        // from being matched again; "a" to "aa" would otherwise never end.
        pos += to.size();
    }
    return text;
}

std::string ExecutableDirectoryOf(const std::string &programPath)
{
    std::string path = programPath;
    // The UNC form is tested first because it also starts with the shorter prefix.
    // "\\?\UNC\srv\app\host.exe" becomes "\\srv\app\host.exe", and the folder "//srv/app".
    if (path.rfind("\\\\?\\UNC\\", 0) == 0)
        path = "\\\\" + path.substr(8);
    else if (path.rfind("\\\\?\\", 0) == 0)
        path = path.substr(4);
    std::string dir = ReplaceAll(ParentPath(path), "\\", "/");
    // A doubled separator leaves one behind: "C:/app//host.exe" is cut to "C:/app/" first.
    if (!dir.empty() && dir.back() == '/')
        dir.pop_back();
    return dir;
}

// A narrow text scan, not a JSON parser: the first quoted key found decides, at whatever depth. In
// {"version": "1.2"} the key is at 1, the colon at 10 and the quotes at 12 and 16, so three
// characters from 13 are taken. The problem text is written only on refusal.
std::u16string VersionFromText(const std::string &text, std::string *problem)
{
    const auto refuse = [problem](const char *why) {
        if (problem)
            *problem = why;
        return std::u16string();
    };
    const auto skipBlanks = [&text](std::size_t at) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
            ++at;
        return at;
    };
    const std::string key = "\"version\"";
    const auto keyAt = text.find(key);
    if (keyAt == std::string::npos)
        return refuse("no \"version\" member");
    const std::size_t colon = skipBlanks(keyAt + key.size());
    if (colon >= text.size() || text[colon] != ':')
        return refuse("no colon after \"version\"");
    const std::size_t open = skipBlanks(colon + 1);
    if (open >= text.size() || text[open] != '"')
        return refuse("the version is not a text");
    std::size_t close = open + 1;
    while (close < text.size() && text[close] != '"') {
        // Escapes are refused because nothing here decodes them. Without the cast, UTF-8 bytes
        // from 0x80 up would be negative where char is signed, and count as control characters.
        if (text[close] == '\\' || static_cast<unsigned char>(text[close]) < 0x20)
            return refuse("the version holds an escape or a control character");
        ++close;
    }
    if (close >= text.size())
        return refuse("the version text is not closed");
    if (close == open + 1)
        return refuse("the version is empty");
    const std::u16string version = Utf16FromUtf8(text.substr(open + 1, close - open - 1));
    // The input has at least one byte here, so an empty conversion can only mean invalid UTF-8.
    if (version.empty())
        return refuse("the version is not UTF-8");
    return version;
}

std::u16string ReadTitleVersion(const std::string &executableDir)
{
    // The folder is UTF-8 text: the file is opened through a path made from it as UTF-8, which
    // on Windows is the wide name (a narrow name would be read in the ANSI code page).
    const std::string name = executableDir + "/data/app_assets/assets/VersionConfig.ini";
    std::ifstream in;
    try {
        in.open(std::filesystem::path(std::u8string(name.begin(), name.end())), std::ios::binary);
    } catch (const std::exception &) {
        return {}; // not UTF-8
    }
    if (!in) {
        std::cerr << name << " cannot be read; the title has no version" << std::endl;
        return {};
    }
    std::ostringstream content;
    content << in.rdbuf();
    std::string problem;
    const std::u16string version = VersionFromText(content.str(), &problem);
    if (version.empty())
        std::cerr << name << ": " << problem << "; the title has no version" << std::endl;
    return version;
}

std::u16string WindowTitle(const std::u16string &version)
{
    std::u16string title = Utf16FromUtf8(kProductName);
    if (!version.empty())
        title += u" v" + version;
    return title;
}

std::string Utf8FromUtf16(const char16_t *text)
{
    // Building a u16string from a null pointer is undefined, hence the early return.
    if (!text)
        return {};
    return Utf8FromUtf16(std::u16string(text));
}

// An unpaired surrogate empties the whole result rather than just being skipped, so a caller
// cannot tell malformed text from empty text by the result alone.
std::string Utf8FromUtf16(const std::u16string &text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return {};
            // Joins the pair and steps over its second half: D83D DE00 gives 0x10000 + 0xF400 +
            // 0x200 = 0x1F600, written below as F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return {};
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string Utf16FromUtf8(const std::string &text)
{
    // This check must stay ahead of the loop, which picks lengths from lead bytes and reads
    // continuation bytes without testing bounds.
    if (!engine::isValidUtf8(text.data(), text.size()))
        return {};
    std::u16string out;
    out.reserve(text.size());
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = p[i];
        std::size_t length = 1;
        if (c >= 0xF0) {
            c &= 0x07;
            length = 4;
        } else if (c >= 0xE0) {
            c &= 0x0F;
            length = 3;
        } else if (c >= 0xC0) {
            c &= 0x1F;
            length = 2;
        }
        // Each continuation byte adds six bits: E2 82 AC starts as 2, then becomes 0x82 and
        // finally 0x20AC.
        for (std::size_t k = 1; k < length; ++k)
            c = (c << 6) | (p[i + k] & 0x3F);
        i += length;
        // Values beyond 16 bits are split into a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
        // giving D83D and DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

// Expects the folder without a trailing slash; whether the program exists is not checked.
std::string PrintServiceProgram(const std::string &executableDir)
{
    return executableDir + "/server/ZUNO.exe";
}

} // namespace host_main
