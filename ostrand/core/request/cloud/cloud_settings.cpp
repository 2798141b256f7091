/*
 * Reads the cloud service's addresses and its optional certificate file from one JSON asset.
 */
#include "core/request/cloud/cloud_settings.h"

#include "core/tool/app_paths.h"
#include "core/tool/files/asset_settings.h"

#include <QDir>

namespace cloud_settings {
namespace {
QString setting(const char *key)
{
    return asset_settings::text(QString::fromLatin1(settingsFile), QString::fromLatin1(key));
}
} // namespace

QString formalBaseAddress() { return setting("formalBaseAddress"); }
QString testBaseAddress() { return setting("testBaseAddress"); }

QString trustedCertificatesFile()
{
    const QString file = setting("trustedCertificates");
    // Without this test an empty setting would resolve to the program folder itself.
    if (file.isEmpty())
        return {};
    // absoluteFilePath() leaves an absolute entry unchanged.
    return QDir::cleanPath(QDir(AppPaths::programDir()).absoluteFilePath(file));
}

} // namespace cloud_settings
