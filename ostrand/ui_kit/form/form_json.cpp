/*
 * Reads typed members out of JSON items and turns JSON values into text, and text into integers.
 * The require readers and optionalInt() go through find(), which tells an absent member (nullptr)
 * from an item that is no object (an exception), and report a wrong type through fail().
 * intIfPresent() does its own lookup because find() can throw.
 */
#include "ui_kit/form/form_json.h"

#include <QRegularExpression>

namespace form_json {

namespace {
[[noreturn]] void fail(const char *member, const char *expected)
{
    throw FormConfigError(std::string("item member \"") + member + "\" missing or not " + expected);
}

// The pointer leads into the caller's object, so it holds only while that object lives and the
// member stays in place.
const Json *find(const Json &object, const char *member)
{
    if (!object.is_object())
        throw FormConfigError(std::string("item is not an object (looking for \"") + member + "\")");
    const auto it = object.find(member);
    return it == object.end() ? nullptr : &*it;
}
} // namespace

QString requireString(const Json &object, const char *member)
{
    const Json *value = find(object, member);
    if (!value || !value->is_string())
        fail(member, "a text");
    return QString::fromStdString(value->get<std::string>());
}

qint64 requireInt(const Json &object, const char *member)
{
    const Json *value = find(object, member);
    // The stored type decides, not the value: 5.0 is a floating-point number and is refused, as is
    // the text "5".
    if (!value || !value->is_number_integer())
        fail(member, "an integer");
    return value->get<qint64>();
}

bool requireBool(const Json &object, const char *member)
{
    const Json *value = find(object, member);
    if (!value || !value->is_boolean())
        fail(member, "a truth value");
    return value->get<bool>();
}

// Returns a reference into object, not a copy; the result must not outlive the object it was read
// from.
const Json &requireArray(const Json &object, const char *member)
{
    const Json *value = find(object, member);
    if (!value || !value->is_array())
        fail(member, "a list");
    return *value;
}

const Json &requireObject(const Json &object, const char *member)
{
    const Json *value = find(object, member);
    if (!value || !value->is_object())
        fail(member, "an object");
    return *value;
}

std::optional<qint64> optionalInt(const Json &object, const char *member)
{
    const Json *value = find(object, member);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_number_integer())
        fail(member, "an integer");
    return value->get<qint64>();
}

std::optional<qint64> intIfPresent(const Json &object, const char *member)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(member);
    if (it == object.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<qint64>();
}

QString valueText(const Json &value)
{
    if (value.is_null())
        return {};
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    // dump() would put a text in quotes, which is why texts are taken out above. Here 12 gives
    // "12" and a list gives its JSON form.
    return QString::fromStdString(value.dump());
}

QString valueText(const std::optional<Json> &value)
{
    return value ? valueText(*value) : QString();
}

// The pattern is needed because toLongLong() alone also takes "+5" or " 5". Digits beyond 64 bits,
// such as "9223372036854775808", pass the pattern but fail the conversion and give none.
std::optional<qint64> integerText(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^-?[0-9]+$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

} // namespace form_json
