// Hexadecimal text as the print service carries device bytes: two-digit numbers separated by blanks.
#pragma once

#include "zuno_sim/device.h"

#include <optional>
#include <string>
#include <string_view>

namespace zuno_sim::hex {

// The bytes of a hexadecimal text. Tokens are separated by white space (leading and trailing
// white space allowed); each must be one or two hexadecimal digits of either case. Anything
// else, a token of three or more digits included, gives none.
std::optional<Bytes> parse(std::string_view text);

// Lower-case two-digit numbers joined by single blanks, no trailing blank.
std::string format(const Bytes& bytes);

Bytes fromText(std::string_view text);

}  // namespace zuno_sim::hex
