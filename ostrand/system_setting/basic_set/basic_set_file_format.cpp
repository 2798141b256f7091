/*
 * Converts between a page's values and the JSON text of the settings file. Encoding drops password
 * fields by looking up their keys in the form's items. Decoding checks in steps, first the JSON
 * itself, then the models, then each value, and the first failure returns a Refusal in place of
 * any values.
 */
#include "system_setting/basic_set/basic_set_file.h"

#include "core/tool/json_input.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"

#include <set>

// The file's text format, apart from the dialogs and the batch, so that it can be checked on
// its own (the decoder reads what an operator hands in).
namespace basic_set_file {

namespace {

Refusal formatError()
{
    return Refusal{translate(QStringLiteral("formatError"))};
}

// Keeps the technical detail for the log, while the operator sees the general text of
// formatError().
void logJsonError(const QString &error)
{
    LogUtils::d(QStringLiteral("jsonContent error -> ") + error + QStringLiteral(" , ") + QStringLiteral("decode"));
}

} // namespace

std::string encode(const QStringList &models, const FormData &values, const FormFieldList &fields)
{
    // The values carry no field type, so the keys to leave out are collected from the items first.
    std::set<QString> secret;
    for (const FormFieldPtr &field : fields)
        if (field->type == QLatin1String("password"))
            secret.insert(field->key);
    Json support = Json::array();
    for (const QString &model : models)
        support.push_back(model.toStdString());
    // Started as an explicit object because a default Json is null: a page without values is
    // written as {} and remains acceptable to decode(). The same holds for the array above.
    Json config = Json::object();
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        if (!secret.count(it.key()))
            config[it.key().toStdString()] = it.value();
    Json file = Json::object();
    // The ordered JSON type keeps insertion order, so these two lines fix the order of the members
    // in the file.
    file["support"] = std::move(support);
    file["config"] = std::move(config);
    return file.dump();
}

std::variant<FormData, Refusal> decode(const QByteArray &text, const QStringList &models)
{
    Json file;
    try {
        file = json_input::parse(text.constData(), std::size_t(text.size()));
    } catch (const std::exception &e) {
        logJsonError(QString::fromUtf8(e.what()));
        return formatError();
    }
    if (!file.is_object()) {
        logJsonError(QStringLiteral("the file is not a JSON object"));
        return formatError();
    }
    const auto support = file.find("support");
    if (support == file.end() || !support->is_array())
        return formatError();
    // Each batch model must be listed: for models A and B, a "support" of only A is refused with B
    // in the toast. An empty batch passes without a match.
    for (const QString &model : models) {
        bool named = false;
        // Entries that are not texts simply don't match; the type test comes first because get()
        // would throw on them.
        for (const Json &entry : *support)
            named = named || (entry.is_string() && QString::fromStdString(entry.get<std::string>()) == model);
        if (!named)
            return Refusal{translate(QStringLiteral("noSupportMachine")) + model};
    }
    const auto config = file.find("config");
    if (config == file.end() || !config->is_object()) {
        logJsonError(QStringLiteral("\"config\" is not an object"));
        return formatError();
    }
    // The form holds texts: numbers and truth values become the text the form would hold,
    // anything else (a list, an object, null) is refused and nothing is taken.
    FormData values;
    // A refusal in the middle drops the values gathered so far, so a page never receives half a
    // file.
    for (auto it = config->begin(); it != config->end(); ++it) {
        const Json &v = it.value();
        QString text;
        if (v.is_string())
            text = QString::fromStdString(v.get<std::string>());
        else if (v.is_boolean())
            text = v.get<bool>() ? QStringLiteral("1") : QStringLiteral("0");
        else if (v.is_number())
            text = QString::fromStdString(v.dump());
        else
            return Refusal{translate(QStringLiteral("importValueRefused"), {{QStringLiteral("key"), QString::fromStdString(it.key())}})};
        // Stored as a JSON text whatever the file held: true arrives as "1", and the number 1.50
        // as "1.5".
        values.insert(QString::fromStdString(it.key()), Json(text.toStdString()));
    }
    return values;
}

} // namespace basic_set_file
