// The decoder of outside JSON: it either refuses the text or builds exactly what the JSON
// library's own reader builds from it, and never more deeply nested than its limit.
#include "core/tool/json_input.h"

#include <cstdlib>

namespace {
int depth(const nlohmann::ordered_json &value)
{
    int deepest = 0;
    if (value.is_structured())
        for (const auto &item : value)
            deepest = std::max(deepest, depth(item));
    return value.is_structured() ? deepest + 1 : 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    nlohmann::ordered_json value;
    try {
        value = json_input::parse(text);
    } catch (const json_input::Error &) {
        return 0;
    }
    if (depth(value) > json_input::maxDepth)
        std::abort();
    const auto expected = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, false);
    if (expected.is_discarded() || expected != value || expected.dump() != value.dump())
        std::abort();
    return 0;
}
