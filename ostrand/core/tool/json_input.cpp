#include "core/tool/json_input.h"

#include <simdjson.h>

#include <algorithm>

namespace json_input {
namespace {

using nlohmann::ordered_json;
using simdjson::dom::element;
using simdjson::dom::element_type;

// A parser keeps its buffers between texts; one per thread, as a parser is not shared.
// Buffers grown for a large text (a configuration file, several times its size) are given
// back afterwards, so that the worker threads of the start-up load hold no memory after it.
constexpr std::size_t kKeptCapacity = 256 * 1024;
// The reader counts the document itself as one level.
constexpr std::size_t kParserDepth = std::size_t(maxDepth) + 1;

simdjson::dom::parser &threadParser()
{
    thread_local simdjson::dom::parser parser;
    // The depth is set with the buffers; their later growth keeps it. A parser without buffers
    // (new, or a failed allocation) would fall back to the library's own depth.
    if (parser.max_depth() != kParserDepth
        && parser.allocate(simdjson::dom::MINIMAL_DOCUMENT_CAPACITY, kParserDepth) != simdjson::SUCCESS)
        throw Error("no memory for the JSON reader");
    return parser;
}

void releaseLargeBuffers(simdjson::dom::parser &parser)
{
    if (parser.capacity() > kKeptCapacity) {
        // A failed shrink leaves a parser that threadParser() sets up again.
        [[maybe_unused]] const auto shrunk = parser.allocate(simdjson::dom::MINIMAL_DOCUMENT_CAPACITY, kParserDepth);
    }
}

// The parser has checked the depth, so this recursion is bounded by maxDepth.
ordered_json convert(element value)
{
    switch (value.type()) {
    case element_type::ARRAY: {
        simdjson::dom::array items;
        if (value.get(items) != simdjson::SUCCESS)
            break;
        ordered_json result = ordered_json::array();
        auto &list = result.get_ref<ordered_json::array_t &>();
        list.reserve(items.size());
        for (element item : items)
            list.push_back(convert(item));
        return result;
    }
    case element_type::OBJECT: {
        simdjson::dom::object source;
        if (value.get(source) != simdjson::SUCCESS)
            break;
        ordered_json result = ordered_json::object();
        auto &members = result.get_ref<ordered_json::object_t &>();
        members.reserve(source.size());
        for (const simdjson::dom::key_value_pair member : source) {
            // A repeated member keeps its first place and takes the last value, as the JSON
            // library's own reader does.
            auto same = std::find_if(members.begin(), members.end(),
                                     [&](const auto &existing) { return existing.first == member.key; });
            if (same != members.end())
                same->second = convert(member.value);
            else
                members.std::vector<ordered_json::object_t::value_type>::emplace_back(std::string(member.key),
                                                                                     convert(member.value));
        }
        return result;
    }
    case element_type::INT64: {
        // Non-negative integers are unsigned, as in every other place the program builds JSON.
        const std::int64_t number = value.get_int64().value_unsafe();
        if (number >= 0)
            return ordered_json(ordered_json::number_unsigned_t(number));
        return ordered_json(ordered_json::number_integer_t(number));
    }
    case element_type::UINT64:
        return ordered_json(ordered_json::number_unsigned_t(value.get_uint64().value_unsafe()));
    case element_type::DOUBLE:
        return ordered_json(value.get_double().value_unsafe());
    case element_type::STRING:
        return ordered_json(std::string(value.get_string().value_unsafe()));
    case element_type::BOOL:
        return ordered_json(value.get_bool().value_unsafe());
    case element_type::NULL_VALUE:
        return ordered_json();
    }
    throw Error("a JSON value of an unknown kind");
}

std::string describe(simdjson::error_code code)
{
    switch (code) {
    case simdjson::DEPTH_ERROR:
        return "arrays and objects nested deeper than " + std::to_string(maxDepth) + " levels";
    case simdjson::EMPTY:
        return "no JSON value (the text is empty or blank)";
    case simdjson::UTF8_ERROR:
        return "the text is not UTF-8";
    case simdjson::NUMBER_ERROR:
        return "a number that is malformed or out of range";
    default:
        return std::string("not well-formed JSON (") + simdjson::error_message(code) + ")";
    }
}

} // namespace

ordered_json parse(std::string_view text)
{
    if (text.empty())
        throw Error(describe(simdjson::EMPTY));
    simdjson::dom::parser &parser = threadParser();
    ordered_json result;
    simdjson::error_code failure = simdjson::SUCCESS;
    {
        element root;
        failure = parser.parse(text.data(), text.size()).get(root);
        if (!failure)
            result = convert(root);
    }
    releaseLargeBuffers(parser);
    if (failure)
        throw Error(describe(failure));
    return result;
}

ordered_json parseObject(std::string_view text, std::string_view what)
{
    ordered_json value = parse(text);
    if (!value.is_object())
        throw Error(std::string(what) + " is a JSON " + value.type_name() + ", not an object");
    return value;
}

} // namespace json_input
