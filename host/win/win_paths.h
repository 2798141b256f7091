#pragma once
// The program's path and command line from the wide Win32 API.
#include <string>
#include <vector>

namespace win_paths {

// The full path of the running program, however long (no 260-character limit).
std::wstring ModuleFileName();

// The arguments after the program name, split by the system's rules and given as UTF-8; empty
// when the line cannot be split.
std::vector<std::string> SplitCommandLine(const wchar_t *commandLine);

// UTF-8 of a zero-terminated wide text; empty for none or for an invalid text.
std::string Utf8FromUtf16(const wchar_t *text);
// The wide form of UTF-8 text; empty when the text is not UTF-8.
std::wstring WideFromUtf8(const std::string &text);

} // namespace win_paths
