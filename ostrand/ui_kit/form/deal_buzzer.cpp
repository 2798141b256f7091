/*
 * Splits the buzzer's reply into decimal texts and packs the edited bytes back into one number.
 * The field list supplies the buzzer's key and its child keys; getBuzzerData() decodes one byte
 * per field, and saveBuzzer() composes them again. The order of the child list fixes each child's
 * byte position, so it must stay the same from reading to writing.
 */
#include "ui_kit/form/deal_buzzer.h"

#include "core/request/request_log.h"
#include "ui_kit/form/form_json.h"

#include <stdexcept>

namespace deal_buzzer {

namespace {
qint64 byteOf(const QString &text)
{
    if (text.isEmpty())
        return 0;
    const std::optional<qint64> value = form_json::integerText(text);
    if (!value)
        throw std::invalid_argument("a buzzer value is not a whole number");
    // A larger value would need three hex digits and push the bytes above it out of place.
    if (*value < 0 || *value > 255)
        throw std::invalid_argument("a buzzer value is outside 0..255");
    return *value;
}

QString hexByte(qint64 value) { return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')); }
} // namespace

bool isBuzzerItem(const nlohmann::ordered_json &source)
{
    const std::optional<qint64> keyId = form_json::intIfPresent(source, "KeyID");
    // An absent KeyID compares unequal to both numbers.
    return keyId == 219 || keyId == 251;
}

QString getBuzzerKey(const FormFieldList &fields)
{
    for (const FormFieldPtr &field : fields)
        if (isBuzzerItem(field->source))
            return field->key;
    return {};
}

QStringList readBuzzerListFormField(const FormFieldList &fields)
{
    for (const FormFieldPtr &field : fields) {
        if (!isBuzzerItem(field->source))
            continue;
        QStringList children;
        const auto binds = field->source.find("ParamBindList");
        if (binds != field->source.end() && binds->is_array())
            for (const auto &key : *binds)
                if (key.is_string())
                    children.append(QString::fromStdString(key.get<std::string>()));
        request_log::print(QStringLiteral("读取 蜂鸣器列表") + children.join(QStringLiteral(",")));
        return children;
    }
    // Differs from a buzzer without bound fields, which gives an empty list.
    return {QString()};
}

bool checkISBuzzerChild(const QString &key, const QStringList &buzzerChildList)
{
    return buzzerChildList.contains(key);
}

QString getBuzzerData(const QString &reply, int index)
{
    // Empty parts are kept, so a doubled space yields an empty part, which fails as a number when
    // its index is asked for.
    const QStringList parts = reply.split(QLatin1Char(' '));
    bool ok = false;
    qint64 value = 0;
    if (index >= 0 && index <= 3) {
        if (index >= parts.size())
            throw std::invalid_argument("the buzzer reply has too few bytes");
        // For "01 1A 05 02", index 1 reads 1A and answers "26".
        value = parts.at(index).toLongLong(&ok, 16);
    } else {
        value = parts.value(0).toLongLong(&ok, 10);
    }
    if (!ok)
        throw std::invalid_argument("a buzzer reply byte is not a number");
    return QString::number(value);
}

QString decimalToHex(const QString &decimal)
{
    if (decimal.isEmpty())
        return QStringLiteral("00");
    const std::optional<qint64> value = form_json::integerText(decimal);
    if (!value || *value < 0)
        throw std::invalid_argument("a buzzer value is not a whole number");
    // No upper limit applies here: "10" gives "0a" and "256" gives "100".
    return hexByte(*value);
}

QString saveBuzzer(const QStringList &buzzerChildList, const FormEntryList &entries, const FormData &formData)
{
    QStringList parts;
    // Buzzer entries come first, which puts the switch in the lowest byte.
    for (const FormEntry &entry : entries)
        if (isBuzzerItem(entry.source))
            parts.append(hexByte(byteOf(form_json::valueText(entry.value))));
    for (const QString &child : buzzerChildList) {
        const auto it = formData.find(child);
        parts.append(hexByte(byteOf(it == formData.end() ? QString() : form_json::valueText(*it))));
    }
    // Eight bytes are what the 64-bit result can hold.
    if (parts.size() > 8)
        throw std::invalid_argument("the buzzer value has more than eight bytes");
    QString digits;
    // Reversed so the first part ends up least significant: 1, 3, 5, 2 become "02050301", which is
    // 33882881. With no parts the text is empty and the conversion below throws.
    for (auto it = parts.crbegin(); it != parts.crend(); ++it)
        digits += *it;
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok, 16);
    if (!ok)
        throw std::invalid_argument("the buzzer value cannot be composed");
    return QString::number(value);
}

// Runs the same check as saveBuzzer(), so an accepted text cannot make the composing fail on its
// range.
bool isByteValue(const QString &text)
{
    try {
        byteOf(text);
        return true;
    } catch (const std::invalid_argument &) {
        return false;
    }
}

} // namespace deal_buzzer
