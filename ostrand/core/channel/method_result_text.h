/*
 * Turns a failed call's result into one line of text, worded differently for an unhandled method
 * and an error answer.
 */
#pragma once
// The text of a failed method call, for the channels' log lines.
#include "engine/codec/standard_method_codec.h"

#include <QString>

namespace app_channels {

inline QString failureText(const engine::MethodResult &result, const QString &method, const QString &channel)
{
    if (result.isNotImplemented())
        return QStringLiteral("MissingPluginException(No implementation found for method ") + method
               + QStringLiteral(" on channel ") + channel + QStringLiteral(")");
    QString text = QStringLiteral("PlatformException(") + QString::fromStdString(result.errorCode());
    // A missing message is printed as the word null, so the code "busy" without one gives
    // "PlatformException(busy, null)".
    text += QStringLiteral(", ") + (result.errorMessage() ? QString::fromStdString(*result.errorMessage()) : QStringLiteral("null"));
    return text + QStringLiteral(")");
}

} // namespace app_channels
