#pragma once

// The texts of the module's failures.

#include "tolvex_barcode/barcode_exception.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvex::message_text {

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string utf8(std::u16string_view text);

// The text in double quotes, as UTF-8.
std::string quoted(std::u16string_view text);

// The whole character at `index`: one code unit, or both halves of a surrogate pair.
std::u16string_view characterAt(std::u16string_view data, std::size_t index);

// "Unable to encode " + `what` in double quotes + " to " + `name` + " Barcode".
BarcodeException unableToEncode(std::u16string_view what, const std::string& name);

// unableToEncode for the character at `index` of `data`.
BarcodeException unableToEncodeCharacter(std::u16string_view data, std::size_t index,
                                         const std::string& name);

} // namespace tolvex::message_text
