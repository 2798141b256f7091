#pragma once
// The port of the print service, as the host and the app both read it from config/port.config
// beside the program. Qt-free and header-only, so that both sides read the file's text the same
// way.
#include <optional>
#include <string_view>

namespace port_config {

// The port when the file does not exist.
inline constexpr int kDefaultPort = 19999;

// The port in the file's text: decimal digits alone, 1 to 65535, with blanks and line ends
// around them allowed. Anything else ("47510abc", "+80", "80 81", "0", "70000", "") is no port.
inline std::optional<int> portFromText(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    if (text.empty() || text.size() > 5)
        return std::nullopt;
    int port = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

} // namespace port_config
