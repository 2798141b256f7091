#pragma once
// Printer dots and millimetres. A printer holds some lengths in dots; the form shows and takes
// them in millimetres. This is the one place that decides which items convert and how, so a
// value read, its limits and the value written always follow the same rule:
//
//   an item converts when its "GetDPIType" is not 0 (an absent one counts as not 0) and its
//   "RangeType" is 2;
//   dots -> millimetres: dots / dpi x 25.4, millimetres -> dots: millimetres / 25.4 x dpi,
//   in floating point, rounded to the nearest integer (halves away from zero).
//
// A resolution is known only when it is a whole number above 0. With no known resolution
// nothing is converted: the value stays in dots on both sides (the form then says so).
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace form_units {

// Whether the item's value and limits are shown in millimetres (when a resolution is known).
bool convertsMillimetres(const nlohmann::ordered_json &source);

// The resolution of a decimal text: none for "", "0" or a text that is not a positive
// whole number.
std::optional<int> knownDpi(const QString &text);

// The conversions; a result that is no 64-bit integer (a limit of 1e300 in a configuration)
// raises std::out_of_range.
qint64 dotsToMillimetres(double dots, int dpi);
qint64 millimetresToDots(double millimetres, int dpi);

// A number rounded to the nearest integer, halves away from zero. Raises std::out_of_range
// when it is not finite or beyond a 64-bit integer.
qint64 rounded(double value);
// A number member of an item, rounded; none when absent or not a number. Raises as rounded().
std::optional<qint64> roundedMember(const nlohmann::ordered_json &item, const char *member);

} // namespace form_units
