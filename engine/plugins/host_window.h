#pragma once
// The host's main window as the app may change it.
#include <QSize>
#include <QString>

namespace engine {

class HostWindow {
public:
    static constexpr const char *kPluginName = "window_manager";
    virtual ~HostWindow() = default;

    virtual QString title() const = 0;
    virtual void setTitle(const QString &title) = 0;
    // Client size in logical pixels.
    virtual QSize size() const = 0;
    virtual void resize(const QSize &size) = 0;
    virtual void setMinimumSize(const QSize &size) = 0;
    virtual bool isMaximized() const = 0;
    virtual void maximize() = 0;
    virtual void minimize() = 0;
    virtual void restore() = 0;
    virtual void activate() = 0;
};

} // namespace engine
