#include "ui_kit/form/form_units.h"

#include "ui_kit/form/form_json.h"

#include <cmath>

namespace form_units {

bool convertsMillimetres(const nlohmann::ordered_json &source)
{
    if (!source.is_object())
        return false;
    const auto dpiType = source.find("GetDPIType");
    const bool dpiTypeOff = dpiType != source.end() && dpiType->is_number_integer() && dpiType->get<qint64>() == 0;
    return !dpiTypeOff && form_json::intIfPresent(source, "RangeType") == 2;
}

std::optional<int> knownDpi(const QString &text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const int dpi = text.toInt(&ok);
    if (!ok || dpi <= 0)
        return std::nullopt;
    return dpi;
}

qint64 dotsToMillimetres(double dots, int dpi)
{
    return static_cast<qint64>(std::round(dots / dpi * 25.4));
}

qint64 millimetresToDots(double millimetres, int dpi)
{
    return static_cast<qint64>(std::round(millimetres / 25.4 * dpi));
}

} // namespace form_units
