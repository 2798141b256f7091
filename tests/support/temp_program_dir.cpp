/*
 * Redirects the process-wide program and settings paths into a temporary folder and puts them back
 * to empty afterwards. The log is reset after the paths are set, and flushed and reset before they
 * are cleared, so its output belongs to this folder. The other methods resolve relative names
 * through file(), and copyTree() fills the folder from the source tree.
 */
#include "temp_program_dir.h"

#include "core/tool/app_paths.h"
#include "core/tool/app_preferences.h"
#include "core/tool/localization.h"
#include "core/tool/log_utils.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace testsupport {
namespace {
void copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(source));
        QDir().mkpath(QFileInfo(target).absolutePath());
        // QFile::copy refuses to overwrite an existing file, so an earlier copy has to go first.
        QFile::remove(target);
        QFile::copy(source, target);
    }
}
} // namespace

TempProgramDir::TempProgramDir()
{
    AppPaths::setProgramDir(_dir.path());
    AppPaths::setAppSupportDir(_dir.filePath("appdata"));
    LogUtils::resetForTesting();
}

TempProgramDir::~TempProgramDir()
{
    // The folder still exists here: _dir is destroyed after this body, so pending log lines can be
    // written out.
    debug_log::flush();
    LogUtils::resetForTesting();
    AppPaths::setProgramDir({});
    AppPaths::setAppSupportDir({});
}

QString TempProgramDir::file(const QString &relative) const { return QDir(_dir.path()).filePath(relative); }

QString TempProgramDir::write(const QString &relative, const QByteArray &content) const
{
    const QString target = file(relative);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ADD_FAILURE() << "cannot write " << target.toStdString();
    out.write(content);
    return target;
}

QByteArray TempProgramDir::read(const QString &relative) const
{
    QFile in(file(relative));
    // A missing file reads as empty bytes, just like an empty one; exists() tells them apart.
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return in.readAll();
}

bool TempProgramDir::exists(const QString &relative) const { return QFileInfo::exists(file(relative)); }

QString TempProgramDir::sourceDir() { return QStringLiteral(OSTRAND_SOURCE_DIR); }

void TempProgramDir::copyAssets() const
{
    copyTree(sourceDir() + "/assets", file("data/app_assets/assets"));
}

bool TempProgramDir::startInEnglish() const
{
    // The translations are among the assets, so the copy precedes the language choice.
    copyAssets();
    AppPreferences::init();
    return Localization::instance().setLocale(QStringLiteral("en-US"));
}

void TempProgramDir::copySampleConfigs() const
{
    copyTree(sourceDir() + "/configAll", file("configAll"));
}

} // namespace testsupport
