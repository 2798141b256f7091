#pragma once
// The description of one engine start: where the app library, its assets and the ICU data are,
// which entry to call and the arguments handed to it.
#include "engine/engine_export.h"

#include <QString>
#include <QStringList>

namespace engine {

struct ENGINE_EXPORT EngineProject {
    QString assetsPath;      // <root>/app_assets
    QString icuDataPath;     // <root>/icudtl.dat
    QString appLibraryPath;  // <root>/libapp.so (<root>/app.dll on Windows)
    QString entryPointName;  // empty: the default entry (see app_entry.h)
    QStringList entryArguments;

    // A project for the root folder; a relative root is taken inside programDir.
    static EngineProject fromRoot(const QString &root, const QString &programDir);
    static QString appLibraryFileName();
};

} // namespace engine
