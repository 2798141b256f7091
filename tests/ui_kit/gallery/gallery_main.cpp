// Shows the widget gallery; with "--png FILE" renders it offscreen into FILE and ends.
#include "core/tool/app_paths.h"
#include "core/tool/app_preferences.h"
#include "core/tool/localization.h"
#include "gallery/gallery.h"
#include "ui_kit/design_size.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {
// The gallery runs from the build folder: it reads the assets from a copy of the source tree's.
void copyAssets(const QString &from, const QString &to)
{
    // Visits files at every depth but not the folders themselves, so empty folders are not copied.
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // The path below the source root is kept: svg/add.svg under from becomes svg/add.svg under
        // to.
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(source));
        // QFile::copy() does not create folders, so the target's folder must exist first.
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(source, target);
    }
}
} // namespace

int main(int argc, char **argv)
{
    QString png;
    // The loop stops one short of the end, so a final "--png" without a file name is ignored. If
    // the option is repeated, the last one wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (QString::fromLocal8Bit(argv[i]) == QLatin1String("--png"))
            png = QString::fromLocal8Bit(argv[i + 1]);
    // Qt picks its platform when QApplication is constructed, so this has to come earlier. A
    // platform already set in the environment is kept.
    if (!png.isEmpty() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Declared before the gallery, so the folder with the assets is removed only after the window
    // is gone.
    QTemporaryDir folder;
    AppPaths::setProgramDir(folder.path());
    AppPaths::setAppSupportDir(folder.filePath(QStringLiteral("appdata")));
    copyAssets(QStringLiteral(OSTRAND_SOURCE_DIR "/assets"), folder.filePath(QStringLiteral("data/app_assets/assets")));
    AppPreferences::init();
    Localization::instance().setLocale(QStringLiteral("en-US"));
    std::unique_ptr<QWidget> gallery(ui_kit_gallery::build());
    ui_kit_gallery::fitToContent(gallery.get());
    if (png.isEmpty())
        return app.exec();
    const bool saved = gallery->grab().save(png);
    std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "wrote" : "cannot write", qPrintable(png));
    return saved ? 0 : 1;
}
