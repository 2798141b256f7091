#pragma once
// Qt-free helpers of the host's start-up: path handling, the window title's version and text
// conversion. Pure functions (no failure is raised; an unusable input gives the empty text),
// shared by the Linux host and the Windows layer.
#include <string>
#include <vector>

namespace host_main {

inline constexpr const char *kProductName = "Quorvane Utility";

// The text before the last "/" or "\" (the separator left out). "" and a lone separator give
// ""; a path of one character, or whose only separator is its first character, is given back.
std::string ParentPath(const std::string &path);

// Every occurrence of `from` replaced by `to`, scanning left to right. The text comes back
// unchanged when `from` is empty, equals `to`, or is longer than the text.
std::string ReplaceAll(std::string text, const std::string &from, const std::string &to);

// The folder of the program: the parent of its full path, each backslash turned into "/" and
// no trailing "/". Network-share paths ("\\server\share\...") stay network-share paths
// ("//server/share/..."); the long-path prefix "\\?\" (and "\\?\UNC\") is dropped.
std::string ExecutableDirectoryOf(const std::string &programPath);

// The text value of the first "\"version\"" member: after the key only blanks, a colon, blanks
// and a double-quoted text without escapes or control characters, in UTF-8; given as UTF-16.
// Empty (and why in *problem) when the version cannot be read that way, e.g. for a number, a
// null or an empty text. A text scan, not a JSON parse.
std::u16string VersionFromText(const std::string &text, std::string *problem = nullptr);

// VersionFromText of executableDir (UTF-8) + "/data/app_assets/assets/VersionConfig.ini"; empty
// when the file or its version cannot be read, which is logged to standard error.
std::u16string ReadTitleVersion(const std::string &executableDir);

// "Quorvane Utility v<version>", or "Quorvane Utility" for an empty version.
std::u16string WindowTitle(const std::u16string &version);

// The UTF-8 form of a zero-terminated UTF-16 text; empty for no input or an unpaired surrogate.
std::string Utf8FromUtf16(const char16_t *text);
std::string Utf8FromUtf16(const std::u16string &text);
// The UTF-16 form of UTF-8 text; empty when the text is not well-formed UTF-8.
std::u16string Utf16FromUtf8(const std::string &text);

// The print service program beside the host: executableDir + "/server/ZUNO.exe".
std::string PrintServiceProgram(const std::string &executableDir);

} // namespace host_main
