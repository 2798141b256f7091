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

class QtFileDialogs : public engine::FileDialogs {
public:
    explicit QtFileDialogs(QWidget *parent) : _parent(parent) {}
    QCoro::Task<QStringList> pickFilePaths(QStringList extensions, bool multiple) override;
    QCoro::Task<std::optional<QString>> pickSavePath(QString extension) override;

private:
    QPointer<QWidget> _parent;
};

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

// The filter text of a file dialog for extensions without dots ("Files (*.json *.txt)").
QString nameFilterFor(const QStringList &extensions);

} // namespace desktop_plugins
