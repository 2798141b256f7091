/*
 * Derives the asset, ICU data and app library paths from one root folder, without checking that
 * they exist.
 */
#include "engine/engine_project.h"

#include <QDir>

namespace engine {

QString EngineProject::appLibraryFileName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("app.dll");
#else
    return QStringLiteral("libapp.so");
#endif
}

EngineProject EngineProject::fromRoot(const QString &root, const QString &programDir)
{
    const QDir base(programDir);
    // An absolute root ignores programDir; a relative one is joined to it before cleanPath folds
    // any "..".
    const QString rootPath = QDir::cleanPath(base.absoluteFilePath(root));
    EngineProject project;
    project.assetsPath = rootPath + QStringLiteral("/app_assets");
    project.icuDataPath = rootPath + QStringLiteral("/icudtl.dat");
    project.appLibraryPath = rootPath + QLatin1Char('/') + appLibraryFileName();
    return project;
}

} // namespace engine
