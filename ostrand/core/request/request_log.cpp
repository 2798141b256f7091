/*
 * Turns request and reply JSON into single-line log text, masking `data` on a copy when the
 * request is secret, and writes finished lines to standard output.
 */
#include "core/request/request_log.h"

#include <cstdio>

namespace request_log {
namespace {
void hideData(nlohmann::ordered_json &object)
{
    // The contains check keeps the mask from adding a `data` member where there was none.
    if (object.is_object() && object.contains("data"))
        object["data"] = hiddenText;
}
} // namespace

QString describe(const nlohmann::ordered_json &value, Secrecy secrecy)
{
    if (secrecy == Secrecy::plain)
        return QString::fromStdString(value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    // The caller's value stays unmasked, so the same envelope can still be sent.
    nlohmann::ordered_json copy = value;
    hideData(copy);
    if (copy.is_object() && copy.contains("params"))
        hideData(copy["params"]);
    return QString::fromStdString(copy.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

void print(const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace request_log
