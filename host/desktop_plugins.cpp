/*
 * Implements the engine's desktop interfaces with Qt widgets and libserialport. A file pick builds
 * a dialog, runDialog shows it and suspends until it finishes, and the chosen paths travel back to
 * the awaiting caller. The classes tied to a window hold it through a QPointer, which becomes null
 * when the window is destroyed, so later calls do nothing or give a fallback value.
 */
#include "desktop_plugins.h"

#include <QCoro/QCoroSignal>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>

#include <libserialport.h>

#include <stdexcept>

namespace desktop_plugins {

// Only one leading dot is dropped, and an entry that is empty or just "." adds no pattern. The
// result can therefore be empty, in which case the callers set no filter.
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

namespace {

// Opens the dialog without blocking the event loop and awaits its answer; the accepted paths
// (empty ones left out), or an empty list.
QCoro::Task<QStringList> runDialog(QFileDialog *dialog)
{
    // The dialog is a child of its parent window and can be destroyed with it during the wait, so
    // afterwards it is reached only through this pointer.
    QPointer<QFileDialog> guard(dialog);
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    QStringList paths;
    if (guard && result == QDialog::Accepted)
        paths = guard->selectedFiles();
    // Deletion is left to the event loop because this code may be resumed from inside the dialog's
    // own finished signal.
    if (guard)
        guard->deleteLater();
    paths.removeAll(QString());
    co_return paths;
}

} // namespace

QWidget *QtFileDialogs::parentWindow() const
{
    // Window-modal over the window in front (a dialog of the app), else the host's window.
    if (QWidget *active = QApplication::activeWindow())
        return active;
    // Null once the host's window is gone; the dialog then opens without a parent.
    return _parent;
}

QCoro::Task<QStringList> QtFileDialogs::pickFilePaths(QStringList extensions, bool multiple)
{
    auto *dialog = new QFileDialog(parentWindow());
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (const QString filter = nameFilter(extensions); !filter.isEmpty())
        dialog->setNameFilter(filter);
    co_return co_await runDialog(dialog);
}

QCoro::Task<std::optional<QString>> QtFileDialogs::pickSavePath(QString extension)
{
    auto *dialog = new QFileDialog(parentWindow());
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (const QString filter = nameFilter({extension}); !filter.isEmpty()) {
        dialog->setNameFilter(filter);
        // For "pdf" the filter is "*.pdf", and mid(2) cuts the "*." to leave the bare suffix
        // "pdf".
        dialog->setDefaultSuffix(filter.mid(2));
    }
    const QStringList paths = co_await runDialog(dialog);
    // Cancelling and accepting without a usable path both arrive as an empty list.
    if (paths.isEmpty())
        co_return std::nullopt;
    co_return paths.first();
}

QStringList LibSerialPorts::listPorts()
{
    sp_port **ports = nullptr;
    if (sp_list_ports(&ports) != SP_OK) {
        char *message = sp_last_error_message();
        // Copied into a string of its own because the library's text is freed before the exception
        // leaves.
        const std::string text = message ? message : "the serial ports cannot be listed";
        sp_free_error_message(message);
        throw std::runtime_error(text);
    }
    QStringList names;
    // The library ends the array with a null entry. Each name is copied into a QString before the
    // list that owns it is freed.
    for (int i = 0; ports && ports[i]; ++i)
        names << QString::fromUtf8(sp_get_port_name(ports[i]));
    sp_free_port_list(ports);
    return names;
}

void HostWindowClose::setCloseHandler(CloseHandler handler)
{
    // With the window gone the handler is simply dropped.
    if (_window)
        _window->setCloseHandler(std::move(handler));
}

engine::ScreenMetrics QtScreenInfo::currentScreen() const
{
    // The window's own screen comes first, so a window on a second monitor reports that monitor.
    // With no screen at all the metrics keep their defaults.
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
    // Without a window this is QSize(), which is -1 by -1 and invalid, not 0 by 0.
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
    // Leaves the maximised state as well as the minimised one.
    if (_window)
        _window->showNormal();
}

void QtHostWindow::activate()
{
    if (_window) {
        // Two separate steps: raise() changes the stacking order, and activateWindow() asks for
        // the keyboard focus.
        _window->raise();
        _window->activateWindow();
    }
}

} // namespace desktop_plugins
