#pragma once
// Per-model texts in the operator's language.
#include <QString>

#include <nlohmann/json.hpp>

namespace i18n {
// The language number of a locale text ("en_US" -> 1 ... "fa_IR" -> 8), 0 when unknown.
int languageNumber(const QString &localeText);
// From a list of {"LanguageType": n, "LanguageText": "..."}: the text for the locale, or the
// default when there is none or it is empty.
QString getLanguageText(const nlohmann::ordered_json &list, const QString &localeText, const QString &defaultText);
} // namespace i18n
