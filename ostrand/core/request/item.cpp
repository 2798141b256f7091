/*
 * Renders a device row as JSON or as a short line of text.
 */
#include "core/request/item.h"

nlohmann::ordered_json Item::toJson() const
{
    // ordered_json keeps insertion order, so the assignments below fix the order of the keys.
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["status"] = status;
    out["connectStatus"] = connectStatus.toStdString();
    out["checked"] = checked;
    // Both branches build an ordered_json because the conditional needs one common type; the
    // default-constructed one is null.
    out["printerId"] = printerId ? nlohmann::ordered_json(printerId->toStdString()) : nlohmann::ordered_json();
    out["deviceRecord"] = deviceRecord.toJson();
    return out;
}

QString Item::toString() const
{
    return QStringLiteral("sn:") + deviceRecord.sn.value_or(QString()) + QStringLiteral(",version:")
           + deviceRecord.version.value_or(QString()) + QStringLiteral(",serialNumber:")
           + deviceRecord.serialNumber.value_or(QString());
}
