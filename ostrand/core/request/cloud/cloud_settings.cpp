#include "core/request/cloud/cloud_settings.h"

#include "core/tool/app_paths.h"
#include "core/tool/files/asset_settings.h"
#include "core/tool/log_utils.h"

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

QList<QSslCertificate> trustedCertificates()
{
    const QString file = setting("trustedCertificates");
    if (file.isEmpty())
        return {};
    const QString path = QDir::cleanPath(QDir(AppPaths::programDir()).absoluteFilePath(file));
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(path, QSsl::Pem);
    if (certificates.isEmpty())
        LogUtils::d(QStringLiteral("no trusted certificate in ") + path);
    return certificates;
}

} // namespace cloud_settings
