#pragma once
// Reading the members of a configuration item, and the text form of a form value.
//
// Items come from the per-model configuration (ordered_json). The require* readers throw
// FormConfigError when the member is missing or of another JSON type; the message names the
// member (never its value).
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

namespace form_json {

using Json = nlohmann::ordered_json;

class FormConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The member as the given type; throws FormConfigError when absent or of another type.
QString requireString(const Json &object, const char *member);
qint64 requireInt(const Json &object, const char *member);
bool requireBool(const Json &object, const char *member);
const Json &requireArray(const Json &object, const char *member);
const Json &requireObject(const Json &object, const char *member);

// The member as an integer, none when absent or null; throws when present with another type.
std::optional<qint64> optionalInt(const Json &object, const char *member);
// The member as an integer when it is one, else none (never throws).
std::optional<qint64> intIfPresent(const Json &object, const char *member);

// The text of a value as the form compares and sends it: a text as it stands, an integer in
// decimal, null or absent as "", a truth value as "true"/"false", anything else as JSON text.
QString valueText(const Json &value);
QString valueText(const std::optional<Json> &value);

// A text as a JSON text value.
inline Json text(const QString &value) { return Json(value.toStdString()); }

// The text as a whole decimal number (optional leading minus, digits only); none otherwise.
std::optional<qint64> integerText(const QString &text);

} // namespace form_json
