/*
 * Runs one engine inside a top-level widget, from creation to teardown. Create builds the engine,
 * starts the app and shows the window, while the root view arrives by signal in attachRootView. A
 * close request enters closeEvent, which refuses it until askToClose has the handler's answer;
 * approval calls close() a second time. BeforeDestroy ends an engine's life before a new Create,
 * after a failed start and in the destructor.
 */
#include "host_window.h"

#include "common/service_control.h"
#include "common/host_platform.h"
#include "plugin_registration.h"
#include "service_channel.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include <iostream>

EngineHostWindow::EngineHostWindow(engine::EngineProject project, std::string executableDir)
    : _project(std::move(project)), _executableDir(std::move(executableDir)), _layout(new QVBoxLayout(this))
{
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
}

EngineHostWindow::~EngineHostWindow()
{
    BeforeDestroy();
}

bool EngineHostWindow::Create(const QString &title, const QPoint &origin, const QSize &size, QString *errorMessage)
{
    BeforeDestroy();
    setWindowTitle(title);
    move(origin);
    resize(size);

    _engine = std::make_unique<engine::Engine>(_project);
    // The root view fills the window (no margins).
    _engine->setViewSize(size);
    // Connected before run(), so that a root view announced while the app starts is not missed.
    connect(_engine.get(), &engine::Engine::rootViewChanged, this, &EngineHostWindow::attachRootView);
    // The app's entry runs synchronously: its services and channel must be in place before.
    plugin_registration::RegisterDesktopPlugins(*_engine, *this);
    service_channel::SetUpServiceChannel(*_engine, host_platform::ServiceManagerFor(_executableDir),
                                         service_control::PrintServiceDefinition(_executableDir));
    if (!_engine->run(errorMessage)) {
        BeforeDestroy();
        return false;
    }
    show();
    return true;
}

void EngineHostWindow::attachRootView(QWidget *view)
{
    if (!view)
        return;
    _layout->addWidget(view);
    view->show();
    view->setFocus();
}

void EngineHostWindow::setCloseHandler(engine::WindowClose::CloseHandler handler)
{
    _closeHandler = std::move(handler);
}

void EngineHostWindow::closeEvent(QCloseEvent *event)
{
    if (_closeApproved || !_closeHandler) {
        event->accept();
        return;
    }
    event->ignore();
    if (!_closeAsked)
        askToClose(); // runs on by itself; it asks for the close again once approved
}

QCoro::Task<> EngineHostWindow::askToClose()
{
    _closeAsked = true;
    // The window can be destroyed while the handler is awaited; the pointer then reads null and no
    // member is touched after resuming.
    QPointer<EngineHostWindow> self(this);
    // Stays true when the handler throws, so a failing handler does not keep the window open.
    bool mayClose = true;
    try {
        mayClose = co_await _closeHandler();
    } catch (const std::exception &e) {
        std::cerr << "close handler failed: " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "close handler failed" << std::endl;
    }
    if (!self)
        co_return;
    _closeAsked = false;
    if (mayClose) {
        // Set before close(), which re-enters closeEvent: the flag makes it accept there instead
        // of asking again.
        _closeApproved = true;
        close();
    }
}

void EngineHostWindow::BeforeDestroy()
{
    if (!_engine)
        return;
    service_channel::TearDownServiceChannel();
    _closeHandler = nullptr;
    _engine.reset();
}
