/*
 * Copies files into the program's cache folder and returns the path of the copy, or an empty text
 * once a failure is logged. init() has to run first, because cacheFolder throws while cachePath is
 * empty. The helpers report failures by throwing, and the three copy methods catch them at the
 * outside. newCacheFile picks an unused time-stamped name, while the other two keep the source's
 * name and replace an older copy.
 */
#include "core/tool/files/cache_utils.h"

#include "core/request/request_log.h"
#include "core/tool/app_paths.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <stdexcept>

QString CacheUtils::cachePath;

namespace {

// The source path with '\' read as a separator, for taking names apart only; the file itself
// is opened under the path as given.
QFileInfo nameInfo(const QString &source)
{
    // This way "C:\temp\a.png" yields the name "a.png" even where '\' is an ordinary character in
    // file names.
    return QFileInfo(QString(source).replace(QLatin1Char('\\'), QLatin1Char('/')));
}

// "." and the extension, or "" for a file without one.
QString dottedSuffix(const QString &source)
{
    // Only the part after the last dot counts: "a.tar.gz" gives ".gz", and "report." gives the
    // empty text.
    const QString suffix = nameInfo(source).suffix();
    return suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix;
}

QString cacheFolder()
{
    if (CacheUtils::cachePath.isEmpty())
        throw std::runtime_error("the cache folder is not set");
    // Repeated for each copy, so a folder deleted while the program runs is created again; an
    // existing one is no error.
    if (!QDir().mkpath(CacheUtils::cachePath))
        throw std::runtime_error("cannot create " + CacheUtils::cachePath.toStdString());
    return CacheUtils::cachePath;
}

QByteArray readWhole(const QString &source)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("cannot read %1: %2").arg(source, in.errorString()).toStdString());
    return in.readAll();
}

// Writes the bytes to the target through a temporary file, so an older copy is replaced only
// by a complete new one.
void replaceWith(const QString &target, const QByteArray &data)
{
    QSaveFile out(target);
    // The order matters: commit() is reached only after a complete write. On an earlier failure
    // the temporary file is discarded and the old target stays.
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit())
        throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(target, out.errorString()).toStdString());
}

// Writes the bytes to a file that must not exist yet; false when the name is taken.
bool writeNew(const QString &target, const QByteArray &data)
{
    QFile out(target);
    // NewOnly checks and creates in one step, so two writers cannot both claim the same name.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // Only a taken name may return false. A folder that refuses writing has to throw, because
        // newCacheFile would otherwise try new names without end.
        if (QFileInfo::exists(target))
            return false;
        throw std::runtime_error(QStringLiteral("cannot create %1: %2").arg(target, out.errorString()).toStdString());
    }
    if (out.write(data) != data.size()) {
        // The text is saved before remove(), which can change the error state. Removing the file
        // keeps a truncated copy out of the cache.
        const QString error = out.errorString();
        out.remove();
        throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(target, error).toStdString());
    }
    return true;
}

bool sameFile(const QString &a, const QString &b)
{
    // The canonical path resolves links and is empty for a file that does not exist, so a target
    // not yet written never counts as the same.
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

QString describe(const std::exception &e) { return QString::fromUtf8(e.what()); }

} // namespace

void CacheUtils::init()
{
    cachePath = AppPaths::inProgramDir(QStringLiteral("cache"));
    request_log::print(QStringLiteral("ceshiceshi") + cachePath);
    // Only logged, since cacheFolder tries again on the next copy.
    if (!QDir().mkpath(cachePath))
        LogUtils::d(QStringLiteral("创建目录失败: ") + cachePath);
}

QString CacheUtils::newCacheFile(const QString &source)
{
    try {
        const QString extension = dottedSuffix(source);
        if (!QFileInfo(source).isFile())
            throw std::runtime_error("file does not exist: " + source.toStdString());
        const QDir folder(cacheFolder());
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
        const QByteArray data = readWhole(source);
        // The source is read once and only the name changes per round. Two copies of a .png within
        // one second get the stamp plus ".png" and the stamp plus "_1.png".
        for (int n = 0;; ++n) {
            const QString name = n == 0 ? stamp + extension : QStringLiteral("%1_%2%3").arg(stamp).arg(n).arg(extension);
            const QString target = folder.filePath(name);
            if (writeNew(target, data))
                return target;
        }
    } catch (const std::exception &e) {
        request_log::print(QStringLiteral("Error New Cache File: ") + describe(e));
        return {};
    }
}

QString CacheUtils::newCacheFileNoChangeName(const QString &source)
{
    try {
        LogUtils::d(QStringLiteral("newCacheFileNoChangeName:start,path :") + source);
        if (!QFileInfo(source).isFile()) {
            LogUtils::d(QStringLiteral("newCacheFileNoChangeName:end") + translate(QStringLiteral("fileNotExist")));
            throw std::runtime_error("file does not exist: " + source.toStdString());
        }
        const QFileInfo info = nameInfo(source);
        // "a.tar.gz" is put together again from "a.tar" and ".gz", but "report." loses its final
        // dot.
        const QString target = QDir(cacheFolder()).filePath(info.completeBaseName() + dottedSuffix(source));
        LogUtils::d(QStringLiteral("newCacheFileNoChangeName file path :") + target);
        // A source that already is the cache file is returned as it stands, without being read or
        // rewritten.
        if (sameFile(source, target)) {
            LogUtils::d(QStringLiteral("newCacheFileNoChangeName write suc"));
            return target;
        }
        const QByteArray data = readWhole(source);
        LogUtils::d(QStringLiteral("newCacheFileNoChangeName:data length: ") + QString::number(data.size()));
        replaceWith(target, data);
        LogUtils::d(QStringLiteral("newCacheFileNoChangeName write suc"));
        return target;
    } catch (const std::exception &e) {
        LogUtils::d(QStringLiteral("newCacheFileNoChangeName:except,Error New Cache File: ") + describe(e));
        return {};
    }
}

QString CacheUtils::newDownloadCacheFile(const QString &source)
{
    try {
        if (!QFileInfo(source).isFile())
            throw std::runtime_error("file does not exist: " + source.toStdString());
        // The folder of the source plays no part in the name, so "x/a.png" and "y/a.png" share one
        // target and the later copy replaces the earlier.
        const QString target = QDir(cacheFolder()).filePath(nameInfo(source).fileName());
        if (sameFile(source, target))
            return target;
        replaceWith(target, readWhole(source));
        return target;
    } catch (const std::exception &e) {
        request_log::print(QStringLiteral("Error New Cache File: ") + describe(e));
        return {};
    }
}
