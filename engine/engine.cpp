#include "engine/engine.h"

#include "engine/app_entry.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLibrary>

namespace engine {

Engine::Engine(EngineProject project, QObject *parent)
    : QObject(parent), _project(std::move(project)), _messenger(std::make_unique<BinaryMessenger>())
{
}

Engine::~Engine()
{
    if (_fontReading.joinable())
        _fontReading.join();
    // The view's code and the handlers' code live in the app library: drop them while it is
    // still loaded (it is never unloaded), the view first.
    delete _rootView.data();
    _messenger.reset();
    _plugins.clear();
}

bool Engine::run(QString *errorMessage)
{
    auto fail = [errorMessage](const QString &message) {
        if (errorMessage)
            *errorMessage = message;
        return false;
    };
    if (_ran)
        return fail(QStringLiteral("The app was already started."));
    _ran = true;

    // Reading the system's font configuration and font list is the biggest single step before
    // the first text can be laid out; the font database is shared by all threads (under its
    // own lock), so the GUI thread only waits for what is not read yet when it needs it.
    if (qGuiApp && !_fontReading.joinable())
        _fontReading = std::thread([] {
            QFontDatabase::families();
            // The fallback fonts of the application font (shared by all threads) come with the
            // first text measured in it.
            QFontMetrics(QGuiApplication::font()).horizontalAdvance(QStringLiteral("A"));
        });

    if (!QFileInfo::exists(_project.appLibraryPath))
        return fail(QStringLiteral("The app library %1 is missing.").arg(_project.appLibraryPath));
    QLibrary library(_project.appLibraryPath);
    if (!library.load())
        return fail(QStringLiteral("The app library %1 cannot be loaded: %2")
                        .arg(_project.appLibraryPath, library.errorString()));
    const QByteArray entryName =
        _project.entryPointName.isEmpty() ? QByteArray(OSTRAND_APP_ENTRY_NAME) : _project.entryPointName.toUtf8();
    const auto entry = reinterpret_cast<OstrandAppEntry>(library.resolve(entryName.constData()));
    if (!entry)
        return fail(QStringLiteral("The app library %1 has no entry %2.")
                        .arg(_project.appLibraryPath, QString::fromUtf8(entryName)));
    const int status = entry(this);
    if (status != 0)
        return fail(QStringLiteral("The app did not start (status %1).").arg(status));
    return true;
}

void Engine::setRootView(QWidget *view)
{
    if (_rootView == view)
        return;
    delete _rootView.data();
    _rootView = view;
    emit rootViewChanged(view);
}

} // namespace engine
