/*
 * Reads one text setting from a shipped JSON asset; all handled failures give the same empty text,
 * and only the log tells them apart.
 */
#include "core/tool/files/asset_settings.h"

#include "core/tool/app_paths.h"
#include "core/tool/json_input.h"
#include "core/tool/log_utils.h"

#include <QDir>
#include <QFile>

namespace asset_settings {

QString text(const QString &file, const QString &key)
{
    const QString path = QDir(AppPaths::assetsDir()).filePath(file);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        LogUtils::d(QStringLiteral("read setting %1 from %2 failed: %3").arg(key, path, in.errorString()));
        return {};
    }
    nlohmann::ordered_json object;
    try {
        const QByteArray bytes = in.readAll();
        // The view borrows from bytes, which must outlive the parse; the explicit length keeps a
        // zero byte from cutting the content short.
        object = json_input::parseObject(std::string_view(bytes.constData(), std::size_t(bytes.size())), "the file");
    } catch (const json_input::Error &e) {
        LogUtils::d(QStringLiteral("read setting %1 from %2 failed: %3").arg(key, path, QString::fromUtf8(e.what())));
        return {};
    }
    const auto value = object.find(key.toStdString());
    // An empty string in the file passes this test and is returned without a log line, while a
    // number or null is logged.
    if (value == object.end() || !value->is_string()) {
        LogUtils::d(QStringLiteral("read setting %1 from %2 failed: no text").arg(key, path));
        return {};
    }
    return QString::fromStdString(value->get_ref<const std::string &>());
}

} // namespace asset_settings
