#include "core/tool/error_hooks.h"

#include "core/tool/log_utils.h"

#include "engine/application.h"

#include <atomic>
#include <mutex>
#include <stdexcept>

namespace error_hooks {
namespace {
std::atomic<bool> g_installed{false};
std::mutex g_observerMutex;
std::function<void(const QString &)> g_observer;

void emitLine(const QString &line)
{
    LogUtils::d(line);
    std::function<void(const QString &)> observer;
    {
        std::lock_guard lock(g_observerMutex);
        observer = g_observer;
    }
    if (observer)
        observer(line);
}
} // namespace

void install()
{
    // What escapes an event handler (painting, layout, input, a slot) reaches the application
    // object, which hands it here and goes on.
    engine::Application::setEventErrorHandler([](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (...) {
            reportUiError(describeCurrentException());
        }
    });
    g_installed = true;
}
bool installed() { return g_installed; }

void reportUiError(const QString &error, const QString &stack)
{
    emitLine(QStringLiteral("globe -> ") + error + QStringLiteral("\n") + stack);
}

void reportAsyncError(const QString &error, const QString &stack)
{
    emitLine(QStringLiteral("globe ->  ") + error + QStringLiteral("\n") + stack);
}

QString describeCurrentException()
{
    try {
        throw;
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (const QString &text) {
        return text;
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void setObserver(std::function<void(const QString &)> observer)
{
    std::lock_guard lock(g_observerMutex);
    g_observer = std::move(observer);
}

} // namespace error_hooks
