#pragma once
// The desktop implementations of the engine's platform service interfaces.
#include "engine/plugins/file_dialogs.h"
#include "engine/plugins/host_window.h"
#include "engine/plugins/screen_info.h"
#include "engine/plugins/serial_ports.h"
#include "engine/plugins/url_launcher.h"
#include "engine/plugins/window_close.h"
#include "host_window.h"

#include <QPointer>

namespace desktop_plugins {

// The open and save dialogs drawn with Qt's QFileDialog (the system's dialog where the
// platform has one), window-modal over the window in front and awaited without a nested event
// loop. A save dialog adds its extension to a name typed without one.
class QtFileDialogs : public engine::FileDialogs {
public:
    explicit QtFileDialogs(QWidget *parent) : _parent(parent) {}
    QCoro::Task<QStringList> pickFilePaths(QStringList extensions, bool multiple) override;
    QCoro::Task<std::optional<QString>> pickSavePath(QString extension) override;

    // The name filter for a list of extensions (a leading dot is dropped): "*.p12 *.pfx".
    static QString nameFilter(const QStringList &extensions);

private:
    QWidget *parentWindow() const;
    QPointer<QWidget> _parent;
};

// The serial ports as libserialport lists them; raises std::runtime_error with its message.
class LibSerialPorts : public engine::SerialPorts {
public:
    QStringList listPorts() override;
};

class HostWindowClose : public engine::WindowClose {
public:
    explicit HostWindowClose(EngineHostWindow *window) : _window(window) {}
    void setCloseHandler(CloseHandler handler) override;

private:
    QPointer<EngineHostWindow> _window;
};

class QtScreenInfo : public engine::ScreenInfo {
public:
    explicit QtScreenInfo(QWidget *window) : _window(window) {}
    engine::ScreenMetrics currentScreen() const override;

private:
    QPointer<QWidget> _window;
};

class DesktopUrlLauncher : public engine::UrlLauncher {
public:
    bool openUrl(const QUrl &url) override;
};

class QtHostWindow : public engine::HostWindow {
public:
    explicit QtHostWindow(QWidget *window) : _window(window) {}
    QString title() const override;
    void setTitle(const QString &title) override;
    QSize size() const override;
    void resize(const QSize &size) override;
    void setMinimumSize(const QSize &size) override;
    bool isMaximized() const override;
    void maximize() override;
    void minimize() override;
    void restore() override;
    void activate() override;

private:
    QPointer<QWidget> _window;
};

} // namespace desktop_plugins
