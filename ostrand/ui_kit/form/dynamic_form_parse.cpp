// Parsing a settings page's item list into form fields.
#include "ui_kit/form/dynamic_form.h"

#include "core/request/http_api.h"
#include "core/request/request_log.h"
#include "core/tool/i18n.h"
#include "core/tool/log_utils.h"
#include "ui_kit/form/form_json.h"
#include "ui_kit/form/form_style.h"
#include "ui_kit/form/form_units.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace dynamic_form {

using namespace form_json;

namespace {

// Accepts fractions as well as whole numbers, and throws for a missing member, so a limit is not
// silently taken as 0.
double requireNumber(const Json &item, const char *member)
{
    const auto it = item.find(member);
    if (it == item.end() || !it->is_number())
        throw FormConfigError(std::string("item member \"") + member + "\" missing or not a number");
    return it->get<double>();
}

// The connected printer's resolution as parsing reads it: none for "" and "0"; a text that is
// not a whole number fails the parse.
std::optional<int> parsingDpi()
{
    // Read anew for each item that converts millimetres, so the limits belong to the printer known
    // at parse time. Fields already built do not follow a later change of printer.
    const QString text = HttpApi::connectedPrinterDpi;
    if (text.isEmpty() || text == QLatin1String("0"))
        return std::nullopt;
    const std::optional<int> dpi = form_units::knownDpi(text);
    // The throw leaves parseFormItem() and ends the whole parse in parseForm(), unlike an unknown
    // resolution, which leaves just the field in dots.
    if (!dpi)
        throw FormConfigError("the printer resolution \"" + text.toStdString() + "\" is not a number");
    return dpi;
}

} // namespace

// The default branch covers type 1 and unknown numbers alike, so an unfamiliar InputType still
// gets a text editor.
QString editorKind(qint64 inputType)
{
    switch (inputType) {
    case 2: return QStringLiteral("select");
    case 3: return QStringLiteral("ip");
    case 4: return QStringLiteral("mac");
    case 5: return QStringLiteral("inputNumber");
    case 6: return QStringLiteral("password");
    case 7: return QStringLiteral("radioGroup");
    default: return QStringLiteral("input");
    }
}

QList<FormOption> parseFormItemColumns(const Json &hashList, const QString &locale)
{
    QList<FormOption> options;
    // A missing HashList arrives here as null too, because parseFormItem() passes an empty Json
    // for it.
    if (hashList.is_null())
        return options;
    if (!hashList.is_array())
        throw FormConfigError("item member \"HashList\" is not a list");
    // A single choice has nothing to be sorted against, so its ShowOrder may be missing and counts
    // as 0. From two choices on, a missing one fails the item.
    const bool orderRequired = hashList.size() >= 2;
    for (const Json &choice : hashList) {
        FormOption option;
        const QString name = requireString(choice, "HashName");
        option.label = i18n::getLanguageText(requireArray(choice, "LanguageList"), locale, name);
        const auto value = choice.find("HashValue");
        // A choice without HashValue keeps a null value and stays in the list.
        option.value = value == choice.end() ? Json() : *value;
        option.order = orderRequired ? requireInt(choice, "ShowOrder") : optionalInt(choice, "ShowOrder").value_or(0);
        options.append(std::move(option));
    }
    // Stable, so choices with equal order keep their order in the HashList.
    std::stable_sort(options.begin(), options.end(),
                     [](const FormOption &a, const FormOption &b) { return a.order < b.order; });
    return options;
}

// Works on its own copy of the item, since the converted limits and the tip text are written into
// it. Those writes come first because the tip and limit reads further down pick them up from the
// item.
FormFieldPtr parseFormItem(Json item, const QString &locale)
{
    if (!item.is_object())
        throw FormConfigError("an item is not an object");
    auto field = std::make_shared<FormFieldModel>();
    field->type = editorKind(optionalInt(item, "InputType").value_or(1));

    // Millimetre limits: written into the item itself, the tip prefixed with the range.
    std::optional<qint64> dotMin;
    // Filled just when the item asks for millimetres but no resolution is known.
    std::optional<qint64> dotMax;
    if (form_units::convertsMillimetres(item)) {
        if (const std::optional<int> dpi = parsingDpi()) {
            const qint64 minValue = form_units::dotsToMillimetres(requireNumber(item, "Min"), *dpi);
            const qint64 maxValue = form_units::dotsToMillimetres(requireNumber(item, "Max"), *dpi);
            item["MinValue"] = minValue;
            item["MaxValue"] = maxValue;
            // Limits of 0 and 0 add no range to the tip.
            if (minValue != 0 || maxValue != 0) {
                // Checked before the access below, because operator[] would quietly create a
                // missing ParamTip as null.
                requireObject(item, "ParamTip");
                // Taken after MinValue and MaxValue are written: an ordered_json object stores its
                // members in a vector, so adding one can move the others and leave an earlier
                // reference dangling.
                Json &tip = item["ParamTip"];
                const auto oldName = tip.find("TipName");
                const std::string old = oldName != tip.end() && oldName->is_string() ? oldName->get<std::string>() : "";
                // Limits 10 and 100 with the name "Width" give "(10-100)Width".
                tip["TipName"] = "(" + std::to_string(minValue) + "-" + std::to_string(maxValue) + ")" + old;
            }
            // Tells users of the field that its limits are in millimetres and which resolution
            // they were computed with.
            field->unitDpi = *dpi;
        } else {
            // No resolution: the field stays in dots, so its limits are the dot limits.
            dotMin = form_units::roundedMember(item, "Min");
            dotMax = form_units::roundedMember(item, "Max");
        }
    }

    field->key = requireString(item, "GUID");
    const QString paramName = requireString(item, "ParamName");
    field->label = i18n::getLanguageText(requireArray(item, "LanguageList"), locale, paramName);

    const Json &tip = requireObject(item, "ParamTip");
    const auto tipName = tip.find("TipName");
    const QString tipFallback = tipName != tip.end() && tipName->is_string()
                                    ? QString::fromStdString(tipName->get<std::string>())
                                    : QString();
    field->tip = i18n::getLanguageText(requireArray(tip, "LanguageList"), locale, tipFallback);

    const auto hashList = item.find("HashList");
    field->options = parseFormItemColumns(hashList == item.end() ? Json() : *hashList, locale);

    field->showOrder = requireInt(item, "ShowOrder");
    // The item states whether empty is allowed, the field whether a value is needed, hence the
    // negation.
    field->required = !requireBool(item, "IsAllowNull");
    field->maxLength = optionalInt(item, "MaxLength");
    field->min = optionalInt(item, "MinValue");
    field->max = optionalInt(item, "MaxValue");
    // Dot limits replace whatever MinValue and MaxValue the item carried. Both are replaced
    // together, so the two ends of the range stay in the same unit.
    if (dotMin || dotMax) {
        field->min = dotMin;
        field->max = dotMax;
    }
    field->readOnly = requireBool(item, "IsReadOnly");
    const auto bind = item.find("BindParamGUID");
    // Visible just when BindParamGUID is an empty text. A missing, null or filled one hides the
    // field.
    field->hidden = !(bind != item.end() && bind->is_string() && bind->get<std::string>().empty());
    field->hasParamBind = !requireArray(item, "ParamBindList").empty();
    const auto allowAll = item.find("IsAllowAll");
    // Missing and null are accepted and count as false; another type fails the item.
    if (allowAll != item.end() && !allowAll->is_null() && !allowAll->is_boolean())
        throw FormConfigError("item member \"IsAllowAll\" is not a truth value");
    field->allowAll = allowAll != item.end() && allowAll->is_boolean() && allowAll->get<bool>();
    field->paramName = paramName.toUpper();
    // Moved last, because the references and iterators above point into the item. The copy kept
    // here includes the rewritten limits and tip, and the protocol description is later read from
    // it.
    field->source = std::move(item);
    return field;
}

FormFieldList parseForm(const QString &jsonText, const QString &locale)
{
    FormFieldList fields;
    try {
        const Json list = Json::parse(jsonText.toStdString());
        if (!list.is_array())
            throw FormConfigError("the item list is not a list");
        for (const Json &item : list) {
            // A non-object skips the IsEnable test and goes on to parseFormItem(), which throws
            // for it.
            if (item.is_object()) {
                const auto enable = item.find("IsEnable");
                // Only a boolean false leaves the item out; a missing IsEnable or one of another
                // type keeps it.
                if (enable != item.end() && enable->is_boolean() && !enable->get<bool>())
                    continue;
            }
            fields.append(parseFormItem(item, locale));
        }
    } catch (const std::exception &error) {
        const QString text = QString::fromUtf8(error.what());
        request_log::print(QStringLiteral("Error parsing JSON data: ") + text);
        debug_log::debugLog(QStringLiteral("Error parsing JSON data: ") + text);
        return fields;
    }
    // Items sharing a ShowOrder stay in list order. The error path returns before this sort.
    std::stable_sort(fields.begin(), fields.end(),
                     [](const FormFieldPtr &a, const FormFieldPtr &b) { return a->showOrder < b->showOrder; });
    return fields;
}

int getLabelMaxWidth(const FormFieldList &fields)
{
    const QFontMetrics metrics(form_style::labelStyle().font());
    int widest = 0;
    // The star is measured for optional fields too, so the width does not depend on which fields
    // are required.
    for (const FormFieldPtr &field : fields)
        widest = std::max(widest, metrics.horizontalAdvance(QStringLiteral("*") + field->label + QStringLiteral("：")));
    return widest;
}

} // namespace dynamic_form
