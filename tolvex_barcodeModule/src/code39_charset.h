#pragma once

// The 43 data characters shared by Code 39 and Code 93, in the order of their values.

#include <string_view>

namespace tolvex::code39_charset {

inline constexpr std::u16string_view characters = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";

// The character's value 0 to 42, or -1 when it is not one of the 43.
constexpr int valueOf(char16_t c) {
    const auto at = characters.find(c);
    return at == std::u16string_view::npos ? -1 : static_cast<int>(at);
}

} // namespace tolvex::code39_charset
