/*
 * Picks the text for a locale from a list of numbered entries. The locale's place in a fixed table
 * gives the number, and the entry carrying it supplies the text.
 */
#include "core/tool/i18n.h"

#include <QStringList>

namespace i18n {

int languageNumber(const QString &localeText)
{
    // The position is the number, so reordering changes what existing lists mean: "zh-CN" becomes
    // "zh_CN", index 1, number 2.
    static const QStringList order{"en_US", "zh_CN", "zh_HK", "pt_PT", "ru_RU", "ko_KR", "ja_JP", "fa_IR"};
    QString key = localeText;
    key.replace(QLatin1Char('-'), QLatin1Char('_'));
    const int index = order.indexOf(key);
    return index < 0 ? 0 : index + 1;
}

QString getLanguageText(const nlohmann::ordered_json &list, const QString &localeText, const QString &defaultText)
{
    const int number = languageNumber(localeText);
    if (number == 0 || !list.is_array())
        return defaultText;
    for (const auto &element : list) {
        if (!element.is_object())
            continue;
        const auto type = element.find("LanguageType");
        if (type == element.end() || !type->is_number_integer() || type->get<int>() != number)
            continue;
        const auto text = element.find("LanguageText");
        if (text != element.end() && text->is_string() && !text->get<std::string>().empty())
            return QString::fromStdString(text->get<std::string>());
        // The first entry with the number decides; a later duplicate is not tried when its text is
        // missing or empty.
        return defaultText;
    }
    return defaultText;
}

} // namespace i18n
