/*
 * Decides which items convert between printer dots and millimetres and does the arithmetic. Both
 * conversions and roundedMember() end in rounded(), which checks the range before the cast to 64
 * bits. knownDpi() answers only values above 0, as the division in dotsToMillimetres() needs.
 */
#include "ui_kit/form/form_units.h"

#include "ui_kit/form/form_json.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace form_units {

bool convertsMillimetres(const nlohmann::ordered_json &source)
{
    if (!source.is_object())
        return false;
    const auto dpiType = source.find("GetDPIType");
    // Only the integer 0 switches the conversion off; a text "0" does not.
    const bool dpiTypeOff = dpiType != source.end() && dpiType->is_number_integer() && dpiType->get<qint64>() == 0;
    return !dpiTypeOff && form_json::intIfPresent(source, "RangeType") == 2;
}

std::optional<int> knownDpi(const QString &text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    // An empty text passes the loop above and is turned away here, as is a number too large for
    // int.
    bool ok = false;
    const int dpi = text.toInt(&ok);
    if (!ok || dpi <= 0)
        return std::nullopt;
    return dpi;
}

qint64 rounded(double value)
{
    const double r = std::round(value);
    // 2^63 is exactly representable; every double below it converts without overflow.
    constexpr double limit = 9223372036854775808.0;
    // -2^63 itself fits and 2^63 does not, hence the uneven comparisons.
    if (!std::isfinite(r) || r >= limit || r < -limit)
        throw std::out_of_range("the number " + std::to_string(value) + " is out of range");
    return static_cast<qint64>(r);
}

std::optional<qint64> roundedMember(const nlohmann::ordered_json &item, const char *member)
{
    const auto it = item.find(member);
    if (it == item.end() || !it->is_number())
        return std::nullopt;
    return rounded(it->get<double>());
}

// At 203 dpi, 812 dots are 101.6 mm and give 102; millimetresToDots() makes 815 of that, so a
// round trip can shift a value by a few dots.
qint64 dotsToMillimetres(double dots, int dpi)
{
    return rounded(dots / dpi * 25.4);
}

qint64 millimetresToDots(double millimetres, int dpi)
{
    return rounded(millimetres / 25.4 * dpi);
}

} // namespace form_units
