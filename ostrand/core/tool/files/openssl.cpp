#include "core/tool/files/openssl.h"

#include "core/request/request_log.h"
#include "core/tool/app_paths.h"
#include "core/tool/files/asset_settings.h"
#include "core/tool/files/zip_unpack.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

namespace openssl {
namespace {

QString toolArchive() { return QDir(AppPaths::assetsDir()).filePath(QStringLiteral("openssl.zip")); }

// Answers the empty text on success, else the cause.
QString unpackInto(const QString &archive, const QString &target)
{
    try {
        const QString temporary = target + QStringLiteral("@temp");
        zip_unpack::unpack(archive, temporary);
        if (!QDir().rename(temporary, target))
            throw std::runtime_error("cannot rename " + temporary.toStdString() + " to " + target.toStdString());
        return {};
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

} // namespace

QString opensslDir() { return AppPaths::inProgramDir(QStringLiteral("openssl_v1")); }

QString opensslExecutablePath()
{
    static QString forProgramDir;
    static QString executable;
    const QString programDir = AppPaths::programDir();
    if (executable.isEmpty() || forProgramDir != programDir) {
#ifdef Q_OS_WIN
        executable = QDir(opensslDir()).filePath(QStringLiteral("openssl.exe"));
#else
        executable = asset_settings::text(QStringLiteral("certificate_tool.json"), QStringLiteral("program"));
#endif
        forProgramDir = programDir;
    }
    return executable;
}

QCoro::Task<bool> archiveOpenssl()
{
    const QString target = opensslDir();
    if (QFileInfo(target).isDir())
        co_return true;
    const QString archive = toolArchive();
    // The future is made before it is awaited: g++ 12 destroys a lambda (or any aggregate)
    // temporary of a co_await expression twice.
    QFuture<QString> unpacking = QtConcurrent::run([archive, target] { return unpackInto(archive, target); });
    const QString error = co_await unpacking;
    if (!error.isEmpty()) {
        request_log::print(QStringLiteral("archiveOpenssl error ->") + error);
        co_return false;
    }
    co_return true;
}

} // namespace openssl
