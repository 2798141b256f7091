#pragma once
// The one decoder of JSON text that comes from outside the program: files beside it (the model
// configuration, the language request, shared configuration groups, settings imports, seed
// tables, language files), the print service's replies and the cloud's lists.
//
// The text must be exactly one well-formed JSON value in UTF-8. Arrays and objects may nest
// at most maxDepth levels (a deeper text is refused before any value is built, so nothing that
// walks a decoded value can run out of stack). Integers must fit 64 bits and numbers a double.
// Member order is kept; a repeated member keeps its first place and its last value.
//
// Qt-free; safe to call from any thread at once.
#include "engine/codec/nesting_limit.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace json_input {

inline constexpr int maxDepth = engine::kMaxNestingDepth;

// Raised when the text is not accepted; what() says why.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string &what) : std::runtime_error(what) {}
};

// The value of the text; raises Error.
nlohmann::ordered_json parse(std::string_view text);
inline nlohmann::ordered_json parse(const char *data, std::size_t size) { return parse(std::string_view(data, size)); }

// The same for a text whose value must be an object; raises Error naming `what` otherwise
// ("<what> is a JSON array, not an object").
nlohmann::ordered_json parseObject(std::string_view text, std::string_view what);

} // namespace json_input
