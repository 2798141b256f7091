#include "desktop_plugins.h"

#include <QCoro/QCoroSignal>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>

#include <libserialport.h>

#include <stdexcept>

namespace desktop_plugins {

QString nameFilterFor(const QStringList &extensions)
{
    QStringList patterns;
    for (const auto &extension : extensions) {
        if (!extension.isEmpty())
            patterns << QStringLiteral("*.") + extension;
    }
    if (patterns.isEmpty())
        return {};
    return QStringLiteral("Files (%1)").arg(patterns.join(QLatin1Char(' ')));
}

namespace {

// Opens the dialog without blocking the event loop and awaits its end; the chosen files, or
// none when cancelled.
QCoro::Task<QStringList> runDialog(QFileDialog *dialog)
{
    QPointer<QFileDialog> guard(dialog);
    dialog->open();
    const int result = co_await qCoro(dialog, &QFileDialog::finished);
    if (!guard)
        co_return QStringList{};
    QStringList chosen;
    if (result == QDialog::Accepted) {
        for (const auto &path : dialog->selectedFiles()) {
            if (!path.isEmpty())
                chosen << path;
        }
    }
    dialog->deleteLater();
    co_return chosen;
}

} // namespace

QCoro::Task<QStringList> QtFileDialogs::pickFilePaths(QStringList extensions, bool multiple)
{
    auto *dialog = new QFileDialog(_parent);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    const QString filter = nameFilterFor(extensions);
    if (!filter.isEmpty())
        dialog->setNameFilter(filter);
    co_return co_await runDialog(dialog);
}

QCoro::Task<std::optional<QString>> QtFileDialogs::pickSavePath(QString extension)
{
    auto *dialog = new QFileDialog(_parent);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    const QString filter = nameFilterFor(QStringList{extension});
    if (!filter.isEmpty())
        dialog->setNameFilter(filter);
    const QStringList chosen = co_await runDialog(dialog);
    if (chosen.isEmpty())
        co_return std::nullopt;
    co_return chosen.first();
}

QStringList LibSerialPorts::listPorts()
{
    sp_port **ports = nullptr;
    if (sp_list_ports(&ports) != SP_OK)
        throw std::runtime_error("the serial ports cannot be listed");
    QStringList names;
    for (int i = 0; ports[i]; ++i)
        names << QString::fromUtf8(sp_get_port_name(ports[i]));
    sp_free_port_list(ports);
    return names;
}

void HostWindowClose::setCloseHandler(CloseHandler handler)
{
    if (_window)
        _window->setCloseHandler(std::move(handler));
}

engine::ScreenMetrics QtScreenInfo::currentScreen() const
{
    QScreen *screen = _window && _window->screen() ? _window->screen() : QGuiApplication::primaryScreen();
    engine::ScreenMetrics metrics;
    if (screen) {
        metrics.geometry = screen->geometry();
        metrics.availableGeometry = screen->availableGeometry();
        metrics.devicePixelRatio = screen->devicePixelRatio();
    }
    return metrics;
}

bool DesktopUrlLauncher::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

QString QtHostWindow::title() const
{
    return _window ? _window->windowTitle() : QString();
}

void QtHostWindow::setTitle(const QString &title)
{
    if (_window)
        _window->setWindowTitle(title);
}

QSize QtHostWindow::size() const
{
    return _window ? _window->size() : QSize();
}

void QtHostWindow::resize(const QSize &size)
{
    if (_window)
        _window->resize(size);
}

void QtHostWindow::setMinimumSize(const QSize &size)
{
    if (_window)
        _window->setMinimumSize(size);
}

bool QtHostWindow::isMaximized() const
{
    return _window && _window->isMaximized();
}

void QtHostWindow::maximize()
{
    if (_window)
        _window->showMaximized();
}

void QtHostWindow::minimize()
{
    if (_window)
        _window->showMinimized();
}

void QtHostWindow::restore()
{
    if (_window)
        _window->showNormal();
}

void QtHostWindow::activate()
{
    if (_window) {
        _window->raise();
        _window->activateWindow();
    }
}

} // namespace desktop_plugins
