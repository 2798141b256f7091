#pragma once
// Texts for the print service's result codes: each known code maps to a translation key, shown
// in the operator's language. Never fails: an unknown code reads "unknown" (untranslated).
#include <QString>

#include <map>

namespace error_text {

// Base of the service's own task codes (701..746 are this plus an offset).
inline constexpr int libCustomCodeBegin = 700;

// Code -> translation key: request and parsing failures (601..609, 699), task results
// (701..746) and port, driver and image failures (negative codes).
const std::map<int, QString> &errorText();
// Further codes met when adding printers (-7115 "printerExist").
const std::map<int, QString> &errorUnknown();

// The translated text of a reply's integer code (prints "异常code " and the code).
QString errorCode(int code);
// The text of a reply with code 715, whose `msg` carries a key of its own:
// "ERROR_ALREADY_EXIST" reads as "errorAlreadyExist", any other message is translated as a key.
QString errorCode715(const QString &message);

} // namespace error_text
