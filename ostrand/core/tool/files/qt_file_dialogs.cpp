#include "core/tool/files/qt_file_dialogs.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QFileDialog>
#include <QPointer>

namespace {

// Opens the dialog and waits for its answer; the accepted paths, or an empty list.
QCoro::Task<QStringList> runDialog(QFileDialog *dialog)
{
    QPointer<QFileDialog> guard(dialog);
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    QStringList paths;
    if (guard && result == QDialog::Accepted)
        paths = guard->selectedFiles();
    if (guard)
        guard->deleteLater();
    co_return paths;
}

} // namespace

QString QtFileDialogs::nameFilter(const QStringList &extensions)
{
    QStringList patterns;
    for (const QString &extension : extensions) {
        const QString bare = extension.startsWith(QLatin1Char('.')) ? extension.mid(1) : extension;
        if (!bare.isEmpty())
            patterns << QStringLiteral("*.") + bare;
    }
    return patterns.join(QLatin1Char(' '));
}

QCoro::Task<QStringList> QtFileDialogs::pickFilePaths(QStringList extensions, bool multiple)
{
    auto *dialog = new QFileDialog(QApplication::activeWindow());
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (const QString filter = nameFilter(extensions); !filter.isEmpty())
        dialog->setNameFilter(filter);
    QStringList paths = co_await runDialog(dialog);
    paths.removeAll(QString());
    co_return paths;
}

QCoro::Task<std::optional<QString>> QtFileDialogs::pickSavePath(QString extension)
{
    auto *dialog = new QFileDialog(QApplication::activeWindow());
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (const QString filter = nameFilter({extension}); !filter.isEmpty()) {
        dialog->setNameFilter(filter);
        dialog->setDefaultSuffix(filter.mid(2));
    }
    const QStringList paths = co_await runDialog(dialog);
    if (paths.isEmpty() || paths.first().isEmpty())
        co_return std::nullopt;
    co_return paths.first();
}
