/*
 * Maps a configured JSON number to a method name by its position in a fixed table. Each public
 * function owns one table and passes it to lookUp, which takes the number from wholeNumber and
 * answers the empty text when there is none or it is out of range.
 */
#include "core/tool/config/fuction_type.h"

#include <array>
#include <cmath>
#include <optional>

namespace fuction_type {
namespace {

std::optional<long long> wholeNumber(const nlohmann::ordered_json &kind)
{
    if (kind.is_number_integer())
        return kind.get<long long>();
    if (kind.is_number_float()) {
        const double value = kind.get<double>();
        // 3.0 counts as 3, while 3.5 is refused. The size bound keeps the cast within long long.
        if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
            return static_cast<long long>(value);
    }
    return std::nullopt;
}

template <std::size_t N>
QString lookUp(const nlohmann::ordered_json &kind, const std::array<const char *, N> &methods)
{
    const auto number = wholeNumber(kind);
    // Kinds count from 1, and N follows the table: a name appended extends the range, one inserted
    // renumbers those after it.
    if (!number || *number < 1 || *number > static_cast<long long>(N))
        return {};
    return QString::fromLatin1(methods[static_cast<std::size_t>(*number - 1)]);
}

} // namespace

QString functionType(const nlohmann::ordered_json &kind)
{
    static constexpr std::array<const char *, 10> methods{
        "bin", "dfu-standard", "ymodem", "dfu-img", "ext4", "ext4_extend", "binota", "diy", "posPrinter",
        "dfu-standard-WQD9"};
    return lookUp(kind, methods);
}

QString fontFunctionType(const nlohmann::ordered_json &kind)
{
    static constexpr std::array<const char *, 5> methods{"bin", "bin", "bin", "bin", "diy"};
    return lookUp(kind, methods);
}

QString wifiFunctionType(const nlohmann::ordered_json &kind)
{
    static constexpr std::array<const char *, 2> methods{"bin", "diy"};
    return lookUp(kind, methods);
}

QString webFunctionType(const nlohmann::ordered_json &kind)
{
    static constexpr std::array<const char *, 1> methods{"diy"};
    return lookUp(kind, methods);
}

} // namespace fuction_type
