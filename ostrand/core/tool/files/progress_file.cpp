#include "core/tool/files/progress_file.h"

#include "core/tool/localization.h"

ProgressFile ProgressFile::starting(const QString &deviceName, const QString &printerId,
                                    const QString &type, const QString &path)
{
    return ProgressFile{deviceName, 0.0, false, printerId, type, path, translate(QStringLiteral("downloading"))};
}
