/*
 * Wraps the wide Win32 calls for the program path and command line, and converts between wide text
 * and UTF-8 through the shared host helpers.
 */
#include "win_paths.h"

#include "../common/host_main.h"

#include <windows.h>
#include <shellapi.h>

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 wide characters");

namespace win_paths {

std::wstring ModuleFileName()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0)
            return {};
        // A full buffer means the path was cut: try again with more room.
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        // Doubling from 260 gives 520, 1040 and so on up to 33280 and 66560; a path that still
        // does not fit at 66560 is given up as empty.
        if (buffer.size() >= 32768 * 2)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

std::vector<std::string> SplitCommandLine(const wchar_t *commandLine)
{
    std::vector<std::string> arguments;
    if (!commandLine)
        return arguments;
    int count = 0;
    LPWSTR *argv = CommandLineToArgvW(commandLine, &count);
    if (!argv)
        return arguments;
    // Starts at 1 because entry 0 is the program name.
    for (int i = 1; i < count; ++i)
        arguments.push_back(Utf8FromUtf16(argv[i]));
    // The system returns the pointers and texts as one block, so a single LocalFree releases
    // everything.
    LocalFree(argv);
    return arguments;
}

std::string Utf8FromUtf16(const wchar_t *text)
{
    return host_main::Utf8FromUtf16(reinterpret_cast<const char16_t *>(text));
}

std::wstring WideFromUtf8(const std::string &text)
{
    const std::u16string wide = host_main::Utf16FromUtf8(text);
    // Copies unit by unit, surrogate pairs included, which relies on the size assertion above.
    return std::wstring(wide.begin(), wide.end());
}

} // namespace win_paths
