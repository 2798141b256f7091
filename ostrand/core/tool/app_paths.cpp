/*
 * Works out the program and per-user folders anew on each call, preferring an override over what
 * Qt reports. The relative and asset paths build on programDir(), so overriding it moves them too.
 */
#include "core/tool/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString g_programDir;
QString g_appSupportDir;
} // namespace

namespace AppPaths {

QString programDir()
{
    if (!g_programDir.isEmpty())
        return g_programDir;
    const QString exe = QCoreApplication::applicationFilePath();
    // Symbolic links are resolved, so a start through a link still finds the files beside the real
    // executable.
    if (!exe.isEmpty())
        return QFileInfo(exe).canonicalPath();
    return QDir::currentPath();
}

void setProgramDir(const QString &dir)
{
    // Empty has to stay empty: QDir("") means the current folder, which would become an override.
    g_programDir = dir.isEmpty() ? QString() : QDir::cleanPath(QDir(dir).absolutePath());
}

QString appSupportDir()
{
    if (!g_appSupportDir.isEmpty())
        return g_appSupportDir;
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty())
        dir = QDir(programDir()).filePath("appdata");
    return dir;
}

void setAppSupportDir(const QString &dir)
{
    g_appSupportDir = dir.isEmpty() ? QString() : QDir::cleanPath(QDir(dir).absolutePath());
}

QString inProgramDir(const QString &relative)
{
    return QDir::cleanPath(QDir(programDir()).filePath(relative));
}

QString assetsDir()
{
    return inProgramDir(QStringLiteral("data/app_assets/assets"));
}

} // namespace AppPaths
