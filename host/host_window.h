#pragma once
// The host's main window: it creates the engine, registers the desktop platform services and
// the service-control channel, starts the app and shows the app's root view filling the
// window. It owns the engine; the close request is offered to the app's close handler.
#include "engine/engine.h"
#include "engine/plugins/window_close.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

class QVBoxLayout;

class EngineHostWindow : public QWidget {
    Q_OBJECT
public:
    EngineHostWindow(engine::EngineProject project, std::string executableDir);
    ~EngineHostWindow() override;

    // Engine, platform services, channel, app start, then the window at origin with size (logical
    // pixels). False with a message when the engine or the app could not start.
    bool Create(const QString &title, const QPoint &origin, const QSize &size, QString *errorMessage);

    void setCloseHandler(engine::WindowClose::CloseHandler handler);
    engine::Engine *hostedEngine() const { return _engine.get(); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void attachRootView(QWidget *view);
    void BeforeDestroy();
    QCoro::Task<> askToClose();

    const engine::EngineProject _project;
    const std::string _executableDir;
    std::unique_ptr<engine::Engine> _engine;
    QVBoxLayout *_layout;
    engine::WindowClose::CloseHandler _closeHandler;
    bool _closeAsked = false;    // the handler is running
    bool _closeApproved = false; // the handler let the window close
};
