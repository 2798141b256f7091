#pragma once
// The engine: loads the app library, calls its entry with itself, owns the app's root view and
// offers the app the messenger (method channels) and the platform services the host registered.
//
// Lives on the GUI thread. The app library is never unloaded (its code runs until the process
// ends); the root view is deleted when the engine is, before the messenger and the plugins.
#include "engine/engine_export.h"
#include "engine/engine_project.h"
#include "engine/messenger/binary_messenger.h"
#include "engine/plugin_registry.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <thread>

namespace engine {

class ENGINE_EXPORT Engine : public QObject {
    Q_OBJECT
public:
    explicit Engine(EngineProject project, QObject *parent = nullptr);
    ~Engine() override;

    const EngineProject &project() const { return _project; }
    BinaryMessenger &messenger() { return *_messenger; }
    PluginRegistry &plugins() { return _plugins; }

    // Loads the app library and calls its entry once. Reports failure as a value: false with
    // a message when the library or its entry is missing, when the entry answers non-zero, or
    // when run() was already called. While the library loads and the app starts, the font
    // database is read on a thread of its own, so the app's first text does not wait for it.
    bool run(QString *errorMessage = nullptr);

    // Called by the app: the view to show in the host window. The engine owns it (the host
    // window may reparent it to show it; the engine still deletes it first when it ends).
    void setRootView(QWidget *view);
    QWidget *rootView() const { return _rootView; }

    // The size the root view will have in the host window, when the host knows it before the
    // app starts (the app can lay out its first screen for it); invalid when not known.
    void setViewSize(QSize size) { _viewSize = size; }
    QSize viewSize() const { return _viewSize; }

signals:
    void rootViewChanged(QWidget *view);

private:
    EngineProject _project;
    std::unique_ptr<BinaryMessenger> _messenger;
    PluginRegistry _plugins;
    QPointer<QWidget> _rootView;
    QSize _viewSize;
    bool _ran = false;
    std::thread _fontReading;
};

} // namespace engine
