#include "core/tool/files/asset_settings.h"

#include "core/tool/app_paths.h"
#include "core/tool/log_utils.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace asset_settings {

QString text(const QString &file, const QString &key)
{
    const QString path = QDir(AppPaths::assetsDir()).filePath(file);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        LogUtils::d(QStringLiteral("read setting %1 from %2 failed: %3").arg(key, path, in.errorString()));
        return {};
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(in.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        LogUtils::d(QStringLiteral("read setting %1 from %2 failed: not a JSON object").arg(key, path));
        return {};
    }
    const QJsonValue value = doc.object().value(key);
    if (!value.isString()) {
        LogUtils::d(QStringLiteral("read setting %1 from %2 failed: no text").arg(key, path));
        return {};
    }
    return value.toString();
}

} // namespace asset_settings
