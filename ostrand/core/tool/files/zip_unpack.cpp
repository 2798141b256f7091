#include "core/tool/files/zip_unpack.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <quazip.h>
#include <quazipfile.h>

#include <stdexcept>

namespace zip_unpack {
namespace {

[[noreturn]] void fail(const QString &text) { throw std::runtime_error(text.toStdString()); }

bool isAbsoluteName(const QString &name)
{
    // "/x", "//server/x" and drive names ("C:x", "C:/x") are absolute on some platform.
    return name.startsWith(QLatin1Char('/')) || (name.size() >= 2 && name.at(1) == QLatin1Char(':'));
}

} // namespace

QString entryTarget(const QString &folder, const QString &entryName)
{
    const QString name = QString(entryName).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || isAbsoluteName(name))
        return {};
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    const QString target = QDir::cleanPath(root + QLatin1Char('/') + name);
    if (!target.startsWith(root + QLatin1Char('/')))
        return {};
    return target;
}

void unpack(const QString &archive, const QString &folder)
{
    if (!QFileInfo(archive).isFile())
        fail(QStringLiteral("no archive at ") + archive);
    QuaZip zip(archive);
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdUnzip))
        fail(QStringLiteral("cannot open the archive %1 (error %2)").arg(archive).arg(zip.getZipError()));

    // Every name is checked before the first file is written.
    const QStringList names = zip.getFileNameList();
    if (zip.getZipError() != UNZ_OK)
        fail(QStringLiteral("cannot read the archive %1 (error %2)").arg(archive).arg(zip.getZipError()));
    for (const QString &name : names) {
        if (entryTarget(folder, name).isEmpty())
            fail(QStringLiteral("archive entry outside the folder refused: ") + name);
    }

    if (!QDir().mkpath(folder))
        fail(QStringLiteral("cannot create ") + folder);
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        const QString name = zip.getCurrentFileName();
        const QString target = entryTarget(folder, name);
        if (target.isEmpty())
            fail(QStringLiteral("archive entry outside the folder refused: ") + name);
        if (name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'))) {
            if (!QDir().mkpath(target))
                fail(QStringLiteral("cannot create ") + target);
            continue;
        }
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            fail(QStringLiteral("cannot create the folder of ") + target);
        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::ReadOnly))
            fail(QStringLiteral("cannot read the entry %1 (error %2)").arg(name).arg(entry.getZipError()));
        const QByteArray data = entry.readAll();
        entry.close();
        if (entry.getZipError() != UNZ_OK)
            fail(QStringLiteral("damaged entry %1 (error %2)").arg(name).arg(entry.getZipError()));
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(data) != data.size())
            fail(QStringLiteral("cannot write %1: %2").arg(target, out.errorString()));
    }
    if (zip.getZipError() != UNZ_OK)
        fail(QStringLiteral("cannot read the archive %1 (error %2)").arg(archive).arg(zip.getZipError()));
    zip.close();
}

} // namespace zip_unpack
