/*
 * Tests edited values in their text form and answers a translated refusal, or none when the value
 * may be written. editorRefusal() judges one field by its type, buzzerRefusal() a group of keys
 * against the form data. Both turn values into text first, so a number and the same number as a
 * text are judged alike.
 */
#include "ui_kit/form/form_checks.h"

#include "core/tool/localization.h"
#include "ui_kit/form/deal_buzzer.h"
#include "ui_kit/form/form_json.h"

#include <QRegularExpression>

namespace form_checks {

namespace {
bool isAddress(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,3}$"));
    for (const QString &part : parts)
        if (!digits.match(part).hasMatch() || part.toInt() > 255)
            return false;
    return true;
}

bool isMac(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Fa-f]{2}(:[0-9A-Fa-f]{2}){5}$"));
    return pattern.match(text).hasMatch();
}

QString named(const char *key, const QString &label)
{
    return translate(QString::fromLatin1(key), {{QStringLiteral("label"), label}});
}
} // namespace

std::optional<QString> editorRefusal(const FormFieldModel &field, const std::optional<FormValue> &value)
{
    const QString text = form_json::valueText(value);
    if (text.isEmpty())
        return std::nullopt;
    if (field.type == QLatin1String("ip") && !isAddress(text))
        return named("ipPartInvalid", field.label);
    if (field.type == QLatin1String("mac") && !isMac(text))
        return named("macInvalid", field.label);
    return std::nullopt;
}

std::optional<QString> buzzerRefusal(const FormFieldList &fields, const QString &buzzerKey,
                                     const QStringList &buzzerChildList, const FormData &formData)
{
    if (buzzerKey.isEmpty())
        return std::nullopt;
    QStringList keys{buzzerKey};
    keys.append(buzzerChildList);
    // The switch is tested before its children, so its refusal wins. A key without data counts as
    // nothing to write and is skipped.
    for (const QString &key : keys) {
        const auto value = formData.find(key);
        if (value == formData.end() || deal_buzzer::isByteValue(form_json::valueText(*value)))
            continue;
        // The key itself stands in when no field of the form carries it.
        QString label = key;
        for (const FormFieldPtr &field : fields)
            if (field->key == key) {
                label = field->label;
                break;
            }
        return named("buzzerByteInvalid", label);
    }
    return std::nullopt;
}

} // namespace form_checks
