/*
 * Turns names into folders beside the program and reads small files from the config folder there.
 * The path functions build on getSpecifiedPath, which creates a missing folder and answers failure
 * with an empty string; its callers hand that on. Both readers take their path the same way, so
 * asking for a file that does not exist can still create its folder.
 */
#include "core/tool/get_dir_by_provider.h"

#include "core/tool/app_paths.h"
#include "core/tool/json_input.h"
#include "core/tool/log_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <stdexcept>

namespace getDirByProvider {

QString getSpecifiedPath(const QString &name)
{
    try {
        const QString programDir = AppPaths::programDir();
        LogUtils::d(QStringLiteral("windows路径为 ") + programDir);
        // cleanPath folds "." and ".." parts, so "a/../config" becomes <program>/config. An
        // absolute name is taken as it stands, because filePath does not join it to the program
        // folder.
        const QString target = QDir::cleanPath(QDir(programDir).filePath(name));
        LogUtils::d(QStringLiteral("newDirPath ") + target);
        const bool exists = QFileInfo(target).isDir();
        LogUtils::d(exists ? QStringLiteral("目录存在") : QStringLiteral("目录不存在"));
        if (exists) {
            LogUtils::d(QStringLiteral("目录已存在"));
            return target;
        }
        // The exception goes no further than the handler below, which logs it and answers the
        // empty string.
        if (!QDir().mkpath(target))
            throw std::runtime_error("cannot create " + target.toStdString());
        LogUtils::d(QStringLiteral("目录创建成功: ") + target);
        return target;
    } catch (const std::exception &e) {
        LogUtils::d(QStringLiteral("创建目录失败: ") + QString::fromUtf8(e.what()));
        return {};
    }
}

QString getSpecifiedFilePath(const QString &folder, const QString &file)
{
    const QString dir = getSpecifiedPath(folder);
    // Joining a file name to an empty folder would give a path relative to the working directory.
    if (dir.isEmpty())
        return {};
    return QDir(dir).filePath(file);
}

QString getSpecifiedDualPath()
{
    const QString dir = getSpecifiedPath(QStringLiteral("ostrandDatabases"));
    if (dir.isEmpty())
        return {};
    return QDir(dir).filePath(QStringLiteral("logs"));
}

bool checkDirectoryExists(const QString &path) { return QFileInfo(path).isDir(); }

QStringList readSnListFromFile()
{
    const QString path = getSpecifiedFilePath(QStringLiteral("config"), QStringLiteral("snList.txt"));
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.exists()) {
        LogUtils::d(QStringLiteral("snList 不存在"));
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        LogUtils::d(QStringLiteral("读取snList.txt失败: ") + file.errorString());
        return {};
    }
    const QString text = QString::fromUtf8(file.readAll());
    QStringList lines = text.split(QLatin1Char('\n'));
    // Splitting at LF leaves the CR of a Windows line end on each line. It is cut for the log
    // entry below; the result is trimmed separately.
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    LogUtils::d(QStringLiteral("snList内容 [") + lines.join(QStringLiteral(", ")) + QStringLiteral("]"));
    QStringList result;
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            result << trimmed;
    }
    return result;
}

nlohmann::ordered_json readJsonFromFile(const QString &name)
{
    const QString path = getSpecifiedFilePath(QStringLiteral("config"), name);
    QFile file(path);
    // An empty path counts as a missing file, so a config folder that cannot be created also gives
    // the empty object.
    if (path.isEmpty() || !file.exists()) {
        std::puts("不存在版本配置");
        return nlohmann::ordered_json::object();
    }
    std::puts("存在版本配置");
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    const QByteArray bytes = file.readAll();
    // Error is already a runtime_error; it is caught to put the path in front of the reason.
    try {
        return json_input::parseObject(std::string_view(bytes.constData(), std::size_t(bytes.size())), path.toStdString());
    } catch (const json_input::Error &e) {
        throw std::runtime_error(path.toStdString() + " is not usable: " + e.what());
    }
}

} // namespace getDirByProvider
